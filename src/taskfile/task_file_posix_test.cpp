// The loader on files only POSIX has: modes that refuse a reader, devices, FIFOs.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "taskfile/task_file.h"
#include "tasks/task_table.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

class PosixFileTest : public ScriptedTest {
 protected:
  // With /c the run lists the file and waits for no key.
  int Check(const std::string& path) {
    platform.commandLine = path + " /c";
    return RunScripted(platform);
  }
};

TEST_F(PosixFileTest, AFileThatCannotBeReadSaysWhy) {
  const std::string locked = files.Write("locked.ini", "A|127|1|1\r\n");
  chmod(locked.c_str(), 0);
  if (geteuid() != 0) {  // root reads it all the same
    EXPECT_EQ(Check(locked), 3);
    EXPECT_EQ(platform.output,
              "Task configuration file (\"" + locked + "\") cannot be read: Permission denied\r\n");
  }
}

TEST_F(PosixFileTest, ADeviceIsRefused) {
  EXPECT_EQ(Check("/dev/zero"), 3);  // read, it would never end
  EXPECT_EQ(platform.output,
            "Task configuration file (\"/dev/zero\") cannot be read: it is not a regular file\r\n");
}

TEST_F(PosixFileTest, AFifoIsRead) {
  const std::string fifo = files.Path("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own thread
  // while Check reads here.
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    for (int i = 0; i < 1000; ++i) out << "F" << i << "|8|1|1|n|n|n\r\n# c\r\n";
  });
  EXPECT_EQ(Check(fifo), 0);
  // Joined before the next assertions; a thread destroyed while still joinable would end the whole
  // test program.
  writer.join();
  // 1000 tasks are written and the table takes 32, so 1000 - 32 = 968 are reported; the comment
  // lines between them do not count.
  EXPECT_EQ(TaskCount, 32);
  EXPECT_NE(platform.output.find("968 more tasks were due today and left out"), std::string::npos);
}

}  // namespace
}  // namespace dutybell

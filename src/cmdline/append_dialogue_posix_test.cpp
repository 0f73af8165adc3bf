// The append on files and limits only POSIX has: a device, a file-size limit.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "cmdline/append_dialogue.h"
#include "tests/case_name.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

class PosixAppendTest : public DialogueTest {};

const char kKeep[] = "Keep|1|1|1|n|n|n\r\n\x1a";

TEST_F(PosixAppendTest, ADeviceIsRefusedBeforeAnythingIsAsked) {
  platform.commandLine = "/a /dev/null";
  EXPECT_EQ(RunScripted(platform), 3);
  EXPECT_EQ(platform.output.find("What is the name"), std::string::npos);
  EXPECT_NE(platform.output.find(") cannot be written: "), std::string::npos);
}

// Removed while its name is open for the append, as only POSIX lets a file be.
TEST_F(PosixAppendTest, AFileRemovedDuringTheDialogueSaysSo) {
  platform.onReadKey = [this](int n) {
    if (n == 5) unlink(path.c_str());
  };
  EXPECT_EQ(Append(kKeep, "Q\r8\r5\rnnnn\r"), 3);
  EXPECT_NE(platform.output.find("The task could not be added to \"" + path +
                                 "\": No such file or directory\r\n"),
            std::string::npos);
  EXPECT_EQ(platform.output.find("Done."), std::string::npos);
}

// A write that fails part-way: the file may grow no further, or may not even be written up to
// its present end, where the bytes after a mark stand. It is left as it was.
struct Limit {
  std::string label;
  std::string before;
  std::size_t limit;
};

class FileSizeLimitTest : public PosixAppendTest, public ::testing::WithParamInterface<Limit> {};

TEST_P(FileSizeLimitTest, LeavesTheFileAsItWas) {
  const Limit& l = GetParam();
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  platform.onReadKey = [&](int n) {
    if (n == 1) {
      rlimit low = saved;
      low.rlim_cur = l.limit;
      setrlimit(RLIMIT_FSIZE, &low);
    }
  };
  const int code = Append(l.before, "Q\r8\r5\rnnnn\r");
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(File(), l.before);
  EXPECT_NE(platform.output.find("The task could not be added to \"" + path + "\": File too large"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(AtTheEndAndBelowIt, FileSizeLimitTest,
                         ::testing::Values(Limit{"AtTheEnd", kKeep, sizeof kKeep - 1 + 3},
                                           Limit{"BelowTheEnd", kKeep + std::string(20, 'j'),
                                                 sizeof kKeep - 1 + 10}),
                         LabelledCase());

}  // namespace
}  // namespace dutybell

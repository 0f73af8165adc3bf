#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/forwarding_file.h"
#include "tests/scripted_platform.h"

namespace dutybell {
namespace {

using Status = FileCheck::Status;

TEST(CheckFileTest, EachKindOfFileForEachUse) {
  TempDir files;
  const std::string writable = files.Write("ok.ini", "x");
  const std::string readOnly = files.Write("ro.ini", "y");
  chmod(readOnly.c_str(), 0444);
  const std::string fifo = files.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = files.Path("sock");
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string path;
    FileUse use;
    Status status;
    std::string reason;
  } cases[] = {
      {writable, FileUse::kRead, Status::kUsable, ""},
      {writable, FileUse::kAppend, Status::kUsable, ""},
      {readOnly, FileUse::kRead, Status::kUsable, ""},
      {readOnly, FileUse::kAppend, Status::kUnusable, "Permission denied"},
      {files.Path("missing.ini"), FileUse::kRead, Status::kMissing, ""},
      {files.Path("missing.ini"), FileUse::kAppend, Status::kMissing, ""},
      {"", FileUse::kRead, Status::kMissing, ""},
      {files.Path(""), FileUse::kRead, Status::kUnusable, "Is a directory"},
      {writable + "/below", FileUse::kRead, Status::kUnusable, "Not a directory"},
      {"/dev/zero", FileUse::kRead, Status::kUnusable, "it is not a regular file"},
      {"/dev/null", FileUse::kAppend, Status::kUnusable, "it is not a regular file"},
      {socketPath, FileUse::kRead, Status::kUnusable, "it is not a regular file"},
      {fifo, FileUse::kRead, Status::kUsable, ""},  // opened without waiting for a writer
      {fifo, FileUse::kAppend, Status::kUnusable, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    const FileCheck check = CheckPortFile(c.path, c.use);
    EXPECT_EQ(check.status, c.status) << c.path << " " << static_cast<int>(c.use);
    EXPECT_EQ(check.reason, c.reason) << c.path;
  }
  EXPECT_EQ(TempDir::Read(writable), "x");
  close(sock);
}

std::string Task(int process, int round) {
  return "T" + std::to_string(process) + "-" + std::to_string(round) + "|62|30|30|n|n|n|\r\n";
}

// Several programs appending at once follow one another under the lock: every task arrives
// whole, once.
TEST(AppendTest, ConcurrentAppendsLoseNoTask) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "Old|1|1|1|n|n|n");
  constexpr int kProcesses = 4, kRounds = 50;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      int failed = 0;
      for (int r = 0; r < kRounds; ++r) {
        std::string error;
        if (!AppendToPortFile(path, Task(p, r), &error, nullptr)) ++failed;
      }
      _exit(failed);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string after = TempDir::Read(path);
  EXPECT_EQ(after.rfind("Old|1|1|1|n|n|n\r\n", 0), 0u);  // the unended line was ended once
  std::size_t lines = 0;
  for (std::size_t at = after.find("\r\n"); at != std::string::npos;
       at = after.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u + kProcesses * kRounds);
  for (int p = 0; p < kProcesses; ++p) {
    for (int r = 0; r < kRounds; ++r) {
      const std::string task = "\r\n" + Task(p, r);
      EXPECT_NE(after.find(task), std::string::npos) << task;
      EXPECT_EQ(after.find(task), after.rfind(task)) << task;
    }
  }
}

TEST(AppendTest, ASecondAppendSaysThatItWaitsForTheLock) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "");
  int held = open(path.c_str(), O_RDWR);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  int waits = 0;
  std::string error;
  // The other program lets go once this one has said that it waits.
  EXPECT_TRUE(AppendToPortFile(path, "A|1|1|1\r\n", &error, [&] {
    ++waits;
    flock(held, LOCK_UN);
  })) << error;
  close(held);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(TempDir::Read(path), "A|1|1|1\r\n");
}

/// A file whose sync is followed by an editor's save: a new file written and renamed over the
/// name, the old one kept under a backup name.
class EditorSavesDuringAppend : public ForwardingFile {
 public:
  EditorSavesDuringAppend(std::unique_ptr<AppendFile> file, std::string path)
      : ForwardingFile(std::move(file)), path_(std::move(path)) {}
  bool Sync() override {
    if (!file_->Sync()) return false;
    const std::string saved = path_ + ".new";
    FILE* out = std::fopen(saved.c_str(), "wb");
    std::fputs("Edited|127|5|5|n|n|n\r\n", out);
    std::fclose(out);
    link(path_.c_str(), (path_ + "~").c_str());
    rename(saved.c_str(), path_.c_str());
    return true;
  }

 private:
  std::string path_;
};

TEST(AppendTest, AnEditorsSaveMeanwhileGetsTheTaskAndTheOldFileIsPutBack) {
  TempDir files;
  const std::string path = files.Write("tasks.ini",
                                       "Old|127|5|5|n|n|n\r\n\x1a"
                                       "after the mark");
  int opened = 0;
  std::string error;
  const bool ok = AppendToTextFile(
      [&](std::string* reason) -> std::unique_ptr<AppendFile> {
        auto file = OpenPortFileForAppend(path, nullptr, reason);
        if (file && ++opened == 1)
          return std::make_unique<EditorSavesDuringAppend>(std::move(file), path);
        return file;
      },
      "New|127|1|1|n|n|n|\r\n", &error);
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(TempDir::Read(path), "Edited|127|5|5|n|n|n\r\nNew|127|1|1|n|n|n|\r\n");
  EXPECT_EQ(TempDir::Read(path + "~"),
            "Old|127|5|5|n|n|n\r\n\x1a"
            "after the mark");
}

// A kill between the write over a mark and the shortening after it leaves a file that reads
// the same as the finished append: a second mark holds back what stood after the first.
TEST(AppendTest, ShorterNewBytesThanTheCutTailAreFollowedByAMark) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "Old|1|1|1\r\n\x1a" + std::string(60, 'j'));
  struct NoTruncate : public ForwardingFile {
    using ForwardingFile::ForwardingFile;
    bool Truncate(int64_t) override { _exit(9); }  // killed right here
  };

  pid_t pid = fork();
  if (pid == 0) {
    std::string error;
    AppendToTextFile(
        [&](std::string* reason) -> std::unique_ptr<AppendFile> {
          auto file = OpenPortFileForAppend(path, nullptr, reason);
          if (!file) return file;
          return std::make_unique<NoTruncate>(std::move(file));
        },
        "N|1|1|1\r\n", &error);
    _exit(0);
  }
  int status;
  waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 9);
  const std::string after = TempDir::Read(path);
  EXPECT_EQ(after.substr(0, after.find('\x1a')), "Old|1|1|1\r\nN|1|1|1\r\n");
}

}  // namespace
}  // namespace dutybell

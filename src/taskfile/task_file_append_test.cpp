#include "taskfile/task_file_append.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program/program.h"
#include "tasks/task_table.h"
#include "tests/forwarding_file.h"
#include "tests/scripted_platform.h"

namespace dutybell {
namespace {

TaskRecord Task(std::string_view name, uint8_t days, uint16_t minutes) {
  TaskRecord task;
  task.Name = name;
  task.Days = days;
  task.MinMinutes = minutes;
  task.MaxMinutes = minutes;
  return task;
}

/// The append on the named file through the scripted platform; its exit code, 0 when it
/// returned.
int AppendOn(ScriptedPlatform& platform, const std::string& path, const TaskRecord& task) {
  ResetProgramState();
  SetHost(&platform);
  TaskFileName = path;
  try {
    TextEncoding encoding;
    AppendTask(OpenTaskFileForAppend(&encoding), task);
    return 0;
  } catch (const ProgramEnded& ended) {
    return ended.code;
  }
}

std::string Name(int process, int round) {
  return "T" + std::to_string(process) + "-" + std::to_string(round);
}

// The task goes in the file's own encoding: code page 437 in a DOS file, UTF-8 in any other. A
// character a DOS file cannot hold is refused (the dialogue refuses it as it is typed; here the
// file is found to be one only at the write), and the file stays as it was.
TEST(TaskAppendTest, EachFileTakesTheTaskInItsEncodingOrRefusesIt) {
  struct Case {
    std::string before;
    std::string name;
    int code;
    std::string added;
  } cases[] = {
      {"", "\u017b\u00f3\u0142w \u4f1a\u8b70", 0,
       "# -MTWTF-\r\n\u017b\u00f3\u0142w \u4f1a\u8b70|62|30|30|n|n|n|\r\n\r\n"},
      {"Gr\x81n|8|5|5\r\n", "Caf\u00e9 \u2502", 0,
       "# -MTWTF-\r\nCaf\x82 \xb3|62|30|30|n|n|n|\r\n\r\n"},
      {"Gr\x81n|8|5|5\r\n", "\u017b\u00f3\u0142w", 3, ""},
  };
  for (const Case& c : cases) {
    TempDir files;
    const std::string path = files.Write("tasks.ini", c.before);
    ScriptedPlatform platform;
    EXPECT_EQ(AppendOn(platform, path, Task(c.name, 62, 30)), c.code) << c.name;
    EXPECT_EQ(TempDir::Read(path), c.before + c.added) << c.name;
    if (c.code != 0) {
      EXPECT_NE(platform.output.find("it is a DOS file (code page 437), which has no U+017B "
                                     "\"\u017b\"; type the task without it, or convert the file "
                                     "to UTF-8"),
                std::string::npos)
          << platform.output;
    }
  }
}

// Several programs appending at once follow one another under the lock: every task arrives
// whole, once.
TEST(TaskAppendTest, ConcurrentAppendsLoseNoTask) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "Old|1|1|1|n|n|n");
  constexpr int kProcesses = 4, kRounds = 50;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      ScriptedPlatform platform;
      int failed = 0;
      for (int r = 0; r < kRounds; ++r)
        failed += AppendOn(platform, path, Task(Name(p, r), 62, 30));
      _exit(failed == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string after = TempDir::Read(path);
  EXPECT_EQ(after.rfind("Old|1|1|1|n|n|n\r\n# -MTWTF-\r\n", 0), 0u);  // ended once
  std::size_t lines = 0;
  for (std::size_t at = after.find("\r\n"); at != std::string::npos;
       at = after.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u + 3 * kProcesses * kRounds);
  for (int p = 0; p < kProcesses; ++p) {
    for (int r = 0; r < kRounds; ++r) {
      const std::string task = "\r\n# -MTWTF-\r\n" + Name(p, r) + "|62|30|30|n|n|n|\r\n\r\n";
      EXPECT_NE(after.find(task), std::string::npos) << task;
      EXPECT_EQ(after.find(task), after.rfind(task)) << task;
    }
  }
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

TEST(TaskAppendTest, AnEditorsSaveMeanwhileGetsTheTaskAndTheOldFileIsPutBack) {
  TempDir files;
  const std::string path = files.Write("tasks.ini",
                                       "Old|127|5|5|n|n|n\r\n\x1a"
                                       "after the mark");
  ScriptedPlatform platform;
  platform.wrapAppendFile = [&](std::unique_ptr<AppendFile> file) -> std::unique_ptr<AppendFile> {
    if (platform.appendOpens == 1) {
      return std::make_unique<EditorSavesDuringAppend>(std::move(file), path);
    }
    return file;
  };
  EXPECT_EQ(AppendOn(platform, path, Task("New", 127, 1)), 0) << platform.output;
  EXPECT_EQ(platform.appendOpens, 2);
  EXPECT_EQ(TempDir::Read(path), "Edited|127|5|5|n|n|n\r\n# SMTWTFS\r\nNew|127|1|1|n|n|n|\r\n\r\n");
  EXPECT_EQ(TempDir::Read(path + "~"),
            "Old|127|5|5|n|n|n\r\n\x1a"
            "after the mark");
}

// Saved over between the questions and the write: the file now named takes the task, and the
// old one is never written.
TEST(TaskAppendTest, AFileReplacedBeforeTheWriteIsNotTouched) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "Old|127|5|5|n|n|n\r\n");
  ScriptedPlatform platform;
  ResetProgramState();
  SetHost(&platform);
  TaskFileName = path;
  TextEncoding encoding;
  std::unique_ptr<AppendFile> file = OpenTaskFileForAppend(&encoding);
  ASSERT_EQ(rename(path.c_str(), (path + "~").c_str()), 0);
  files.Write("tasks.ini", "Edited|127|5|5|n|n|n\n");
  EXPECT_EQ(AppendTask(std::move(file), Task("New", 2, 1)), AppendOutcome::kAppended);
  EXPECT_EQ(TempDir::Read(path), "Edited|127|5|5|n|n|n\n# -M-----\nNew|2|1|1|n|n|n|\n\n");
  EXPECT_EQ(TempDir::Read(path + "~"), "Old|127|5|5|n|n|n\r\n");
}

// A kill between the write over a mark and the shortening after it leaves a file that reads
// the same as the finished append: a second mark holds back what stood after the first.
TEST(TaskAppendTest, ShorterNewBytesThanTheCutTailAreFollowedByAMark) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "Old|1|1|1\r\n\x1a" + std::string(60, 'j'));
  struct NoTruncate : public ForwardingFile {
    using ForwardingFile::ForwardingFile;
    bool Truncate(int64_t) override { _exit(9); }  // killed right here
  };
  pid_t pid = fork();
  if (pid == 0) {
    ScriptedPlatform platform;
    platform.wrapAppendFile = [](std::unique_ptr<AppendFile> file) -> std::unique_ptr<AppendFile> {
      return std::make_unique<NoTruncate>(std::move(file));
    };
    AppendOn(platform, path, Task("N", 1, 1));
    _exit(0);
  }
  int status;
  waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 9);
  const std::string after = TempDir::Read(path);
  EXPECT_EQ(after.substr(0, after.find('\x1a')),
            "Old|1|1|1\r\n# S------\r\nN|1|1|1|n|n|n|\r\n\r\n");
}

}  // namespace
}  // namespace dutybell

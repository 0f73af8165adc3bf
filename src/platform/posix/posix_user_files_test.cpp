/*
 * Exercises appending records to a journal and finding the user's folders, against real files,
 * processes and environment variables. The append tests judge the bytes left on disk, and fork
 * where they need rivals or a file-size limit that must not touch the test process. Forked
 * children report through their exit status alone, 0 for success, since a failed expectation
 * inside them would not reach the parent. The folder test changes process-wide variables and puts
 * them back.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/user_files.h"
#include "tests/scripted_platform.h"

namespace dutybell {
namespace {

constexpr std::string_view kHeader = "# head\n";

constexpr int kProcesses = 6, kRounds = 20;

// Both lines carry the same key, so a block split by another process's lines no longer matches as
// one string: Block(1, 2) is "1\t2\tfirst\n1\t2\tsecond\n".
std::string Block(int process, int round) {
  const std::string key = std::to_string(process) + "\t" + std::to_string(round);
  return key + "\tfirst\n" + key + "\tsecond\n";
}

/// Runs ending at once: processes that each append kRounds blocks, all started together.
void ConcurrentAppends(const std::string& path) {
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(start[1]);
      char go;
      // The read returns 0 only when no process holds the write end any more, so even the first
      // child waits until the last has been forked and has closed its copy.
      if (read(start[0], &go, 1) != 0) _exit(100);  // all of them at once, when it closes
      int failed = 0;
      for (int r = 0; r < kRounds; ++r) {
        std::string error;
        if (!AppendRecordsToPortFile(path, kHeader, Block(p, r), &error)) ++failed;
      }
      // The count of failed appends, at most 20, cannot be mistaken for the 100 of a failed start.
      _exit(failed);
    }
    children.push_back(pid);
  }
  close(start[0]);
  // This opens the gate. Were it left until after the waits, the children would never see the end
  // of the pipe and waitpid would hang.
  close(start[1]);
  for (pid_t pid : children) {
    int status;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string after = TempDir::Read(path);
  EXPECT_EQ(after.rfind(kHeader, 0), 0u);
  EXPECT_EQ(after.find(kHeader, 1), std::string::npos);
  std::size_t lines = 0;
  for (char c : after) lines += c == '\n' ? 1 : 0;
  // One header line and two lines for each block: 1 + 2 * 6 * 20 = 241.
  EXPECT_EQ(lines, 1u + 2u * kProcesses * kRounds);
  for (int p = 0; p < kProcesses; ++p) {
    for (int r = 0; r < kRounds; ++r) {
      // The newline in front ties the block to the start of a line; the header's own newline
      // serves the first block. Equal results from find and rfind mean it occurs once.
      const std::string block = "\n" + Block(p, r);
      EXPECT_NE(after.find(block), std::string::npos) << block;
      EXPECT_EQ(after.find(block), after.rfind(block)) << block;
    }
  }
}

// Runs ending at once, many times over: every run's lines are there once, each run's lines
// together, and the header once at the top. Each trial starts with no journal, where two runs
// that both find it empty would both write the header.
TEST(RecordAppendTest, ConcurrentRunsLoseNoLine) {
  TempDir files;
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE(trial);
    ConcurrentAppends(files.Path("state" + std::to_string(trial) + "/dutybell/journal.tsv"));
  }
}

TEST(RecordAppendTest, AHandEditedLastLineStaysALineOfItsOwn) {
  TempDir files;
  // The last line has no newline, so the append has to end it before adding its record.
  const std::string path = files.Write("journal.tsv", "# head\nedited by hand");
  std::string error;
  ASSERT_TRUE(AppendRecordsToPortFile(path, kHeader, "a\tb\n", &error)) << error;
  EXPECT_EQ(TempDir::Read(path), "# head\nedited by hand\na\tb\n");
}

// A write that fails part-way (a file-size limit here) leaves the journal as it was.
TEST(RecordAppendTest, AFailedWriteLeavesTheFileAsItWas) {
  TempDir files;
  const std::string before = "# head\n" + std::string(100, 'x') + "\n";
  const std::string path = files.Write("journal.tsv", before);
  const pid_t pid = fork();
  if (pid == 0) {
    // Ignored, the signal lets a write beyond the limit fail with an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    // The file holds 7 + 100 + 1 = 108 bytes, so 42 of the 201 new ones fit under the limit before
    // writing fails.
    rlimit limit = {150, 150};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool ok = AppendRecordsToPortFile(path, kHeader, std::string(200, 'y') + "\n", &error);
    // 1 means the append wrongly succeeded, 2 that it failed without saying why.
    _exit(ok ? 1 : error.empty() ? 2 : 0);
  }
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(TempDir::Read(path), before);
}

TEST(RecordAppendTest, AFolderInTheWayIsSaid) {
  TempDir files;
  files.Write("plain", "");
  std::string error;
  EXPECT_FALSE(AppendRecordsToPortFile(files.Path("plain/journal.tsv"), kHeader, "a\n", &error));
  EXPECT_EQ(error, files.Path("plain") + ": Not a directory");
}

TEST(UserFolderTest, TheXdgRulesAndTheHomeFolder) {
  struct Case {
    const char* home;
    const char* config;  // XDG_CONFIG_HOME, nullptr for unset
    const char* state;   // XDG_STATE_HOME
    std::string configFolder;
    std::string stateFolder;
  };
  // The rows cover a trailing slash dropped, a relative or empty variable falling back to HOME,
  // and no HOME, where only an absolute variable still gives a folder.
  const Case cases[] = {
      {"/home/u", nullptr, nullptr, "/home/u/.config/dutybell", "/home/u/.local/state/dutybell"},
      {"/home/u", "/cfg/", "/st", "/cfg/dutybell", "/st/dutybell"},
      {"/home/u", "relative", "", "/home/u/.config/dutybell", "/home/u/.local/state/dutybell"},
      {nullptr, nullptr, nullptr, "", ""},
      {nullptr, "/cfg", nullptr, "/cfg/dutybell", ""},
  };
  const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};
  std::string saved[3];
  // Kept apart from the text, so that a variable set to nothing is not restored as unset.
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* value = std::getenv(names[i]);
    had[i] = value != nullptr;
    if (had[i]) saved[i] = value;
  }
  for (const Case& c : cases) {
    const char* values[] = {c.home, c.config, c.state};
    for (int i = 0; i < 3; ++i) {
      if (values[i] == nullptr) {
        unsetenv(names[i]);
      } else {
        setenv(names[i], values[i], 1);
      }
    }
    EXPECT_EQ(PortUserFolderPath(UserFolder::kConfiguration), c.configFolder) << c.configFolder;
    EXPECT_EQ(PortUserFolderPath(UserFolder::kState), c.stateFolder) << c.stateFolder;
  }
  for (int i = 0; i < 3; ++i) {
    if (had[i]) {
      setenv(names[i], saved[i].c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

}  // namespace
}  // namespace dutybell

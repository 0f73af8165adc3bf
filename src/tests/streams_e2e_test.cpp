// The built program as scripts, pipes and shell jobs use it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e_common.h"
#include "tests/scripted_platform.h"
#include "tests/vterm_harness.h"

namespace dutybell {
namespace {

/// What a run with no terminal gave.
struct Detached {
  int status;  // the exit code, 128 + the signal, or -1 when it was still running after 10 s
  std::string out;
  std::string errors;
};

/// The program in a session of its own, with no terminal: `input` on standard input (a pipe),
/// both output streams caught in files.
Detached RunDetached(const std::string& dir, const std::vector<std::string>& args,
                     const std::string& input) {
  TempDir scratch;
  const std::string outPath = scratch.Path("out"), errorsPath = scratch.Path("errors");
  int in[2];
  if (pipe(in) != 0) return {-2, "", ""};
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(in[0], STDIN_FILENO);
    close(in[0]);
    close(in[1]);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(120);
    for (const std::string& e : kFixedDate) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv = {const_cast<char*>(DUTYBELL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  ssize_t ignored = write(in[1], input.data(), input.size());
  (void)ignored;
  close(in[1]);
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
    if (waited > 10000) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return {-1, TempDir::Read(outPath), TempDir::Read(errorsPath)};
    }
    usleep(10000);
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), TempDir::Read(outPath),
          TempDir::Read(errorsPath)};
}

class StreamsTest : public ::testing::Test {
 protected:
  /// A shell line run in the terminal; its exit code.
  int Shell(const std::string& line, const std::vector<std::string>& env = kFixedDate) {
    term.Start({"/bin/sh", "-c", line}, env, files.Path(""));
    return term.Finish();
  }
  Terminal term;
  TempDir files;
};

const std::string kProgram = DUTYBELL_BINARY;

// Every line-oriented text that goes to a file or a pipe ends its lines with LF alone, as Unix
// tools expect; the terminal in raw mode still gets CR LF (the other tests read it in place).
TEST_F(StreamsTest, RedirectedTextsEndTheirLinesWithLfAlone) {
  files.Write("tasks.ini", "# plan\r\nMonday|2|1|1|n|n|n\r\n");
  struct Case {
    std::string command;
    int code;
    std::string file, begins;
  } cases[] = {
      {"--version > out.txt", 0, "out.txt", "dutybell " DUTYBELL_VERSION "\n"},
      {"--version | cat > out.txt", 0, "out.txt", "dutybell " DUTYBELL_VERSION "\n"},
      {"--help > out.txt", 0, "out.txt", "Dutybell Usage:   DUTYBELL <switches>"},
      {"/? > out.txt", 1, "out.txt", "Dutybell Usage:   DUTYBELL <switches>"},
      {"/c > out.txt", 0, "out.txt", "# plan\n-M----- Monday\nMonday|2|1|1|n|n|n\n"},
      {"none.ini 2> out.txt", 3, "out.txt", "Task configuration file (\"none.ini\") not found!\n"},
  };
  for (const Case& c : cases) {
    Terminal t;
    t.Start({"/bin/sh", "-c", "exec " + kProgram + " " + c.command}, kFixedDate, files.Path(""));
    EXPECT_EQ(t.Finish(), c.code) << c.command;
    const std::string text = TempDir::Read(files.Path(c.file));
    EXPECT_EQ(text.rfind(c.begins, 0), 0u) << c.command << ": " << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << c.command << ": " << text;
  }
  // The final report of a run whose grid is on the terminal.
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  term.Start({"/bin/sh", "-c", "exec " + kProgram + " > report.txt"}, kFixedDate, files.Path(""));
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  term.Type("\x1b");
  ASSERT_TRUE(
      term.WaitFor([&] { return Trim(term.Row(24)).find("Hit a key") != std::string::npos; }));
  term.Type("k");
  EXPECT_EQ(term.Finish(), 0);
  const std::string report = TempDir::Read(files.Path("report.txt"));
  EXPECT_EQ(report.rfind("Tasks:\n", 0), 0u) << report;
  EXPECT_NE(report.find("\nStatistics:\nTotal time elapsed: 00:00:"), std::string::npos) << report;
  EXPECT_NE(report.find("\nNot all tasks were completed!\n"), std::string::npos) << report;
  EXPECT_EQ(report.find('\r'), std::string::npos) << report;
}

// In an interactive shell, a check or the usage run as a background job is not stopped for
// touching the terminal: it finishes and leaves its output.
TEST_F(StreamsTest, ABackgroundCheckIsNotStopped) {
  files.Write("tasks.ini", "# plan\r\nMonday|2|1|1|n|n|n\r\n");
  std::vector<std::string> env = kFixedDate;
  env.push_back("PS1=$ ");
  term.Start({"/bin/bash", "--norc", "--noprofile", "-i"}, env, files.Path(""));
  ASSERT_TRUE(term.WaitForText("$ "));
  term.Type(kProgram + " /c tasks.ini > list.txt & wait $!; echo \"check=$?\"\r");
  ASSERT_TRUE(term.WaitForText("check=")) << term.ScreenText();
  term.Type(kProgram + " /? > usage.txt & wait $!; echo \"usage=$?\"\r");
  ASSERT_TRUE(term.WaitForText("usage=")) << term.ScreenText();
  term.WaitFor([] { return false; }, 200);
  const std::string screen = term.ScreenText();
  EXPECT_NE(screen.find("check=0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("usage=1"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Stopped"), std::string::npos) << screen;
  EXPECT_EQ(TempDir::Read(files.Path("list.txt")), "# plan\n-M----- Monday\nMonday|2|1|1|n|n|n\n");
  term.Type("kill %1 %2 2>/dev/null; exit\r");
  EXPECT_GE(term.Finish(), 0);
}

// A task file on standard input is the file's bytes, read to the end, and the keys of a run
// come from the terminal.
TEST_F(StreamsTest, TheTaskFileOnStandardInput) {
  files.Write("tasks.ini", "# plan\r\nToday|8|1|1|n|n|n\r\nMonday|2|1|1|n|n|n\r\n");
  for (const char* name : {"/dev/stdin", "/dev/fd/0"}) {
    EXPECT_EQ(Shell("cat tasks.ini | exec " + kProgram + " /c " + name + " > list.txt"), 0);
    EXPECT_EQ(TempDir::Read(files.Path("list.txt")),
              "# plan\n---W--- Today\n-M----- Monday\nMonday|2|1|1|n|n|n\n")
        << name;
  }
  // By device and inode: the file itself, named while it is standard input.
  EXPECT_EQ(Shell("exec " + kProgram + " /c tasks.ini < tasks.ini > list.txt"), 0);
  EXPECT_EQ(TempDir::Read(files.Path("list.txt")),
            "# plan\n---W--- Today\n-M----- Monday\nMonday|2|1|1|n|n|n\n");
  // A run: the summary's key, then ESC and the final key, typed on the terminal.
  term.Start({"/bin/sh", "-c", "cat tasks.ini | exec " + kProgram + " /dev/stdin"}, kFixedDate,
             files.Path(""));
  ASSERT_TRUE(term.WaitForText("Today: 1min-1max.")) << term.ScreenText();
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:")) << term.ScreenText();
  term.Type("\x1b");
  ASSERT_TRUE(
      term.WaitFor([&] { return Trim(term.Row(24)).find("Hit a key") != std::string::npos; }));
  term.Type("k");
  EXPECT_EQ(term.Finish(), 0);
  EXPECT_EQ(Trim(term.Row(1)), "Tasks:");
  EXPECT_EQ(Trim(term.Row(7)), "Not all tasks were completed!") << term.ScreenText();
}

// Without a terminal that can place the cursor, a run says so at once and ends with code 3;
// the jobs that need none still work.
TEST_F(StreamsTest, ARunWithoutATerminalSaysSoAtOnce) {
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  Detached run = RunDetached(files.Path(""), {"tasks.ini"}, "");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "");  // no grid written into the output
  EXPECT_NE(run.errors.find("terminal"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;  // one line
  Detached check = RunDetached(files.Path(""), {"/c"}, "");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "SMTWTFS Only\n");

  struct Case {
    std::string term;  // "TERM" alone unsets it
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {"TERM=dumb", {}, 3},
      {"TERM", {}, 3},
      {"TERM=dumb", {"/a"}, 3},
      {"TERM=dumb", {"/c"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = kFixedDate;
    env.push_back(c.term);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), kProgram);
    Terminal t;
    t.Start(args, env, files.Path(""));
    EXPECT_EQ(t.Finish(), c.code) << c.term;
    EXPECT_EQ(t.output.find("\x1b[?1049h"), std::string::npos) << c.term;  // no grid
    EXPECT_TRUE(t.Cooked()) << c.term;
    if (c.code == 3) {
      EXPECT_NE(Trim(t.Row(1)).find("terminal"), std::string::npos) << t.ScreenText();
      EXPECT_EQ(Trim(t.Row(2)), "") << t.ScreenText();
    }
  }
}

// Piped answers with any line ends, and UTF-8, give the same task as typed keys would.
TEST_F(StreamsTest, PipedAnswersWithAnyLineEndAndUtf8) {
  for (const std::string end : {"\r\n", "\r", "\n"}) {
    const std::string path = files.Write("tasks.ini", "");
    // After a yes/no key the line end is the next key, CR or LF (no), never the LF after a CR.
    std::string answers;
    for (const char* answer : {"Caf\xc3\xa9", "127", "5", "y", "y", "Gr\xc3\xbc\xc3\x9f Gott"}) {
      answers += answer;
      answers += end;
    }
    Detached run = RunDetached(files.Path(""), {"/a", "tasks.ini"}, answers);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(TempDir::Read(path),
              "# SMTWTFS\r\nCaf\xc3\xa9|127|5|5|y|n|y|Gr\xc3\xbc\xc3\x9f Gott\r\n\r\n")
        << ::testing::PrintToString(end);
  }
}

// Ctrl-Z typed on the terminal while the keys come from a pipe: in the session leader's group
// no shell could continue the program, so it is not stopped.
TEST_F(StreamsTest, CtrlZWithKeysFromAPipeLeavesTheRunGoing) {
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  const std::string fifo = files.Path("keys");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int keys = open(fifo.c_str(), O_RDWR);  // a writer that writes nothing, as sleep would
  ASSERT_GE(keys, 0);
  term.Start({kProgram}, kFixedDate, files.Path(""), fifo);
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("\x1a");
  term.WaitFor([] { return false; }, 300);
  EXPECT_NE(term.ProcessState(), 'T');
  EXPECT_TRUE(term.altScreen);
  ASSERT_EQ(write(keys, "x", 1), 1);  // the keys still come from the pipe
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  ASSERT_EQ(write(keys, "\x1b", 1), 1);
  ASSERT_TRUE(
      term.WaitFor([&] { return Trim(term.Row(24)).find("Hit a key") != std::string::npos; }));
  ASSERT_EQ(write(keys, "k", 1), 1);
  EXPECT_EQ(term.Finish(), 0);
  close(keys);
}

// A file name is shown as the user typed it, in the locale's encoding; a byte that would act on
// the terminal shows as '?'.
TEST_F(StreamsTest, FileNamesAreShownAsGiven) {
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"caf\xc3\xa9.ini", "caf\xc3\xa9.ini"},
      {"x\x9b"
       "2J.ini",
       "x?2J.ini"},
  };
  for (const Case& c : cases) {
    Terminal t;
    t.Start({kProgram, "/c", c.name}, kFixedDate, files.Path(""));
    EXPECT_EQ(t.Finish(), 3);
    EXPECT_EQ(Trim(t.Row(1)), "Task configuration file (\"" + c.shown + "\") not found!")
        << t.ScreenText();
    EXPECT_EQ(Trim(t.Row(2)),
              "To start one, create an empty file, then add tasks with: dutybell /a " + c.shown);
  }
  const std::string path = files.Write("caf\xc3\xa9.ini", "");
  Detached append = RunDetached(files.Path(""), {"/a", "caf\xc3\xa9.ini"}, "A\r1\r1\rnnnn\r");
  EXPECT_EQ(append.status, 2);
  EXPECT_NE(append.out.find("\nAdding this task to caf\xc3\xa9.ini:\n"), std::string::npos)
      << append.out;
}

}  // namespace
}  // namespace dutybell

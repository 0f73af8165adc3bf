// The built program as scripts, pipes and shell jobs use it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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
    std::vector<std::string> all = {DUTYBELL_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    ExecInChild(all, kFixedDate);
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

// A check kept in a file or piped holds the lines' own bytes, in UTF-8 for either encoding,
// a tab and a control as they stand; on the terminal a control shows as its glyph. A task file
// on a pipe is judged as a named one is.
TEST_F(StreamsTest, ACheckOnAStreamHoldsTheLinesOwnBytes) {
  files.Write("u.ini", "Caf\xc3\xa9\tx \xe4\xb8\xad\x01|1|1\r\n# \xc3\xa9\r\n");
  files.Write("d.ini", "Caf\x82\tx\r\n");
  const std::string utf8Listing =
      "S------ Caf\xc3\xa9\xe2\x97\x8bx \xe4\xb8\xad\xe2\x98\xba\n"
      "Caf\xc3\xa9\tx \xe4\xb8\xad\x01|1|1\n# \xc3\xa9\n";
  struct Case {
    std::string locale, file, listing;
  } cases[] = {
      {"LC_ALL=C.UTF-8", "u.ini", utf8Listing},
      {"LC_ALL=C", "u.ini", utf8Listing},  // UTF-8 stays UTF-8
      {"LC_ALL=C.UTF-8", "d.ini", "------- Caf\xc3\xa9\xe2\x97\x8bx\nCaf\xc3\xa9\tx\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = kFixedDate;
    env.push_back(c.locale);
    for (const std::string& line :
         {"exec " + kProgram + " /c " + c.file + " > list.txt",
          "cat " + c.file + " | " + kProgram + " /c /dev/stdin | cat > list.txt"}) {
      Terminal t;
      t.Start({"/bin/sh", "-c", line}, env, files.Path(""));
      EXPECT_EQ(t.Finish(), 0) << line;
      EXPECT_EQ(TempDir::Read(files.Path("list.txt")), c.listing) << c.locale << " " << line;
      // The warnings stay on the terminal.
      EXPECT_NE(t.ScreenText().find(":1: warning: "), std::string::npos) << t.ScreenText();
    }
  }
  Terminal t;
  t.Start({kProgram, "/c", "u.ini"}, kFixedDate, files.Path(""));
  EXPECT_EQ(t.Finish(), 0);
  const std::string screen = t.ScreenText();
  // The tab moves to the next stop; the other control is its glyph.
  EXPECT_NE(screen.find("\nCaf\xc3\xa9    x \xe4\xb8\xad\xe2\x98\xba|1|1"), std::string::npos)
      << screen;
  // A terminal that shows no UTF-8 has the look-alike of an accented name, also where its echo
  // alone is listed, of a task due today, the usual line of a large file.
  files.Write("e.ini",
              "Caf\xc3\xa9 1|8|30|45|y|n|y|A comment for the task\r\n"
              "Walk|8|30|45|y|n|y|A comment for the task\r\n");
  std::vector<std::string> ascii = kFixedDate;
  ascii.push_back("LC_ALL=C");
  Terminal plain;
  plain.Start({kProgram, "/c", "e.ini"}, ascii, files.Path(""));
  EXPECT_EQ(plain.Finish(), 0);
  EXPECT_EQ(plain.Row(1).substr(0, 15), "---W--- Cafe 1 ") << plain.ScreenText();
  EXPECT_EQ(plain.Row(2).substr(0, 13), "---W--- Walk ") << plain.ScreenText();
}

// A reader that stops reading ends the check at once and quietly: by SIGPIPE, as the tools of
// a pipeline end (141 in the shell), nothing more on the error stream.
TEST_F(StreamsTest, ABrokenPipeEndsTheCheckQuietly) {
  std::string big;
  for (int i = 0; i < 200000; ++i) big.append("# line ").append(std::to_string(i)).append("\r\n");
  files.Write("big.ini", big);
  for (const std::string source : {"yes '# a line' | ", "cat big.ini | ", ""}) {
    const std::string file = source.empty() ? "big.ini" : "/dev/stdin";
    std::string line = "set -o pipefail; " + source;
    line.append(kProgram).append(" /c ").append(file);
    line.append(" 2> errors.txt | head -3 > out.txt; echo $? > status.txt");
    Terminal t;
    t.Start({"/bin/bash", "-c", line}, kFixedDate, files.Path(""));
    EXPECT_EQ(t.Finish(), 0) << line;
    EXPECT_EQ(TempDir::Read(files.Path("status.txt")), "141\n") << line;
    EXPECT_EQ(TempDir::Read(files.Path("errors.txt")), "") << line;
    const std::string out = TempDir::Read(files.Path("out.txt"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << line;
  }
}

// The switches as a Unix user writes them, and /? before every other.
TEST_F(StreamsTest, LongSwitchesAndTheUsageFirst) {
  files.Write("tasks.ini", "# plan\r\nMonday|2|1|1|n|n|n\r\n");
  const std::string usage = "Dutybell Usage:   DUTYBELL <switches> <task file> <switches>\n";
  struct Case {
    std::string args;
    int code;
    std::string out, errors;
  } cases[] = {
      {"/? --version", 1, usage, ""},
      {"--version /?", 1, usage, ""},
      {"--help /?", 1, usage, ""},
      {"--version", 0, "dutybell " DUTYBELL_VERSION "\n", ""},
      {"--check", 0, "# plan\n-M----- Monday\nMonday|2|1|1|n|n|n\n", ""},
      {"--list tasks.ini", 0, "# plan\n-M----- Monday\nMonday|2|1|1|n|n|n\n", ""},
      {"--bogus /c", 1, "", "dutybell: unknown switch --bogus\n" + usage},
      {"/x /c", 0, "# plan\n", "dutybell: unknown switch /x ignored\n"},
  };
  for (const Case& c : cases) {
    Terminal t;
    t.Start({"/bin/sh", "-c", "exec " + kProgram + " " + c.args + " > out.txt 2> errors.txt"},
            kFixedDate, files.Path(""));
    EXPECT_EQ(t.Finish(), c.code) << c.args;
    EXPECT_EQ(TempDir::Read(files.Path("out.txt")).rfind(c.out, 0), 0u) << c.args;
    const std::string errors = TempDir::Read(files.Path("errors.txt"));
    EXPECT_EQ(errors.substr(0, c.errors.size()), c.errors) << c.args;
    if (c.errors.empty()) {
      EXPECT_EQ(errors, "") << c.args;
    }
  }
  // --append is /a: a task from piped answers.
  const std::string path = files.Write("tasks.ini", "");
  Detached append = RunDetached(files.Path(""), {"--append"}, "A\r127\r1\rnnnn\r");
  EXPECT_EQ(append.status, 2) << append.out;
  EXPECT_EQ(TempDir::Read(path), "# SMTWTFS\r\nA|127|1|1|n|n|n|\r\n\r\n");
}

// Each argument is one name, blanks and all; a list of switches in one argument still counts.
// A name of any length the system takes is that file; a longer one is an error that says so.
TEST_F(StreamsTest, NamesWithBlanksAndOfAnyLength) {
  files.Write("my tasks.ini", "# mine\r\n");
  std::string deep = "d";
  for (int i = 0; i < 3; ++i) {
    deep += "/" + std::string(120, 'a' + static_cast<char>(i));
  }
  ASSERT_EQ(system(("mkdir -p '" + files.Path(deep) + "'").c_str()), 0);
  files.Write(deep + "/tasks.ini", "# deep\r\n");
  files.Write(deep + "/tasks.ini.old", "# old\r\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {{"/c", "my tasks.ini"}, 0, "# mine\n"},
      {{"/c /v", "my tasks.ini"}, 0, "# mine\n"},
      {{"--check", files.Path("my tasks.ini")}, 0, "# mine\n"},
      {{"/c", deep + "/tasks.ini.old"}, 0, "# old\n"},
  };
  for (const Case& c : cases) {
    Detached run = RunDetached(files.Path(""), c.args, "");
    EXPECT_EQ(run.status, c.code) << c.args.back();
    EXPECT_EQ(run.out, c.out) << c.args.back();
    EXPECT_EQ(run.errors, "") << c.args.back();
  }
  const std::string tooLong(5000, 'z');
  Detached refused = RunDetached(files.Path(""), {"/c", tooLong}, "");
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.errors.find("\") cannot be read: File name too long"), std::string::npos)
      << refused.errors.substr(refused.errors.size() - 80);
}

// A dialogue whose answers come from a pipe leaves the terminal's modes alone: as a background
// job it is never stopped for them. An answer a DOS file cannot hold writes nothing.
TEST_F(StreamsTest, APipedDialogueLeavesTheTerminalAlone) {
  const std::string path = files.Write("tasks.ini", "");
  std::vector<std::string> env = kFixedDate;
  env.push_back("PS1=$ ");
  term.Start({"/bin/bash", "--norc", "--noprofile", "-i"}, env, files.Path(""));
  ASSERT_TRUE(term.WaitForText("$ "));
  term.Type("printf 'A\\r127\\r1\\rnnnn\\r' | " + kProgram +
            " /a tasks.ini > out.txt & wait $!; echo \"append=$?\"\r");
  ASSERT_TRUE(term.WaitForText("append=")) << term.ScreenText();
  term.WaitFor([] { return false; }, 200);
  const std::string screen = term.ScreenText();
  EXPECT_NE(screen.find("append=2"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Stopped"), std::string::npos) << screen;
  EXPECT_EQ(TempDir::Read(path), "# SMTWTFS\r\nA|127|1|1|n|n|n|\r\n\r\n");
  term.Type("kill %1 2>/dev/null; exit\r");
  EXPECT_GE(term.Finish(), 0);

  const std::string dos = "Old|1|1|1|n|n|n\r\nCaf\x82|1|1|1\r\n";
  files.Write("dos.ini", dos);
  Detached refused =
      RunDetached(files.Path(""), {"/a", "dos.ini"}, "Tea \xe2\x98\x95\r127\r1\rnnnn\r");
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(TempDir::Read(files.Path("dos.ini")), dos);
  EXPECT_EQ(refused.errors,
            "The answer holds U+2615 \"\xe2\x98\x95\" cannot be written to \"dos.ini\", a DOS file "
            "in code page 437, which has no such character; a UTF-8 task file takes every "
            "letter; nothing was added to \"dos.ini\".\n");
}

}  // namespace
}  // namespace dutybell

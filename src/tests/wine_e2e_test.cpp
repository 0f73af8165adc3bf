// The Windows build, dutybell.exe, in a pseudo-terminal under Wine, read by libvterm: the
// console port as a user of a terminal sees it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/scripted_platform.h"
#include "tests/vterm_harness.h"

namespace dutybell {
namespace {

const std::vector<std::string> kWine = {
    "WINEPREFIX=" DUTYBELL_WINEPREFIX,
    "WINEDEBUG=-all",
    "DUTYBELL_SOUND=off",
};

/// The screen's text with its rows joined. Wine's console, between the program and the pty,
/// counts the bytes of control sequences as columns and breaks its lines at the 80th: a text
/// may be split across rows, always at the window's edge.
std::string Joined(const Terminal& term) {
  std::string text;
  for (int row = 1; row <= 25; ++row) {
    std::string line = term.Row(row);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
  }
  return text;
}

bool Shows(const Terminal& term, const std::string& text) {
  return Joined(term).find(text) != std::string::npos;
}

class WineTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {DUTYBELL_WINE, DUTYBELL_WINDOWS_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> all = kWine;
    all.insert(all.end(), env.begin(), env.end());
    term.Start(argv, all, files.Path(""));
  }
  bool WaitToShow(const std::string& text, int ms = 20000) {
    return term.WaitFor([&] { return Shows(term, text); }, ms);
  }
  Terminal term;
  TempDir files;
};

TEST_F(WineTest, TheUsageText) {
  Start({"/?"});
  EXPECT_EQ(term.Finish(20000), 1);
  EXPECT_TRUE(Shows(term, "Dutybell Usage:   DUTYBELL <switches> <task file> <switches>"))
      << term.ScreenText();
  EXPECT_TRUE(Shows(term, "/c  Checks <task file> syntax"));
}

TEST_F(WineTest, TheCheckListing) {
  files.Write("tasks.ini", "# plan\r\nEvery day|127|1|1|n|n|n\r\nNever|0|1|1|n|n|n\r\n");
  Start({"/c", "tasks.ini"});
  EXPECT_EQ(term.Finish(20000), 0);
  for (const char* line : {"# plan", "SMTWTFS Every day", "------- Never", "Never|0|1|1|n|n|n"}) {
    EXPECT_TRUE(Shows(term, line)) << line << "\n" << term.ScreenText();
  }
}

TEST_F(WineTest, AMissingFile) {
  Start({"none.ini"});
  EXPECT_EQ(term.Finish(20000), 3);
  EXPECT_TRUE(Shows(term, "Task configuration file (\"none.ini\") not found!"))
      << term.ScreenText();
  EXPECT_FALSE(term.altScreen);
}

// From the summary through the timer screen, P and Ctrl-C, to the final report, and the terminal
// given back.
TEST_F(WineTest, ARunFromTheSummaryToTheFinalReport) {
  files.Write("tasks.ini", "Alpha|127|5|6|y|y|n|First things first\r\n");
  Start({"tasks.ini"});
  ASSERT_TRUE(WaitToShow("Alpha: 5min-6max.")) << term.ScreenText();
  EXPECT_TRUE(term.altScreen);
  EXPECT_TRUE(Shows(term, "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"));  // the rule's glyphs
  term.Type("x");
  ASSERT_TRUE(WaitToShow("Statistics:")) << term.ScreenText();
  term.Type("p");
  ASSERT_TRUE(WaitToShow("un(P)ause")) << term.ScreenText();
  // Ctrl-C ends the run as Esc does (Wine's console waits on a lone Esc for what may follow).
  term.Type("\x03");
  term.WaitFor([] { return false; }, 1500);  // the wait after the run
  term.Type("k");
  EXPECT_EQ(term.Finish(20000), 0);
  EXPECT_FALSE(term.altScreen);
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_TRUE(Shows(term, "Not all tasks were completed!")) << term.ScreenText();
}

// The journal through the Windows file calls: made with its folder, its header, the run's line.
TEST_F(WineTest, TheRunInTheJournal) {
  files.Write("tasks.ini", "Alpha|127|5|6|y|y|n\r\n");
  Start({"tasks.ini"}, {"DUTYBELL_JOURNAL=Z:" + files.Path("state/journal.tsv")});
  ASSERT_TRUE(WaitToShow("Alpha: 5min-6max.")) << term.ScreenText();
  term.Type("x");
  ASSERT_TRUE(WaitToShow("Statistics:")) << term.ScreenText();
  term.Type("\x03");
  term.WaitFor([] { return false; }, 1500);
  term.Type("k");
  EXPECT_EQ(term.Finish(20000), 0);
  EXPECT_TRUE(Shows(term, "open when the run ended")) << term.ScreenText();
  const std::string journal = TempDir::Read(files.Path("state/journal.tsv"));
  EXPECT_EQ(journal.rfind("# date\tstarted\ttask\t", 0), 0u) << journal;
  const std::size_t line = journal.find('\n') + 1;
  EXPECT_NE(journal.find("\tAlpha\t", line), std::string::npos) << journal;
  EXPECT_EQ(journal.substr(journal.size() - 12), "\t5\t6\topen\t0\n") << journal;
}

// Answers piped in, no console input: the file holds the task, byte for byte.
TEST(WinePipeTest, AnAppendFromAPipe) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "Old|1|1|1|n|n|n\r\n");
  const std::string answers = files.Write("answers", "Practice\r62\r30\rynyy45\rScales first\r");
  const std::string line = std::string("cd '") + files.Path("") + "' && " + DUTYBELL_WINE + " " +
                           DUTYBELL_WINDOWS_BINARY + " /a tasks.ini < answers > out.txt 2>&1";
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    for (const std::string& e : kWine) putenv(const_cast<char*>(e.c_str()));
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2)
      << TempDir::Read(files.Path("out.txt"));
  EXPECT_EQ(TempDir::Read(path),
            "Old|1|1|1|n|n|n\r\n# -MTWTF-\r\nPractice|62|30|45|y|n|y|Scales first\r\n\r\n");
}

}  // namespace
}  // namespace dutybell

namespace dutybell {
namespace {

// The user's command through cmd /c, once per time-up, with the task's name in its environment;
// the run goes on beside it.
TEST_F(WineTest, TheUsersCommandRunsOncePerTimeUp) {
  files.Write("tasks.ini", "Tea|127|0|0|n|n|n\r\n");
  std::vector<std::string> env = kWine;
  env.push_back("DUTYBELL_ON_ALARM=echo %DUTYBELL_EVENT% %DUTYBELL_TASK%>>ran.txt");
  term.Start({DUTYBELL_WINE, DUTYBELL_WINDOWS_BINARY, "tasks.ini"}, env, files.Path(""));
  ASSERT_TRUE(WaitToShow("Hit a key to continue.")) << term.ScreenText();
  term.Type("x");
  ASSERT_TRUE(WaitToShow("Acknowledge")) << term.ScreenText();
  EXPECT_TRUE(term.WaitFor([&] { return !TempDir::Read(files.Path("ran.txt")).empty(); }, 20000))
      << term.ScreenText();
  term.WaitFor([] { return false; }, 3000);  // more alarm seconds: no second run
  EXPECT_EQ(TempDir::Read(files.Path("ran.txt")), "alarm Tea\r\n");
  term.Type(" ");
  term.WaitFor([] { return false; }, 1500);  // the wait after the run
  term.Type("k");
  EXPECT_EQ(term.Finish(20000), 0);
}

}  // namespace
}  // namespace dutybell

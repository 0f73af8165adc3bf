// The Windows build, dutybell.exe, in a pseudo-terminal under Wine, read by libvterm: the
// console port as a user of a terminal sees it, cell by cell, as the POSIX tests see theirs.
// Wine's console stands between the program and the pty and draws its screen buffers there.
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
    "WINEPREFIX=" DUTYBELL_WINEPREFIX, "WINEDEBUG=-all", "DUTYBELL_SOUND=off",
    "LC_ALL=C.UTF-8",  // the arguments reach Windows as the user's UTF-8 text
};

const std::string kBar = "\xe2\x94\x82";  // 179
const std::string kRule40 = [] {
  std::string s;
  for (int i = 0; i < 40; ++i) s += "\xe2\x94\x80";  // 196
  return s;
}();

// Colour indices as the terminal sees them (ANSI order, bright ones from 8). Wine's console
// sends the console's grey on black as the terminal's own colours: -1, the default.
constexpr int kConsoleGrey = -1, kDarkGrey = 8, kYellow = 11, kLightCyan = 14, kWhite = 15;

std::string Trim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

/// Where the example task file is, as the Windows program names it: beside the executable, on
/// Wine's drive Z: for the root of the file system.
std::string ExamplePath() {
  std::string path = "Z:" + std::string(DUTYBELL_WINDOWS_BINARY);
  path.erase(path.find_last_of('/') + 1);
  path += "examples/tasks.ini";
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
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
  /// Row `row` of the grid, which stands centred in columns 21 to 60.
  std::string GridRow(int row) const { return Trim(term.Row(row).substr(20)); }
  /// The rows from the top, without their trailing blanks.
  std::vector<std::string> Rows(int count) const {
    std::vector<std::string> rows;
    for (int r = 1; r <= count; ++r) rows.push_back(Trim(term.Row(r)));
    return rows;
  }
  std::vector<std::string> GridRows(int from, int to) const {
    std::vector<std::string> rows;
    for (int r = from; r <= to; ++r) rows.push_back(GridRow(r));
    return rows;
  }
  bool WaitForGridRow(int row, const std::string& text, int ms = 20000) {
    return term.WaitFor([&] { return GridRow(row) == text; }, ms);
  }
  bool AtFinalWait() const { return GridRow(24) == "Hit a key to continue."; }
  /// UTF-8 text as the console's rows of 80 cells show it, a character to a cell.
  static std::vector<std::string> Wrapped(const std::string& text) {
    std::vector<std::string> rows(1);
    int cells = 0;
    for (char c : text) {
      const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      if (starts && cells == 80) {
        rows.emplace_back();
        cells = 0;
      }
      rows.back().push_back(c);
      if (starts) ++cells;
    }
    return rows;
  }
  Terminal term;
  TempDir files;
};

TEST_F(WineTest, TheUsageTextRowByRow) {
  Start({"/?"});
  EXPECT_EQ(term.Finish(20000), 1);
  EXPECT_EQ(Rows(6), (std::vector<std::string>{
                         "Dutybell Usage:   DUTYBELL <switches> <task file> <switches>",
                         "<task file> defaults to tasks.ini if omitted.  Switches are:",
                         "/?  Prints this help",
                         "/a  Appends a new task to <task file> (interactive)",
                         "/v  Verbose mode (small debug messages)",
                         "/c  Checks <task file> syntax",
                     }))
      << term.ScreenText();
  EXPECT_EQ(term.Foreground(1, 1), kConsoleGrey);
}

TEST_F(WineTest, TheCheckListingRowByRow) {
  files.Write("tasks.ini", "# plan\r\nEvery day|127|1|1|n|n|n\r\nNever|0|1|1|n|n|n\r\n");
  Start({"/c", "tasks.ini"});
  EXPECT_EQ(term.Finish(20000), 0);
  EXPECT_EQ(Rows(4), (std::vector<std::string>{"# plan", "SMTWTFS Every day", "------- Never",
                                               "Never|0|1|1|n|n|n"}))
      << term.ScreenText();
}

// The not-found message names the file as it was typed, letters beyond ASCII too, and the
// example beside the executable; a file of such a name is found.
TEST_F(WineTest, FileNamesWithLettersBeyondAscii) {
  const std::string name = "t\303\242che.ini";  // "tache" with a circumflex, in UTF-8
  Start({name});
  EXPECT_EQ(term.Finish(20000), 3);
  std::vector<std::string> expected = {"Task configuration file (\"" + name + "\") not found!"};
  for (const std::string& row :
       Wrapped("To start one, copy the example (" + ExamplePath() +
               ") or create an empty file, then add tasks with: dutybell /a " + name)) {
    expected.push_back(row);
  }
  EXPECT_EQ(Rows(static_cast<int>(expected.size())), expected) << term.ScreenText();
  EXPECT_FALSE(term.altScreen);

  Terminal second;
  files.Write(name, "# fr\303\251quent\r\nDaily|127|1|1|n|n|n\r\n");
  second.Start({DUTYBELL_WINE, DUTYBELL_WINDOWS_BINARY, "/c", name}, kWine, files.Path(""));
  EXPECT_EQ(second.Finish(20000), 0);
  EXPECT_EQ(Trim(second.Row(1)), "# fr\303\251quent") << second.ScreenText();
  EXPECT_EQ(Trim(second.Row(2)), "SMTWTFS Daily");
}

// Each argument as Windows splits the command line is one parameter: a quoted name with blanks
// is the task file, a quoted list of switches is those switches; /? wins over every switch.
TEST_F(WineTest, ANameWithBlanksAndASwitchList) {
  files.Write("my tasks.ini", "# mine\r\nDaily|127|1|1|n|n|n\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/c", "my tasks.ini"},
        std::vector<std::string>{"/c /v", "my tasks.ini"},
        std::vector<std::string>{"--check", "my tasks.ini"}}) {
    Terminal t;
    std::vector<std::string> argv = {DUTYBELL_WINE, DUTYBELL_WINDOWS_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    t.Start(argv, kWine, files.Path(""));
    EXPECT_EQ(t.Finish(20000), 0) << args[0];
    EXPECT_EQ(Trim(t.Row(1)), "# mine") << t.ScreenText();
    EXPECT_EQ(Trim(t.Row(2)), "SMTWTFS Daily") << t.ScreenText();
  }
  Start({"/?", "--version"});
  EXPECT_EQ(term.Finish(20000), 1);
  EXPECT_EQ(Trim(term.Row(1)), "Dutybell Usage:   DUTYBELL <switches> <task file> <switches>");
}

// A UTF-8 task file's letters of any script are drawn as themselves in the console's cells,
// and the name is centred by its width. (Wine's console draws each half of a wide character
// as the whole of it, so wide ones are left to the terminal suite.)
TEST_F(WineTest, NamesInAnyScriptInTheConsolesCells) {
  const std::string name = "\u015aroda \u2013 \u017b\u00f3\u0142w \u0394\u03b9\u03ac";  // 16 cells
  files.Write("tasks.ini", name + "|127|5|6|y|y|n\r\n");
  Start({"tasks.ini"});
  ASSERT_TRUE(WaitForGridRow(6, "Hit a key to continue.")) << term.ScreenText();
  EXPECT_EQ(GridRow(3), name + ": 5min-6max.") << term.ScreenText();
  EXPECT_EQ(term.Cell(21, 3), "\u015a");
  EXPECT_EQ(term.Cell(34, 3), "\u0394");
  EXPECT_EQ(term.Cell(37, 3), ":");
  term.Type("x");
  ASSERT_TRUE(WaitForGridRow(3, std::string(12, ' ') + name)) << term.ScreenText();
  term.Type("\x1b");
  ASSERT_TRUE(term.WaitFor([&] { return AtFinalWait(); }, 20000)) << term.ScreenText();
  term.Type("k");
  EXPECT_EQ(term.Finish(20000), 0);
}

// From the summary through the timer screen, P's blinking action bar and Esc, to the final
// report, and the console given back: every row in its cells, with its colours.
TEST_F(WineTest, ARunFromTheSummaryToTheFinalReport) {
  files.Write("tasks.ini", "Alpha|127|5|6|y|y|n|First things first\r\nBeta|127|0|0|n|y|n\r\n");
  Start({"tasks.ini"});
  ASSERT_TRUE(WaitForGridRow(9, "Hit a key to continue.")) << term.ScreenText();
  EXPECT_EQ(GridRows(1, 9), (std::vector<std::string>{
                                "There are currently 2 tasks loaded:", kRule40, "Alpha: 5min-6max.",
                                "Can pause, skip, extend.", kRule40, "Beta: 0min-0max.",
                                "Can skip.", kRule40, "Hit a key to continue."}))
      << term.ScreenText();
  for (int row = 1; row <= 19; ++row) EXPECT_EQ(Trim(term.Row(row).substr(0, 20)), "") << row;
  struct Colour {
    int column, row, foreground;
  };
  for (const Colour& c :
       {Colour{21, 1, kYellow}, Colour{21, 2, kWhite}, Colour{60, 2, kWhite}, Colour{21, 3, kWhite},
        Colour{21, 5, kLightCyan}, Colour{21, 6, kLightCyan}, Colour{21, 9, kConsoleGrey}}) {
    EXPECT_EQ(term.Foreground(c.column, c.row), c.foreground) << c.column << "," << c.row;
  }

  term.Type("x");
  const std::string allThree = "  (P)ause" + kBar + "(S)kip" + kBar + "(E)xtend";
  const std::vector<std::string> timer = {
      "          The current task is:",
      "",
      "                  Alpha",
      "",
      "    ...which has 00:04:59 remaining.",
      " You have worked 00:00:01 on this task.",
      "  You can extend this for 1 more minute",
      "",
      "First things first",
      "",
      "",
      "",
      "",
      "Statistics:",
      "Total time elapsed: 00:00:01",
      "Time spent on tasks: 00:00:01",
      "Time \"wasted\": 00:00:00",
      "",
      "Approximations:",
      "Minimum tasktime remaining: 00:05:00",
      "Maximum tasktime remaining: 00:06:00",
      "",
      "Actions:",
      allThree,
  };
  // The first second's frame, whole: Wine's console may pass a frame on in pieces.
  term.WaitFor([&] { return GridRows(1, 24) == timer; }, 20000);
  EXPECT_EQ(GridRows(1, 24), timer) << term.ScreenText();
  for (const Colour& c : {Colour{38, 3, kWhite}, Colour{21, 9, kDarkGrey}, Colour{21, 14, kYellow},
                          Colour{21, 24, kConsoleGrey}}) {
    EXPECT_EQ(term.Foreground(c.column, c.row), c.foreground) << c.column << "," << c.row;
  }

  // Paused: the action bar blinks, shown and blank in turn, where the console has no blink.
  term.Type("p");
  const std::string paused = "un(P)ause" + kBar + "(S)kip" + kBar + "(E)xtend";
  ASSERT_TRUE(WaitForGridRow(24, paused)) << term.ScreenText();
  ASSERT_TRUE(WaitForGridRow(24, "", 3000)) << term.ScreenText();
  ASSERT_TRUE(WaitForGridRow(24, paused, 3000)) << term.ScreenText();
  EXPECT_EQ(GridRow(23), "Actions:");
  term.Type("P");
  ASSERT_TRUE(WaitForGridRow(24, allThree));

  term.Type("\x1b");  // Esc ends the run
  ASSERT_TRUE(term.WaitFor([&] { return AtFinalWait(); }, 20000)) << term.ScreenText();
  term.Type("k");
  EXPECT_EQ(term.Finish(20000), 0);
  EXPECT_FALSE(term.altScreen);
  EXPECT_TRUE(term.cursorVisible);
  std::vector<std::string> report = Rows(8);
  EXPECT_EQ(report[0], "Tasks:") << term.ScreenText();
  EXPECT_EQ(report[1].rfind("Alpha  00:00:0", 0), 0u) << report[1];
  EXPECT_EQ(report[1].substr(15), "  5-6 min  open when the run ended") << report[1];
  EXPECT_EQ(report[2], "Beta   00:00:00  0 min    open when the run ended");
  EXPECT_EQ(report[3], "Statistics:");
  EXPECT_EQ(report[4].rfind("Total time elapsed: 00:00:0", 0), 0u) << report[4];
  EXPECT_EQ(report[5].rfind("Time spent on tasks: 00:00:0", 0), 0u) << report[5];
  EXPECT_EQ(report[6].rfind("Time \"wasted\": 00:00:0", 0), 0u) << report[6];
  EXPECT_EQ(report[7], "Not all tasks were completed!");
  for (int row = 9; row <= 25; ++row) EXPECT_EQ(Trim(term.Row(row)), "") << row;
}

TEST_F(WineTest, CtrlCAtTheSummaryEndsTheProgramWithCode130) {
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  Start({});
  ASSERT_TRUE(WaitForGridRow(5, "Hit a key to continue.")) << term.ScreenText();
  term.Type("\x03");
  EXPECT_EQ(term.Finish(20000), 130);
  EXPECT_FALSE(term.altScreen);
  EXPECT_TRUE(term.cursorVisible);
}

// The journal through the Windows file calls: made with its folder, its header, the run's line.
TEST_F(WineTest, TheRunInTheJournal) {
  files.Write("tasks.ini", "Alpha|127|5|6|y|y|n\r\n");
  Start({"tasks.ini"}, {"DUTYBELL_JOURNAL=Z:" + files.Path("state/journal.tsv")});
  ASSERT_TRUE(WaitForGridRow(6, "Hit a key to continue.")) << term.ScreenText();
  term.Type("x");
  ASSERT_TRUE(WaitForGridRow(14, "Statistics:")) << term.ScreenText();
  term.Type("\x03");
  ASSERT_TRUE(term.WaitFor([&] { return AtFinalWait(); }, 20000)) << term.ScreenText();
  term.Type("k");
  EXPECT_EQ(term.Finish(20000), 0);
  EXPECT_TRUE(term.WaitForText("open when the run ended", 1)) << term.ScreenText();
  const std::string journal = TempDir::Read(files.Path("state/journal.tsv"));
  EXPECT_EQ(journal.rfind("# date\tstarted\ttask\t", 0), 0u) << journal;
  const std::size_t line = journal.find('\n') + 1;
  EXPECT_NE(journal.find("\tAlpha\t", line), std::string::npos) << journal;
  EXPECT_EQ(journal.substr(journal.size() - 12), "\t5\t6\topen\t0\n") << journal;
}

// The user's command through cmd /c, once per time-up, with the task's name in its environment;
// the run goes on beside it.
TEST_F(WineTest, TheUsersCommandRunsOncePerTimeUp) {
  files.Write("tasks.ini", "Tea|127|0|0|n|n|n\r\n");
  Start({"tasks.ini"}, {"DUTYBELL_ON_ALARM=echo %DUTYBELL_EVENT% %DUTYBELL_TASK%>>ran.txt"});
  ASSERT_TRUE(WaitForGridRow(5, "Hit a key to continue.")) << term.ScreenText();
  term.Type("x");
  ASSERT_TRUE(WaitForGridRow(24, "<SPACE> = Acknowledge")) << term.ScreenText();
  EXPECT_TRUE(term.WaitFor([&] { return !TempDir::Read(files.Path("ran.txt")).empty(); }, 20000))
      << term.ScreenText();
  term.WaitFor([] { return false; }, 3000);  // more alarm seconds: no second run
  EXPECT_EQ(TempDir::Read(files.Path("ran.txt")), "alarm Tea\r\n");
  term.Type(" ");
  ASSERT_TRUE(term.WaitFor([&] { return AtFinalWait(); }, 20000)) << term.ScreenText();
  term.Type("k");
  EXPECT_EQ(term.Finish(20000), 0);
}

/// Runs dutybell.exe with no terminal at all, so with no console, in `dir`: its standard input
/// from `input`, its output and errors into out.txt and err.txt there. Gives the exit code.
int RunWithoutConsole(const TempDir& dir, const std::string& args, const std::string& input) {
  const std::string line = std::string("cd '") + dir.Path("") + "' && " + DUTYBELL_WINE + " " +
                           DUTYBELL_WINDOWS_BINARY + " " + args + " < " + input +
                           " > out.txt 2> err.txt";
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    for (const std::string& e : kWine) putenv(const_cast<char*>(e.c_str()));
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Answers piped in, no console: the file holds the task, byte for byte.
TEST(NoConsoleTest, AnAppendFromAPipe) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "Old|1|1|1|n|n|n\r\n");
  files.Write("answers", "Practice\r62\r30\rynyy45\rScales first\r");
  EXPECT_EQ(RunWithoutConsole(files, "/a tasks.ini", "answers"), 2)
      << TempDir::Read(files.Path("out.txt")) << TempDir::Read(files.Path("err.txt"));
  EXPECT_EQ(TempDir::Read(path),
            "Old|1|1|1|n|n|n\r\n# -MTWTF-\r\nPractice|62|30|45|y|n|y|Scales first\r\n\r\n");
  EXPECT_NE(TempDir::Read(files.Path("out.txt")).find("What is the name"), std::string::npos);
}

// A run needs a console and says so; a check writes to the streams as ever.
TEST(NoConsoleTest, ARunSaysItNeedsAConsoleAndACheckStillLists) {
  TempDir files;
  files.Write("tasks.ini", "Alpha|127|5|6|y|y|n\r\n");
  EXPECT_EQ(RunWithoutConsole(files, "tasks.ini", "/dev/null"), 3);
  EXPECT_EQ(TempDir::Read(files.Path("out.txt")), "");
  EXPECT_EQ(TempDir::Read(files.Path("err.txt")),
            "Dutybell needs a console to show its timer in.\r\n");
  EXPECT_EQ(RunWithoutConsole(files, "/c tasks.ini", "/dev/null"), 0);
  EXPECT_EQ(TempDir::Read(files.Path("out.txt")), "SMTWTFS Alpha\r\n");
}

// In a window of 120 x 30 the day's plan stands beside the grid as on a terminal: the block of
// grid, gap and plan (28 columns) centred from column 26, the plan in columns 68 to 95.
TEST_F(WineTest, TheDaysPlanBesideTheGridInAWideWindow) {
  files.Write("tasks.ini",
              "Letters|127|0|0|n|n|n\r\nPractice|127|5|5|n|y|n\r\nLong walk|127|5|9|y|n|n\r\n");
  Terminal wide(120, 30);
  wide.Start({DUTYBELL_WINE, DUTYBELL_WINDOWS_BINARY, "tasks.ini"}, kWine, files.Path(""));
  ASSERT_TRUE(wide.WaitForText("Hit a key to continue.", 20000)) << wide.ScreenText();
  // The plan's row (from 1), from its column on; the grid's rows before it hold ASCII only.
  auto planRow = [&](int row) { return Trim(wide.Row(2 + row).substr(67)); };
  const std::string mark = "\xe2\x96\xba";
  wide.Type("x");
  // Wine's console passes a frame on in pieces: the plan's last task is the last to come.
  ASSERT_TRUE(wide.WaitFor([&] { return planRow(5) == "  Long walk         00:00:00"; }, 20000))
      << wide.ScreenText();
  EXPECT_EQ(planRow(3).rfind(mark + " Letters", 0), 0u) << planRow(3);
  EXPECT_EQ(planRow(1), "Today's plan:");
  EXPECT_EQ(Trim(wide.Row(3).substr(25, 40)), "          The current task is:");
  EXPECT_EQ(planRow(4), "  Practice          00:00:00");
  EXPECT_EQ(wide.Foreground(68, 3), kYellow);
  EXPECT_EQ(wide.Foreground(68, 5), kWhite);
  wide.Type(" ");  // Letters acknowledged
  ASSERT_TRUE(wide.WaitFor(
      [&] {
        return planRow(3) == "  Letters      done 00:00:00" &&
               planRow(4).rfind(mark + " Practice", 0) == 0;
      },
      20000))
      << wide.ScreenText();
  EXPECT_EQ(wide.Foreground(70, 5), kDarkGrey);
  wide.Type("\x1b");
  ASSERT_TRUE(wide.WaitFor(
      [&] { return Trim(wide.Row(26).substr(25)) == "Hit a key to continue."; }, 20000))
      << wide.ScreenText();
  wide.Type("k");
  EXPECT_EQ(wide.Finish(20000), 0);
}

}  // namespace
}  // namespace dutybell

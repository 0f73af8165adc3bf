// The Windows build, dutybell.exe, in a pseudo-terminal under Wine, read by libvterm: the
// console port as a user of a terminal sees it, cell by cell, as the POSIX tests see theirs.
// Wine's console stands between the program and the pty and draws its screen buffers there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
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
/// Runs a shell's line in the folder, with the exe as $DUTYBELL (under Wine); its status.
int RunInShell(const TempDir& dir, const std::string& script) {
  const std::string line = std::string("cd '") + dir.Path("") + "' && DUTYBELL='" + DUTYBELL_WINE +
                           " " + DUTYBELL_WINDOWS_BINARY + "' && " + script;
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

int RunWithoutConsole(const TempDir& dir, const std::string& args, const std::string& input) {
  return RunInShell(dir, "$DUTYBELL " + args + " < " + input + " > out.txt 2> err.txt");
}

// Answers piped in, no console, their lines ended as any system ends them and their letters in
// UTF-8: the file holds the task, byte for byte, as the POSIX build writes it.
TEST(NoConsoleTest, AnAppendFromAPipe) {
  for (const std::string end : {"\r", "\r\n", "\n"}) {
    TempDir files;
    const std::string path = files.Write("tasks.ini", "Old|1|1|1|n|n|n\r\n");
    std::string answers;
    for (const char* answer : {"Th\xc3\xa9", "62", "30", "ynyy45", "Scales first"}) {
      answers.append(answer).append(end);
    }
    files.Write("answers", answers);
    EXPECT_EQ(RunWithoutConsole(files, "/a tasks.ini", "answers"), 2)
        << TempDir::Read(files.Path("out.txt")) << TempDir::Read(files.Path("err.txt"));
    EXPECT_EQ(TempDir::Read(path),
              "Old|1|1|1|n|n|n\r\n# -MTWTF-\r\nTh\xc3\xa9|62|30|45|y|n|y|Scales first\r\n\r\n")
        << static_cast<int>(end.size());
    EXPECT_NE(TempDir::Read(files.Path("out.txt")).find("What is the name"), std::string::npos);
  }
}

// The check's listing to a file holds the lines' own bytes, a tab and a letter of UTF-8 as they
// stand; a reader that stops reading ends the check at once and quietly, as a broken pipe ends
// a program in a POSIX shell.
TEST(NoConsoleTest, AListingKeepsItsBytesAndEndsQuietlyWhenTheReaderGoes) {
  TempDir files;
  files.Write("tasks.ini", "Caf\xc3\xa9\tnoir|0|1|1\r\n");
  EXPECT_EQ(RunWithoutConsole(files, "/c tasks.ini", "/dev/null"), 0);
  const std::string listing = TempDir::Read(files.Path("out.txt"));
  EXPECT_NE(listing.find("\r\nCaf\xc3\xa9\tnoir|0|1|1\r\n"), std::string::npos) << listing;
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "Task" + std::to_string(i) + "|0|5|5|n|n|n\r\n";
  files.Write("big.ini", many);
  EXPECT_EQ(RunInShell(files,
                       "{ $DUTYBELL /c big.ini < /dev/null 2> err.txt; echo $? > status.txt; } | "
                       "head -c 100 > /dev/null"),
            0);
  EXPECT_EQ(TempDir::Read(files.Path("status.txt")), "141\n");
  EXPECT_EQ(TempDir::Read(files.Path("err.txt")), "");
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

/// A path of this machine as the Windows programs name it, on Wine's drive Z:.
std::string WinePath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

// The console as a shell beside the program finds it: the console probe starts dutybell.exe on
// the same console, goes through its steps, and notes what the console's own calls give back.
class ConsoleProbeTest : public WineTest {
 protected:
  /// Runs `program` (dutybell.exe unless told) with `args` beside the probe's `steps`; gives the
  /// probe's report, a line each.
  std::vector<std::string> Probe(const std::vector<std::string>& steps,
                                 const std::vector<std::string>& args,
                                 const std::vector<std::string>& env = {},
                                 const std::string& program = DUTYBELL_WINDOWS_BINARY) {
    std::vector<std::string> argv = {DUTYBELL_WINE, DUTYBELL_CONSOLE_PROBE,
                                     WinePath(files.Path("report.txt"))};
    argv.insert(argv.end(), steps.begin(), steps.end());
    argv.push_back("--");
    argv.push_back(WinePath(program));
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> all = kWine;
    all.insert(all.end(), env.begin(), env.end());
    std::filesystem::remove(files.Path("report.txt"));
    term.Start(argv, all, files.Path(""));
    EXPECT_EQ(term.Finish(100000), 0) << term.ScreenText();
    std::vector<std::string> lines;
    std::istringstream report(TempDir::Read(files.Path("report.txt")));
    for (std::string line; std::getline(report, line);) lines.push_back(line);
    return lines;
  }
  /// What the report's line for `label` says, after the label.
  static std::string Noted(const std::vector<std::string>& report, const std::string& label) {
    for (const std::string& line : report) {
      if (line.rfind(label + " ", 0) == 0) return line.substr(label.size() + 1);
    }
    return "(no " + label + ")";
  }
  /// The 25 rows of the window the report shows under `label`.
  static std::vector<std::string> Shown(const std::vector<std::string>& report,
                                        const std::string& label) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < report.size(); ++i) {
      if (report[i] != label + ":") continue;
      for (std::size_t r = i + 1; r < report.size() && r <= i + 25; ++r) {
        rows.push_back(Trim(report[r]));
      }
    }
    return rows;
  }
  static std::string Report(const std::vector<std::string>& report) {
    std::string all;
    for (const std::string& line : report) all += line + "\n";
    return all;
  }
  /// The steps to the first second of a run's timer screen.
  const std::vector<std::string> kToTheTimer = {"wait=Hit a key to continue.", "type=x",
                                                "wait=...which has", "state=during"};
};

// However the run ends, the console is left as it was found: the user's own buffer shown, the
// input and output modes, the cursor and the title. Esc and the final key; an access violation
// mid-run (a test build's own), given back by the handler of faults nothing caught. (Wine sends
// no Ctrl-Break from another program and has no window to close.)
TEST_F(ConsoleProbeTest, TheConsoleAsFoundAfterEscAndAfterACrash) {
  files.Write("tasks.ini", "Long|127|30|30|y|y|n\r\n");
  struct Ending {
    const char* name;
    std::vector<std::string> env, steps;
    const char* exit;
  };
  for (const Ending& ending : {
           Ending{"Esc", {}, {"type=\x1b", "wait=Hit a key to continue.", "type=k", "end"}, "0"},
           Ending{"a crash", {"DUTYBELL_TEST_CRASH=access"}, {"end"}, "3221225477"},
       }) {
    SCOPED_TRACE(ending.name);
    std::vector<std::string> steps = kToTheTimer;
    steps.insert(steps.end(), ending.steps.begin(), ending.steps.end());
    steps.push_back("state=after");
    const std::vector<std::string> report = Probe(steps, {"tasks.ini"}, ending.env);
    // While the timer runs: the grid's buffer, raw keys, the run's title.
    EXPECT_EQ(Noted(report, "during")
                  .rfind("in=0088 out=0003 cursor=25,1 buffer=other title=Long - 00:29:5", 0),
              0u)
        << Report(report);
    EXPECT_EQ(Noted(report, "exit"), ending.exit) << Report(report);
    EXPECT_EQ(Noted(report, "before"),
              "in=01f7 out=0003 cursor=25,1 buffer=user title=before the run");
    EXPECT_EQ(Noted(report, "after"), Noted(report, "before")) << Report(report);
  }
  EXPECT_TRUE(term.WaitForText("dutybell: ended by exception 0xC0000005", 1)) << term.ScreenText();
}

// taskkill /f ends the program where nothing of it runs again, so nothing is given back but
// what goes with the process: Wine's console keeps showing the grid's buffer, with the run's
// title and raw keys; the user's own buffer keeps its cursor and output mode.
TEST_F(ConsoleProbeTest, WhatAForcedKillLeaves) {
  files.Write("tasks.ini", "Long|127|30|30|y|y|n\r\n");
  std::vector<std::string> steps = kToTheTimer;
  steps.insert(steps.end(), {"kill", "state=after"});
  const std::vector<std::string> report = Probe(steps, {"tasks.ini"});
  EXPECT_EQ(Noted(report, "after")
                .rfind("in=0088 out=0003 cursor=25,1 buffer=other title=Long - 00:29:5", 0),
            0u)
      << Report(report);
}

// A check touches no console mode while it lists: read back all the while, the input mode is
// the one the shell had.
TEST_F(ConsoleProbeTest, ACheckLeavesTheInputModeAloneWhileItRuns) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "Task number " + std::to_string(i) + "|127|5|6|y|y|n\r\n";
  files.Write("big.ini", big);
  const std::vector<std::string> report = Probe({"watch=during", "state=after"}, {"/c", "big.ini"});
  const std::string during = Noted(report, "during");
  EXPECT_EQ(during.rfind("modes=01f7 reads=", 0), 0u) << Report(report);
  EXPECT_GT(std::stol(during.substr(during.find("reads=") + 6)), 10) << during;
  EXPECT_EQ(Noted(report, "exit"), "0");
  EXPECT_EQ(Noted(report, "after"), Noted(report, "before"));
}

// The user's command runs in the system's own cmd.exe, never in one planted beside the program
// or in the current folder, nor in one %ComSpec% names where no file is; its quotes stay as
// written, a quoted path with a blank and a quoted argument alike.
TEST_F(ConsoleProbeTest, TheUsersCommandRunsInTheSystemsShell) {
  namespace fs = std::filesystem;
  fs::create_directories(files.Path("program"));
  fs::create_directories(files.Path("my tools"));
  fs::copy_file(DUTYBELL_WINDOWS_BINARY, files.Path("program/dutybell.exe"));
  fs::copy_file(DUTYBELL_CONSOLE_PROBE, files.Path("program/cmd.exe"));
  fs::copy_file(DUTYBELL_CONSOLE_PROBE, files.Path("cmd.exe"));
  files.Write("my tools/note.cmd", "@echo %~1 %DUTYBELL_TASK%>>ran.txt\r\n");
  files.Write("tasks.ini", "Tea|127|0|0|n|n|n\r\n");
  for (const char* comSpec : {"", "ComSpec=Z:\\nowhere\\cmd.exe"}) {
    SCOPED_TRACE(comSpec);
    fs::remove(files.Path("ran.txt"));
    std::vector<std::string> env = {"DUTYBELL_ON_ALARM=\"" + WinePath(files.Path("my tools")) +
                                    "\\note.cmd\" \"two words\""};
    if (*comSpec != '\0') env.emplace_back(comSpec);
    const std::vector<std::string> report =
        Probe({"wait=Hit a key to continue.", "type=x", "wait=<SPACE> = Acknowledge",
               "type= ", "wait=Hit a key to continue.", "type=k", "end"},
              {"tasks.ini"}, env, files.Path("program/dutybell.exe"));
    EXPECT_EQ(Noted(report, "exit"), "0") << Report(report);
    term.WaitFor([&] { return !TempDir::Read(files.Path("ran.txt")).empty(); }, 20000);
    EXPECT_EQ(TempDir::Read(files.Path("ran.txt")), "two words Tea\r\n");
  }
  EXPECT_EQ(TempDir::Read(files.Path("planted.txt")), "");
  EXPECT_EQ(TempDir::Read(files.Path("program/planted.txt")), "");
}

// A character typed as its number on the keypad with Alt held comes on the release of Alt alone:
// it reaches the task's name.
TEST_F(ConsoleProbeTest, AnAltNumpadCharacterReachesTheTaskLine) {
  const std::string path = files.Write("tasks.ini", "Old|1|1|1|n|n|n\r\n");
  const std::vector<std::string> report =
      Probe({"wait=What is the name", "type=a", "alt=233", "type=b\r", "wait=On what days",
             "type=62\r", "wait=minimum", "type=30\rynyy", "wait=extended", "type=45\r",
             "wait=Enter a comment", "type=\r", "end"},
            {"/a", "tasks.ini"});
  EXPECT_EQ(Noted(report, "exit"), "2") << Report(report);
  EXPECT_EQ(TempDir::Read(path),
            "Old|1|1|1|n|n|n\r\n# -MTWTF-\r\na\303\251b|62|30|45|y|n|y|\r\n\r\n");
}

// A window made narrower over a buffer that stays as it was sends the program no record: it is
// seen within the second, the note asks for room, and the whole grid comes back with the room.
// (Wine's console in a terminal draws the narrower window in the terminal's full width; what
// the window holds is read back from the console.)
TEST_F(ConsoleProbeTest, AWindowNarrowedOverItsBufferAsksForRoomThenShowsTheGrid) {
  files.Write("tasks.ini", "Long|127|30|30|y|y|n\r\n");
  std::vector<std::string> steps = kToTheTimer;
  steps.insert(steps.end(), {"window=30", "wait=Enlarge to 40 x", "show=narrow", "window=80",
                             "wait=    ...which has", "show=wide", "type=\x1b",
                             "wait=Hit a key to continue.", "type=k", "end"});
  const std::vector<std::string> report = Probe(steps, {"tasks.ini"});
  std::vector<std::string> narrow(25);
  narrow[0] = "Enlarge to 40 x 14.";  // the rows this screen needs
  EXPECT_EQ(Shown(report, "narrow"), narrow) << Report(report);
  const std::vector<std::string> wide = Shown(report, "wide");
  ASSERT_EQ(wide.size(), 25u) << Report(report);
  EXPECT_EQ(wide[0], std::string(30, ' ') + "The current task is:");
  EXPECT_EQ(wide[2], std::string(38, ' ') + "Long");
  EXPECT_EQ(wide[4].substr(0, 41), std::string(20, ' ') + "    ...which has 00:2") << wide[4];
  EXPECT_EQ(wide[13], std::string(20, ' ') + "Statistics:");
  EXPECT_EQ(wide[23], std::string(20, ' ') + "  (P)ause" + kBar + "(S)kip");
  EXPECT_EQ(Noted(report, "exit"), "0");
}

}  // namespace
}  // namespace dutybell

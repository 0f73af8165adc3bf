// The built program in a pseudo-terminal, as a user sees it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_common.h"
#include "tests/scripted_platform.h"
#include "tests/vterm_harness.h"

namespace dutybell {
namespace {

const std::string kBar = "\xe2\x94\x82";  // 179
const std::string kRule40 = [] {
  std::string s;
  for (int i = 0; i < 40; ++i) s += "\xe2\x94\x80";  // 196
  return s;
}();

// Colour indices as the terminal sees them (ANSI order, bright ones from 8).
constexpr int kGrey = 7, kDarkGrey = 8, kYellow = 11, kLightCyan = 14, kWhite = 15;

class EndToEndTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> args, const std::vector<std::string>& env = kFixedDate) {
    args.insert(args.begin(), DUTYBELL_BINARY);
    term.Start(args, env, files.Path(""));
  }
  /// Row `row` of the grid, which stands centred in columns 21 to 60.
  std::string GridRow(int row) const {
    std::string row80 = term.Row(row);
    // Skip the 20 columns of blanks before the grid; the grid's own text is UTF-8.
    return row80.substr(20);
  }
  /// "Hit a key to continue." on row 24 of the grid: the wait after the run.
  bool AtFinalWait() const { return Trim(GridRow(24)) == "Hit a key to continue."; }
  /// Ends the run with ESC and answers the wait after it; gives the exit code.
  int QuitRun() {
    term.Type("\x1b");
    if (!term.WaitFor([&] { return AtFinalWait(); })) return -1;
    term.Type("k");
    return term.Finish();
  }
  Terminal term;
  TempDir files;
};

TEST_F(EndToEndTest, ARunFromTheSummaryToTheFinalReport) {
  files.Write("tasks.ini", "Alpha|127|1|2|y|y|y|First things first\r\nBeta|127|0|0|n|y|n\r\n");
  Start({"tasks.ini"});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue.")) << term.ScreenText();
  EXPECT_TRUE(term.altScreen);
  EXPECT_FALSE(term.cursorVisible);
  std::vector<std::string> summary;
  for (int r = 1; r <= 9; ++r) summary.push_back(Trim(GridRow(r)));
  EXPECT_EQ(summary, (std::vector<std::string>{
                         "There are currently 2 tasks loaded:", kRule40, "Alpha: 1min-2max.",
                         "Can pause, skip, defer, extend.", kRule40, "Beta: 0min-0max.",
                         "Can skip.", kRule40, "Hit a key to continue."}));
  EXPECT_EQ(term.Foreground(21, 1), kYellow);
  EXPECT_EQ(term.Foreground(21, 2), kWhite);
  EXPECT_EQ(term.Foreground(21, 3), kWhite);
  EXPECT_EQ(term.Foreground(21, 5), kLightCyan);
  EXPECT_EQ(term.Foreground(21, 6), kLightCyan);
  EXPECT_EQ(term.Background(21, 1), 0);

  term.Type("x");
  ASSERT_TRUE(term.WaitForText("00:00:59 remaining.")) << term.ScreenText();
  EXPECT_EQ(Trim(GridRow(1)), "          The current task is:");
  EXPECT_EQ(Trim(GridRow(3)), "                  Alpha");
  EXPECT_EQ(term.Foreground(38, 3), kWhite);
  EXPECT_EQ(Trim(GridRow(5)), "    ...which has 00:00:59 remaining.");
  EXPECT_EQ(Trim(GridRow(6)), " You have worked 00:00:01 on this task.");
  EXPECT_EQ(Trim(GridRow(7)), "  You can extend this for 1 more minute");
  EXPECT_EQ(Trim(GridRow(9)), "First things first");
  EXPECT_EQ(term.Foreground(21, 9), kDarkGrey);
  EXPECT_EQ(Trim(GridRow(14)), "Statistics:");
  EXPECT_EQ(term.Foreground(21, 14), kYellow);
  EXPECT_EQ(Trim(GridRow(15)), "Total time elapsed: 00:00:01");
  EXPECT_EQ(Trim(GridRow(20)), "Minimum tasktime remaining: 00:01:00");
  EXPECT_EQ(Trim(GridRow(21)), "Maximum tasktime remaining: 00:02:00");
  EXPECT_EQ(Trim(GridRow(23)), "Actions:");
  const std::string allFour = "  (P)ause" + kBar + "(S)kip" + kBar + "(D)efer" + kBar + "(E)xtend";
  EXPECT_EQ(Trim(GridRow(24)), allFour);
  EXPECT_EQ(term.Foreground(21, 24), kGrey);
  EXPECT_FALSE(term.Blinks(23, 24));
  EXPECT_NE(term.title.find("Alpha - 00:00:59 left"), std::string::npos) << term.title;

  term.Type("p");  // pause: the action bar blinks at once
  ASSERT_TRUE(term.WaitFor([&] { return GridRow(24).rfind("un(P)ause", 0) == 0; }));
  EXPECT_TRUE(term.Blinks(21, 24));
  term.Type("P");
  ASSERT_TRUE(term.WaitFor([&] { return !term.Blinks(23, 24); }));
  term.Type("e");  // the one extension: the panel says so at the next tick
  ASSERT_TRUE(term.WaitForText("This task cannot be extended further."));
  EXPECT_EQ(term.Foreground(25, 7), kLightCyan);
  term.Type("d");  // Beta, whose time is up at once
  ASSERT_TRUE(term.WaitFor([&] { return Trim(GridRow(24)) == "<SPACE> = Acknowledge"; }));
  ASSERT_TRUE(term.WaitForText("                  Beta"));
  EXPECT_EQ(Trim(GridRow(7)), "      This task cannot be extended.");
  term.Type(" ");  // acknowledged: back to Alpha, whose extension is used up
  ASSERT_TRUE(term.WaitFor(
      [&] { return Trim(GridRow(24)) == "  (P)ause" + kBar + "(S)kip" + kBar + "(D)efer"; }));
  term.Type("s");  // the last open task: the run ends
  ASSERT_TRUE(term.WaitFor([&] { return AtFinalWait(); }));
  term.Type("k");
  EXPECT_EQ(term.Finish(), 0);
  EXPECT_FALSE(term.altScreen);
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_EQ(Trim(term.Row(1)), "Tasks:");
  EXPECT_EQ(Trim(term.Row(4)), "Statistics:");
  EXPECT_EQ(Trim(term.Row(5)).rfind("Total time elapsed: 00:00:", 0), 0u);
  EXPECT_EQ(Trim(term.Row(8)), "All tasks were completed!");
}

TEST_F(EndToEndTest, CheckUsageAndAMissingFile) {
  files.Write("tasks.ini", "# plan\r\nToday|8|1|1|n|n|n\r\nMonday|2|1|1|n|n|n\r\n");
  Start({"/c"});
  EXPECT_EQ(term.Finish(), 0);
  EXPECT_EQ(term.ScreenText().substr(0, 81 * 4),
            std::string("# plan") + std::string(74, ' ') + "\n" + "---W--- Today" +
                std::string(67, ' ') + "\n" + "-M----- Monday" + std::string(66, ' ') + "\n" +
                "Monday|2|1|1|n|n|n" + std::string(62, ' ') + "\n");
  EXPECT_FALSE(term.altScreen);
}

TEST_F(EndToEndTest, UsageEndsWithCodeOne) {
  Start({"/?"});
  EXPECT_EQ(term.Finish(), 1);
  EXPECT_EQ(Trim(term.Row(1)), "Dutybell Usage:   DUTYBELL <switches> <task file> <switches>");
  EXPECT_EQ(Trim(term.Row(6)), "/c  Checks <task file> syntax");
}

// With the streams redirected, the texts go where a Unix user sends them, and only the grid
// and the dialogue stay on the terminal.
TEST_F(EndToEndTest, RedirectedStreamsTakeTheListingTheUsageAndTheErrors) {
  files.Write("tasks.ini", "# plan\r\nMonday|2|1|1|n|n|n\r\n");
  auto shell = [&](const std::string& line) {
    term.Start({"/bin/sh", "-c", line}, kFixedDate, files.Path(""));
    return term.Finish();
  };
  EXPECT_EQ(shell(std::string("exec ") + DUTYBELL_BINARY + " /c > list.txt"), 0);
  EXPECT_EQ(TempDir::Read(files.Path("list.txt")), "# plan\n-M----- Monday\nMonday|2|1|1|n|n|n\n");
  EXPECT_EQ(Trim(term.Row(1)), "");  // nothing on the terminal
  EXPECT_EQ(shell(std::string(DUTYBELL_BINARY) + " /? | head -1 > first.txt"), 0);
  EXPECT_EQ(TempDir::Read(files.Path("first.txt")),
            "Dutybell Usage:   DUTYBELL <switches> <task file> <switches>\n");
  EXPECT_EQ(shell(std::string("exec ") + DUTYBELL_BINARY + " none.ini 2> errors.txt"), 3);
  EXPECT_EQ(TempDir::Read(files.Path("errors.txt"))
                .rfind("Task configuration file (\"none.ini\") not found!\n", 0),
            0u);
}

// A UTF-8 file from a Unix editor and a DOS file from the old one show the same letters.
TEST_F(EndToEndTest, Utf8AndDosFilesBothReadRight) {
  struct Case {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"Caf\xc3\xa9 mit J\xc3\xbcrgen|127|1|1\r\n", "SMTWTFS Caf\xc3\xa9 mit J\xc3\xbcrgen"},
      {"Caf\x82 mit J\x81rgen|127|1|1\r\n", "SMTWTFS Caf\xc3\xa9 mit J\xc3\xbcrgen"},
      {"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac|127|1|1\n", "SMTWTFS Gr\xc3\xbc\xc3\x9f \xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    files.Write("tasks.ini", c.bytes);
    Terminal t;
    t.Start({DUTYBELL_BINARY, "/c"}, kFixedDate, files.Path(""));
    EXPECT_EQ(t.Finish(), 0);
    EXPECT_EQ(Trim(t.Row(1)), c.shown) << c.bytes;
  }
}

// Polish, an en dash, Japanese and an emoji in one name and one comment.
const std::string kWorldName = "\u015aroda \u2013 \u4f1a\u8b70 \U0001F514";  // 15 cells
const std::string kWorldComment =
    "\u017b\u00f3\u0142w \u2013 \u4f1a\u8b70\u306e\u8cc7\u6599\u3092\u6e96\u5099\u3059\u308b "
    "\U0001F514 \u015aroda \u4f1a\u8b70 l\u2019ordre";
const std::string kWorldFile = kWorldName + "|127|5|6|y|y|n|" + kWorldComment + "\n";

// On a UTF-8 terminal a name in any script shows as itself, a wide character in two cells: the
// name is centred by its width in cells, and the comment is wrapped at 38 cells, never
// through a wide character, though by characters the next word would fit.
TEST_F(EndToEndTest, NamesInAnyScriptShowAsThemselvesWideOnesInTwoCells) {
  files.Write("tasks.ini", kWorldFile);
  Start({});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue.")) << term.ScreenText();
  EXPECT_EQ(Trim(GridRow(3)), kWorldName + ": 5min-6max.");
  // Grid column c is the window's column 20 + c.
  EXPECT_EQ(term.Cell(29, 3), "\u4f1a");
  EXPECT_EQ(term.Width(29, 3), 2);
  EXPECT_EQ(term.Cell(30, 3), "");
  EXPECT_EQ(term.Cell(31, 3), "\u8b70");
  EXPECT_EQ(term.Cell(34, 3), "\U0001F514");
  EXPECT_EQ(term.Cell(36, 3), ":");
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("remaining.")) << term.ScreenText();
  // 15 cells from column 14: 20 - 15 / 2 blanks before it.
  EXPECT_EQ(Trim(GridRow(3)), std::string(13, ' ') + kWorldName);
  EXPECT_EQ(term.Cell(34, 3), "\u015a");
  EXPECT_EQ(term.Cell(42, 3), "\u4f1a");
  EXPECT_EQ(term.Cell(47, 3), "\U0001F514");
  EXPECT_EQ(term.Width(47, 3), 2);
  EXPECT_EQ(term.Foreground(47, 3), kWhite);
  EXPECT_EQ(Trim(GridRow(9)),
            "\u017b\u00f3\u0142w \u2013 \u4f1a\u8b70\u306e\u8cc7\u6599\u3092\u6e96\u5099\u3059"
            "\u308b \U0001F514 \u015aroda");
  EXPECT_EQ(Trim(GridRow(10)), "\u4f1a\u8b70 l\u2019ordre");
  EXPECT_EQ(term.Cell(28, 9), "\u4f1a");
  EXPECT_EQ(term.Cell(56, 9), "a");  // 36 cells on the row
  EXPECT_EQ(term.Foreground(28, 10), kDarkGrey);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(term.Row(row).substr(0, 20), std::string(20, ' ')) << row;  // the grid stays put
    EXPECT_NE(term.Width(60, row), 2) << row;                             // and in its columns
  }
  EXPECT_EQ(term.title.rfind(kWorldName + " - 00:04:5", 0), 0u) << term.title;
  EXPECT_EQ(QuitRun(), 0);
}

// In the C locale the same file is drawn in the same cells, with look-alikes.
TEST_F(EndToEndTest, NamesInAnyScriptAsLookAlikesWithoutUtf8) {
  files.Write("tasks.ini", kWorldFile);
  std::vector<std::string> env = kFixedDate;
  env.push_back("LANG=C");
  Start({}, env);
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  EXPECT_EQ(Trim(GridRow(3)), "Sroda - ? ?  ? : 5min-6max.");
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("remaining."));
  EXPECT_EQ(Trim(GridRow(3)), std::string(13, ' ') + "Sroda - ? ?  ?");
  EXPECT_EQ(Trim(GridRow(9)), "Zolw - ? ? ? ? ? ? ? ? ? ?  ?  Sroda");
  EXPECT_EQ(Trim(GridRow(10)), "? ?  l'ordre");
  EXPECT_EQ(term.output.find('\xe2'), std::string::npos);  // not one byte of UTF-8
  EXPECT_EQ(QuitRun(), 0);
}

// Typed letters of any script reach a UTF-8 file as typed; Backspace takes one character,
// however wide. A DOS file is never given a character it cannot hold: each is refused as it is
// typed, named, with a UTF-8 file suggested, and what the file had stays as it was.
TEST_F(EndToEndTest, TypedLettersOfAnyScriptAreKept) {
  const std::string typed = "\u017b\u00f3\u0142w \u4f1a\u8b70x\x7f \U0001F514\x7f\x7f";
  const std::string rest[] = {"8\r", "5\r", "n", "n", "n", "n"};
  for (const bool dos : {false, true}) {
    const std::string before = dos ? "Gr\x81n|8|5|5\r\n" : "";
    const std::string path = files.Write("tasks.ini", before);
    Terminal t;
    t.Start({DUTYBELL_BINARY, "/a"}, kFixedDate, files.Path(""));
    ASSERT_TRUE(t.WaitForText("What is the name of the new task?"));
    std::size_t at = 0;
    while (at < typed.size()) {  // one character at a time, as keys come
      std::size_t end = at + 1;
      while (end < typed.size() && (static_cast<uint8_t>(typed[end]) & 0xC0) == 0x80) ++end;
      t.Type(typed.substr(at, end - at));
      at = end;
    }
    t.Type("\r");
    ASSERT_TRUE(t.WaitForText("(enter numeric bitfield value)")) << t.ScreenText();
    if (!dos) {
      EXPECT_EQ(Trim(t.Row(2)), "[\u017b\u00f3\u0142w \u4f1a\u8b70" + std::string(29, ' ') + "]");
    } else {
      for (const char* refused : {"U+017B \"\u017b\"", "U+0142 \"\u0142\"", "U+4F1A \"\u4f1a\"",
                                  "U+8B70 \"\u8b70\"", "U+1F514 \"\U0001F514\""}) {
        EXPECT_NE(t.output.find(std::string("(") + refused +
                                " cannot be written to \"tasks.ini\", a DOS file in code page "
                                "437, which has no such character; a UTF-8 task file takes every "
                                "letter)"),
                  std::string::npos)
            << refused;
      }
    }
    for (const std::string& keys : rest) t.Type(keys);
    ASSERT_TRUE(t.WaitForText("<ENTER> for none:"));
    t.Type("\u2013 \u015aroda\r");
    if (!dos) {
      EXPECT_EQ(t.Finish(), 2) << t.ScreenText();
      EXPECT_EQ(
          TempDir::Read(path),
          "# ---W---\r\n\u017b\u00f3\u0142w \u4f1a\u8b70|8|5|5|n|n|n|\u2013 \u015aroda\r\n\r\n");
    } else {
      EXPECT_EQ(t.Finish(), 2) << t.ScreenText();
      EXPECT_EQ(TempDir::Read(path), before + "# ---W---\r\n\xa2w|8|5|5|n|n|n| roda\r\n\r\n");
    }
  }
}

// In a terminal whose locale is not UTF-8, glyphs are drawn as ASCII look-alikes.
TEST_F(EndToEndTest, WithoutUtf8TheGlyphsAreAsciiLookAlikes) {
  files.Write("tasks.ini", "Caf\x82|127|5|6|y|y|n\r\n");
  std::vector<std::string> env = kFixedDate;
  env.push_back("LANG=C");
  Start({}, env);
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  EXPECT_EQ(Trim(GridRow(2)), std::string(40, '-'));
  EXPECT_EQ(Trim(GridRow(3)), "Cafe: 5min-6max.");
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  EXPECT_EQ(Trim(GridRow(24)), "  (P)ause|(S)kip|(E)xtend");
  EXPECT_EQ(term.output.find('\xe2'), std::string::npos);  // not one byte of UTF-8
  EXPECT_EQ(QuitRun(), 0);
}

TEST_F(EndToEndTest, HelpAndVersionAsUnixProgramsGiveThem) {
  Start({"--help"});
  EXPECT_EQ(term.Finish(), 0);
  EXPECT_EQ(Trim(term.Row(1)), "Dutybell Usage:   DUTYBELL <switches> <task file> <switches>");
  Terminal shortHelp;
  shortHelp.Start({DUTYBELL_BINARY, "-h"}, kFixedDate, files.Path(""));
  EXPECT_EQ(shortHelp.Finish(), 0);
  EXPECT_EQ(Trim(shortHelp.Row(6)), "/c  Checks <task file> syntax");
  Terminal version;
  version.Start({DUTYBELL_BINARY, "--version"}, kFixedDate, files.Path(""));
  EXPECT_EQ(version.Finish(), 0);
  EXPECT_EQ(Trim(version.Row(1)), "dutybell " DUTYBELL_VERSION);
}

// --help goes on where the usage lines end, and stays whole on a terminal of 25 rows.
TEST_F(EndToEndTest, HelpNamesTheOtherSwitchesTheKeysTheVariablesAndTheExitCodes) {
  Start({"--help"});
  EXPECT_EQ(term.Finish(), 0);
  EXPECT_EQ(Trim(term.Row(1)), "Dutybell Usage:   DUTYBELL <switches> <task file> <switches>");
  EXPECT_EQ(Trim(term.Row(7)), "-h, --help  Prints this help    --version  Prints the version");
  EXPECT_EQ(Trim(term.Row(8)),
            "--week      Prints the time worked on each task in the last 7 days");
  EXPECT_EQ(Trim(term.Row(9)),
            "--days N, --from DATE [--to DATE]  Longer spans; --format=csv or json");
  EXPECT_EQ(Trim(term.Row(10)),
            "--status[=json]  The day being timed, for status bars   --resume  Goes on");
  EXPECT_EQ(Trim(term.Row(11)), "--check, --list = /c   --verbose = /v   --append = /a");
  EXPECT_EQ(Trim(term.Row(12)).rfind("Keys in a run: P pause or resume, S skip,", 0), 0u);
  EXPECT_EQ(Trim(term.Row(15)), "  DUTYBELL_SOUND     auto, bell or off: how the alarm sounds");
  EXPECT_EQ(Trim(term.Row(19)),
            "  DUTYBELL_JOURNAL   off, or the file that keeps each run's tasks");
  EXPECT_EQ(Trim(term.Row(20)), "  NO_COLOR           no colours; the layout and the blink stay");
  EXPECT_EQ(Trim(term.Row(21)).rfind("Exit codes: 0 a run or a check finished,", 0), 0u);
  EXPECT_EQ(Trim(term.Row(23)), "An example task file: " DUTYBELL_EXAMPLE_TASKS);
}

// A switch that means nothing, and every field the loader reads other than it is written, are
// named on standard error; the listing and the exit code are as they were.
TEST_F(EndToEndTest, TheCheckWarnsOfWhatItReadsOtherwise) {
  files.Write("tasks.ini", "# plan\r\nTypo|8|5x|5\r\nLate|16 |1|1\r\nGood|8|1|1\r\n");
  term.Start({"/bin/sh", "-c", std::string("exec ") + DUTYBELL_BINARY + " /c /x /tmp > list.txt"},
             kFixedDate, files.Path(""));
  EXPECT_EQ(term.Finish(), 0);
  EXPECT_EQ(Trim(term.Row(1)), "dutybell: unknown switch /x ignored");
  EXPECT_EQ(Trim(term.Row(2)),
            "dutybell: unknown switch /tmp ignored; as a file name, write it /./tmp");
  EXPECT_EQ(Trim(term.Row(3)), "tasks.ini:2: warning: minimum \"5x\" is not a number; read as 0");
  EXPECT_EQ(Trim(term.Row(4)), "tasks.ini:3: warning: days \"16 \" is not a number; read as 0");
  EXPECT_EQ(Trim(term.Row(5)), "");
  const std::string list = TempDir::Read(files.Path("list.txt"));
  EXPECT_NE(list.find("---W--- Typo"), std::string::npos);
  EXPECT_NE(list.find("Late|16 |1|1"), std::string::npos);  // never due: listed as before
  EXPECT_EQ(list.find("warning"), std::string::npos);
}

// As a user who may read the file but not write it, as with the installed example: a run and a
// check work, an append says why it cannot, and an unreadable file says so.
TEST_F(EndToEndTest, AReadOnlyFileAsAnUnprivilegedUser) {
  const bool root = geteuid() == 0;
  if (root && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed as root";
  chmod(files.Path("").c_str(), 0755);
  chmod(files.Write("ro.ini", "Only|127|5|5|n|n|n\r\n").c_str(), 0444);
  chmod(files.Write("locked.ini", "Only|127|5|5|n|n|n\r\n").c_str(), 0);
  auto asUser = [&](std::vector<std::string> args) {
    args.insert(args.begin(), DUTYBELL_BINARY);
    if (root) {
      args.insert(args.begin(),
                  {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    Terminal t;
    t.Start(args, {"DUTYBELL_SOUND=off"}, files.Path(""));
    const int code = t.Finish();
    return std::make_pair(code, Trim(t.Row(1)));
  };
  EXPECT_EQ(asUser({"/c", "ro.ini"}), std::make_pair(0, std::string("SMTWTFS Only")));
  EXPECT_EQ(asUser({"/a", "ro.ini"}),
            std::make_pair(3, std::string("Task configuration file (\"ro.ini\") cannot be "
                                          "written: Permission denied")));
  EXPECT_EQ(asUser({"/c", "locked.ini"}),
            std::make_pair(3, std::string("Task configuration file (\"locked.ini\") cannot be "
                                          "read: Permission denied")));
}

// A stock terminal opens at 80 x 24: the summary and the timer show in full.
TEST(SmallTerminalTest, TwentyFourRowsShowTheSummaryAndTheTimer) {
  TempDir files;
  files.Write("tasks.ini", "Only|127|5|5|y|n|n\r\n");
  Terminal term(80, 24);
  term.Start({DUTYBELL_BINARY}, kFixedDate, files.Path(""));
  ASSERT_TRUE(term.WaitForText("Hit a key to continue.")) << term.ScreenText();
  EXPECT_EQ(term.ScreenText().find("enlarge"), std::string::npos);
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  term.Type("p");
  ASSERT_TRUE(term.WaitForText("un(P)ause"));
  EXPECT_NE(term.Row(1).find("The current task is:"), std::string::npos) << term.ScreenText();
  EXPECT_NE(term.Row(24).find("un(P)ause"), std::string::npos) << term.ScreenText();
  term.Type("\x1b");
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("k");
  EXPECT_EQ(term.Finish(), 0);
}

// Keys typed on the terminal while the keys come from elsewhere do not echo into the grid.
TEST_F(EndToEndTest, WithInputFromElsewhereTheTerminalIsStillSilent) {
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  term.Start({DUTYBELL_BINARY}, kFixedDate, files.Path(""), "/dev/null");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  EXPECT_FALSE(term.Cooked());
  term.Type("zzz");
  // The terminal has taken the keys (an echo would be on its way out by then), and the program
  // has drawn a frame since, which comes out after any echo.
  ASSERT_TRUE(term.WaitFor([&] { return term.UnreadInput() == 3; }));
  const std::string elapsed = GridRow(15);
  ASSERT_TRUE(term.WaitFor([&] { return GridRow(15) != elapsed; }));
  EXPECT_EQ(term.ScreenText().find("zzz"), std::string::npos);
  term.Signal(SIGTERM);
  term.Finish();
  EXPECT_TRUE(term.Cooked());
}

TEST_F(EndToEndTest, AMissingFileEndsWithCodeThreeOnTheNormalScreen) {
  Start({"none.ini"});
  EXPECT_EQ(term.Finish(), 3);
  EXPECT_FALSE(term.altScreen);
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_NE(term.ScreenText().find("Task configuration file (\"none.ini\") not found!"),
            std::string::npos)
      << term.ScreenText();
  // The build's program has no example installed beside it: none is named.
  EXPECT_EQ(Trim(term.Row(2)),
            "To start one, create an empty file, then add tasks with: dutybell /a none.ini")
      << term.ScreenText();
}

TEST_F(EndToEndTest, TheAppendDialogueTypedKeyByKey) {
  const std::string path = files.Write("tasks.ini", "Old|1|1|1|n|n|n");  // no line end
  Start({"/a"});
  ASSERT_TRUE(term.WaitForText("What is the name of the new task?"));
  for (char c : std::string("Practice\r")) term.Type(std::string(1, c));
  ASSERT_TRUE(term.WaitForText("(enter numeric bitfield value)"));
  term.Type("6");
  term.Type("3\x7f");  // Backspace
  term.Type("2\r");
  ASSERT_TRUE(term.WaitForText("minutes to spend on this task?"));
  term.Type("30\r");
  ASSERT_TRUE(term.WaitForText("Pausable? (Y/N)"));
  term.Type("y");
  ASSERT_TRUE(term.WaitForText("Skippable? (Y/N)"));
  term.Type("n");
  ASSERT_TRUE(term.WaitForText("Deferrable? (Y/N)"));
  term.Type("\x1b[A");  // an arrow key answers no
  ASSERT_TRUE(term.WaitForText("Extendable? (Y/N)"));
  term.Type("Y");
  ASSERT_TRUE(term.WaitForText("extended to?"));
  term.Type("45\r");
  ASSERT_TRUE(term.WaitForText("<ENTER> for none:"));
  term.Type("Scales first\r");
  EXPECT_EQ(term.Finish(), 2);
  EXPECT_TRUE(term.WaitForText("Done."));
  // The last line had no line end: it is ended before the new lines.
  EXPECT_EQ(TempDir::Read(path),
            "Old|1|1|1|n|n|n\r\n# -MTWTF-\r\nPractice|62|30|45|y|n|n|Scales first\r\n\r\n");
}

// A file whose mark stands before its end is refused before the first question, as an
// unwritable one is.
TEST_F(EndToEndTest, AnEarlyMarkIsRefusedBeforeTheFirstQuestion) {
  const std::string before = "A|8|1|1\r\n\x1a" + std::string(200, 'b') + "\r\n";
  const std::string path = files.Write("tasks.ini", before);
  Start({"/a"});
  EXPECT_EQ(term.Finish(), 3);
  EXPECT_EQ(Trim(term.Row(1)),
            "The task could not be added to \"tasks.ini\": it holds an end-of-file mark (code 2");
  EXPECT_EQ(Trim(term.Row(2)), "6) before its end, so the task would not be read");
  EXPECT_EQ(term.ScreenText().find("What is the name"), std::string::npos);
  EXPECT_EQ(TempDir::Read(path), before);
}

/// Holds the task file's lock as another appending program would, until let go.
class LockHolder {
 public:
  // Not inherited by the program: its copy would hold the lock for ever.
  explicit LockHolder(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    flock(fd_, LOCK_EX);
  }
  ~LockHolder() { LetGo(); }
  void LetGo() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Ctrl-C, or a signal that asks the program to end, while the append waits for the lock: the
// wait ends at once with nothing written, even when the other program lets go afterwards.
TEST_F(EndToEndTest, AnInterruptedLockWaitWritesNothing) {
  struct Case {
    const char* keys;
    int signal;
  } cases[] = {{"\x03", 0}, {"", SIGINT}, {"", SIGTERM}, {"", SIGHUP}};
  for (const Case& c : cases) {
    const std::string before = "Keep|1|1|1|n|n|n\r\n";
    const std::string path = files.Write("tasks.ini", before);
    LockHolder other(path);
    Terminal t;
    t.Start({DUTYBELL_BINARY, "/a"}, kFixedDate, files.Path(""));
    ASSERT_TRUE(t.WaitForText("What is the name of the new task?"));
    t.Type("Q\r8\r5\rnnnn\r");
    ASSERT_TRUE(t.WaitForText("waiting for it..."));
    if (c.signal != 0) {
      t.Signal(c.signal);
    } else {
      t.Type(c.keys);
    }
    EXPECT_EQ(t.Finish(2000), 3) << c.signal;
    other.LetGo();
    EXPECT_NE(t.ScreenText().find("Task entry abandoned; nothing was added to \"tasks.ini\"."),
              std::string::npos)
        << c.signal;
    EXPECT_EQ(t.ScreenText().find("Done."), std::string::npos);
    EXPECT_EQ(TempDir::Read(path), before) << c.signal;
  }
}

// The wait's 30 seconds are the clock's, however many signals cut its pauses short: under a
// storm of window changes it still holds on after 8 seconds and gets the lock.
TEST_F(EndToEndTest, ASignalStormDoesNotShortenTheLockWait) {
  const std::string path = files.Write("tasks.ini", "");
  LockHolder other(path);
  Start({"/a"});
  ASSERT_TRUE(term.WaitForText("What is the name of the new task?"));
  term.Type("Q\r8\r5\rnnnn\r");
  ASSERT_TRUE(term.WaitForText("waiting for it..."));
  timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  do {
    term.Signal(SIGWINCH);
    term.Pump(5);
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 < 8000);
  other.LetGo();
  EXPECT_EQ(term.Finish(), 2) << term.ScreenText();
  EXPECT_EQ(TempDir::Read(path), "# ---W---\r\nQ|8|5|5|n|n|n|\r\n\r\n");
}

// Faults of the old program, mended: what a long comment, a long word, wide characters or an
// extension line of four digits left in rows 8 to 13 stayed under the next task's shorter
// comment, and the final screen counted the task a key had just finished.
TEST_F(EndToEndTest, TheNextCommentAndTheFinalScreenShowWhatIsLeft) {
  files.Write("tasks.ini",
              "First|127|5|1104|n|y|n|Notes, documentation or the weekly review "
              "of the whole week, with a " +
                  std::string(45, 'x') +
                  " word and \xe4\xbc\x9a\xe4\xbc\x9a\xe4\xbc\x9a"
                  "\xe4\xbc\x9a\xe4\xbc\x9a\xe4\xbc\x9a at the end of its rows"
                  "\r\nSecond|127|4|6|n|y|n|Short\r\n");
  Start({});
  auto cells = [&](int row) { return GridRow(row).substr(0, 40); };  // the grid's 40
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  ASSERT_EQ(cells(7), "You can extend this for 1099 more minute");
  ASSERT_EQ(Trim(GridRow(8)), "s");
  ASSERT_EQ(cells(9), "Notes, documentation or the weekly      ");
  ASSERT_EQ(GridRow(11).substr(38, 2), "xx");
  term.Type("s");
  ASSERT_TRUE(term.WaitFor([&] { return Trim(GridRow(3)) == "                 Second"; }));
  // Every column of the rows, cell by cell.
  const std::string blank(40, ' ');
  EXPECT_EQ(cells(7), " You can extend this for 2 more minutes ");
  EXPECT_EQ(cells(8), blank);
  EXPECT_EQ(cells(9), "Short" + std::string(35, ' '));
  for (int row = 10; row <= 13; ++row) EXPECT_EQ(cells(row), blank) << row;
  for (int row = 8; row <= 13; ++row) {
    for (int column = 21; column <= 60; ++column) {
      EXPECT_EQ(term.Width(column, row), 1) << column << ", " << row;
    }
  }
  EXPECT_EQ(Trim(GridRow(20)), "Minimum tasktime remaining: 00:04:00");
  term.Type("s");
  ASSERT_TRUE(term.WaitFor([&] { return AtFinalWait(); }));
  EXPECT_EQ(Trim(GridRow(20)), "Minimum tasktime remaining: 00:00:00");
  EXPECT_EQ(Trim(GridRow(21)), "Maximum tasktime remaining: 00:00:00");
  term.Type("k");
  EXPECT_EQ(term.Finish(), 0);
}

// In a window with room for just what the timer holds, the time left blinking away for half a
// second leaves its row where it is: the rows below do not move up and down with the blink.
TEST(ShortWindowTest, TheBlinkingTimeLeftKeepsItsRow) {
  TempDir files;
  files.Write("tasks.ini", "Due|127|0|0|n|n|n\r\n");
  Terminal term(40, 14);  // rows 1, 3, 5 to 7, 14 to 17, 19 to 21, 23 and 24
  term.Start({DUTYBELL_BINARY}, kFixedDate, files.Path(""));
  ASSERT_TRUE(term.WaitForText("Hit a key to continue.")) << term.ScreenText();
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("<SPACE> = Acknowledge")) << term.ScreenText();
  for (int half = 0; half < 4; ++half) {
    const bool blank = half % 2 == 1;
    ASSERT_TRUE(term.WaitFor([&] { return blank == (Trim(term.Row(3)) == ""); }, 1500))
        << half << "\n"
        << term.ScreenText();
    EXPECT_EQ(Trim(term.Row(2)), "                   Due") << half;
    EXPECT_EQ(Trim(term.Row(4)).rfind(" You have worked 00:00:", 0), 0u) << term.ScreenText();
    EXPECT_EQ(Trim(term.Row(6)), "Statistics:") << half;
    EXPECT_EQ(Trim(term.Row(14)), "<SPACE> = Acknowledge") << half;
  }
  term.Type(" ");
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("k");
  EXPECT_EQ(term.Finish(), 0);
}

TEST_F(EndToEndTest, CtrlCInTheRunGivesTheFinalReport) {
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  Start({});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  term.Type("\x03");
  ASSERT_TRUE(term.WaitFor([&] { return AtFinalWait(); }));
  term.Type("\x03");  // at the final wait, Ctrl-C is the key
  EXPECT_EQ(term.Finish(), 0);
  EXPECT_EQ(Trim(term.Row(7)), "Not all tasks were completed!");
}

TEST_F(EndToEndTest, SigtermGivesTheTerminalBack) {
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  Start({});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  term.Signal(SIGTERM);
  EXPECT_EQ(term.Finish(), 128 + SIGTERM);
  EXPECT_FALSE(term.altScreen);
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_NE(term.output.rfind("\x1b[0m"), std::string::npos);
}

TEST_F(EndToEndTest, ASmallWindowAsksForRoomWhileTheTimerCounts) {
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  Start({});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  term.Resize(30, 10);
  // What the timer holds: rows 1, 3, 5 to 7, 14 to 17, 19 to 21 and 23.
  ASSERT_TRUE(term.WaitFor([&] { return Trim(term.Row(1)) == "Enlarge to 40 x 13."; }))
      << term.ScreenText();
  for (int row = 2; row <= 10; ++row) EXPECT_EQ(Trim(term.Row(row)), "") << row;
  term.Resize(40, 13);  // room for them: the grid at the top-left, its blank rows left out
  ASSERT_TRUE(term.WaitFor([&] { return Trim(term.Row(6)) == "Statistics:"; }))
      << term.ScreenText();
  EXPECT_EQ(Trim(term.Row(1)), "          The current task is:");
  EXPECT_EQ(Trim(term.Row(2)), "                  Only");
  EXPECT_EQ(Trim(term.Row(5)), "      This task cannot be extended.");
  EXPECT_EQ(Trim(term.Row(10)), "Approximations:");
  EXPECT_EQ(Trim(term.Row(11)), "Minimum tasktime remaining: 00:05:00");
  EXPECT_EQ(Trim(term.Row(13)), "Actions:");
  term.Resize(100, 30);
  // Centred anew with the day's plan beside it (23 columns after a gap of 2): the grid starts
  // at column 18, row 3.
  ASSERT_TRUE(term.WaitFor([&] { return term.Row(16).substr(17, 11) == "Statistics:"; }))
      << term.ScreenText();
  term.Type("\x1b");
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("k");
  EXPECT_EQ(term.Finish(), 0);
}

TEST_F(EndToEndTest, CtrlCAtTheSummaryEndsTheProgramWithCode130) {
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  Start({});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("\x03");
  EXPECT_EQ(term.Finish(), 130);
  EXPECT_FALSE(term.altScreen);
  EXPECT_TRUE(term.cursorVisible);
}

// The states of the progress sequences in the order they were sent.
std::vector<std::string> ProgressSent(const std::string& output) {
  std::vector<std::string> sent;
  const std::string start = "\x1b]9;4;";
  for (std::size_t at = output.find(start); at != std::string::npos;
       at = output.find(start, at + 1)) {
    const std::size_t end = output.find("\x1b\\", at);
    if (end == std::string::npos) break;
    sent.push_back(output.substr(at + start.size(), end - at - start.size()));
  }
  return sent;
}

TEST_F(EndToEndTest, CtrlZSuspendsAndTheScreenComesBackOnResume) {
  // Long enough that the progress's percent stays the same throughout.
  files.Write("tasks.ini", "Only|127|500|500|n|n|n\r\n");
  std::vector<std::string> env = kFixedDate;
  env.push_back("DUTYBELL_PROGRESS=on");
  term.StartAsJob({DUTYBELL_BINARY}, env, files.Path(""));
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  term.Type("\x1a");
  // Stopped, with the user's own screen and cursor back.
  ASSERT_TRUE(term.WaitFor(
      [&] { return term.ProcessState() == 'T' && !term.altScreen && term.cursorVisible; }));
  const std::size_t stopped = term.output.size();
  EXPECT_EQ(ProgressSent(term.output).back(), "0;0");  // the stop cleared the tab's progress
  term.Signal(SIGCONT);
  ASSERT_TRUE(term.WaitFor([&] { return term.altScreen && !term.cursorVisible; }));
  ASSERT_TRUE(term.WaitForText("Statistics:"));  // repainted in full
  EXPECT_EQ(Trim(GridRow(1)), "          The current task is:");
  ASSERT_TRUE(term.WaitFor([&] {  // and the tab shows it again
    const auto sent = ProgressSent(term.output.substr(stopped));
    return !sent.empty() && sent.back().rfind("1;", 0) == 0;
  }));
  EXPECT_EQ(QuitRun(), 0);
}

// A FIFO nobody writes to: the program waits for it, and Ctrl-C still ends the wait.
TEST_F(EndToEndTest, CtrlCEndsTheWaitForAFifoWithNoWriter) {
  const std::string fifo = files.Path("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Start({"fifo.ini"});
  ASSERT_TRUE(term.WaitFor([&] { return term.IdleInPoll(); })) << term.Wchan();
  EXPECT_EQ(term.ProcessState(), 'S');  // asleep, not spinning
  term.Type("\x03");
  EXPECT_EQ(term.Finish(), 130);
  EXPECT_FALSE(term.altScreen);
  EXPECT_TRUE(term.Cooked());
}

// A task file that is slow to come shows how far loading has gone; the number starts again
// from 0 after line 255, with nothing of the longer one left.
TEST_F(EndToEndTest, TheLoadingProgressShowsWhileAFileIsSlowToCome) {
  const std::string fifo = files.Path("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // at once; its end held back
  ASSERT_GE(writer, 0);
  Start({"fifo.ini"});
  std::string lines;
  for (int i = 1; i <= 300; ++i) lines += "# line " + std::to_string(i) + "\r\n";
  ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ASSERT_TRUE(term.WaitFor([&] { return Trim(GridRow(1)) == "Processing line #44"; }))
      << term.ScreenText();
  EXPECT_EQ(GridRow(1).substr(0, 40), "Processing line #44" + std::string(21, ' '));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(Trim(GridRow(row)), "") << row;
  const std::string last = "Only|127|5|5|n|n|n\r\n";
  ASSERT_EQ(write(writer, last.data(), last.size()), static_cast<ssize_t>(last.size()));
  close(writer);
  ASSERT_TRUE(term.WaitForText("Hit a key to continue.")) << term.ScreenText();
  EXPECT_EQ(Trim(GridRow(1)), "There are currently 1 tasks loaded:");
  term.Type("\x03");
  EXPECT_EQ(term.Finish(), 130);
}

// The final report cuts a name of wide characters to the 38 cells the grid shows of it: no row
// runs past the window's 80 columns, so none wraps.
TEST_F(EndToEndTest, TheFinalReportFitsAWideName) {
  std::string name;
  for (int i = 0; i < 36; ++i) name += "\u4f1a";  // 72 cells
  files.Write("tasks.ini", name + "|127|5|5|n|n|n\r\n");
  Start({});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  EXPECT_EQ(QuitRun(), 0);
  EXPECT_EQ(Trim(term.Row(1)), "Tasks:") << term.ScreenText();
  const std::string shown = name.substr(0, 19 * 3);  // 19 of them: 38 cells
  EXPECT_EQ(term.Row(2).substr(0, shown.size() + 9), shown + "  00:00:0") << term.ScreenText();
  EXPECT_EQ(term.Width(37, 2), 2);
  EXPECT_EQ(term.Cell(39, 2), " ");
  EXPECT_EQ(Trim(term.Row(2)).substr(shown.size()).rfind("  00:00:0", 0), 0u);
  EXPECT_EQ(Trim(term.Row(3)), std::string(40, ' ') + "open when the run ended");
  EXPECT_EQ(Trim(term.Row(4)), "Statistics:");
  EXPECT_EQ(Trim(term.Row(8)), "Not all tasks were completed!");
}

// Seven tasks with long lines and no rules: the heading stays on the top row.
TEST_F(EndToEndTest, TheTaskListKeepsItsHeadingInView) {
  std::string tasks;
  for (int i = 0; i < 7; ++i) {
    tasks += std::string(i == 3 ? 38 : 4, static_cast<char>('A' + i)) + "|127|5|65535|y|y|y\r\n";
  }
  files.Write("tasks.ini", tasks);
  Start({});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue.")) << term.ScreenText();
  EXPECT_EQ(Trim(GridRow(1)), "There are currently 7 tasks loaded:") << term.ScreenText();
  EXPECT_EQ(Trim(GridRow(2)), "AAAA: 5min-65535max.");
  EXPECT_EQ(Trim(GridRow(3)), "Can pause, skip, defer, extend.");
  EXPECT_EQ(GridRow(8).substr(0, 40), std::string(38, 'D') + ": ");
  EXPECT_EQ(Trim(GridRow(9)), "5min-65535max.");
  EXPECT_EQ(Trim(GridRow(10)), "Can pause, skip, defer, extend.");
  EXPECT_EQ(Trim(GridRow(15)), "GGGG: 5min-65535max.");
  EXPECT_EQ(Trim(GridRow(17)), kRule40);
  EXPECT_EQ(Trim(GridRow(18)), "Hit a key to continue.");
  term.Type("\x03");
  EXPECT_EQ(term.Finish(), 130);
}

// Where no shell with job control could continue it (the program leads its own session), a
// stop would be for good: Ctrl-Z does nothing and the run goes on.
TEST_F(EndToEndTest, CtrlZWithoutJobControlLeavesTheRunGoing) {
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  Start({});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  const long reads = term.ReadCalls();
  term.Type("\x1a");
  // The key taken, and the program back in its wait.
  ASSERT_TRUE(term.WaitFor(
      [&] { return term.ReadCalls() > reads && term.UnreadInput() == 0 && term.IdleInPoll(); }));
  EXPECT_NE(term.ProcessState(), 'T');
  EXPECT_TRUE(term.altScreen);
  EXPECT_EQ(QuitRun(), 0);
}

TEST_F(EndToEndTest, NoColorKeepsTheLayoutAndTheBlink) {
  files.Write("tasks.ini", "Only|127|5|5|y|n|n\r\n");
  std::vector<std::string> env = kFixedDate;
  env.push_back("NO_COLOR=1");
  Start({}, env);
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  EXPECT_EQ(term.Foreground(21, 1), -1);
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  EXPECT_EQ(term.Foreground(21, 14), -1);
  EXPECT_EQ(Trim(GridRow(14)), "Statistics:");
  term.Type("p");
  ASSERT_TRUE(term.WaitFor([&] { return term.Blinks(21, 24); }));
  EXPECT_EQ(QuitRun(), 0);
}

TEST_F(EndToEndTest, TheTitleFollowsTheTaskAndIsPutBackAtExit) {
  files.Write("tasks.ini", "Mail \x1b]0;evil\x07|127|5|5|n|n|n\r\n");
  Start({});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(
      term.WaitFor([&] { return term.title.find("left - Dutybell") != std::string::npos; }));
  // The file's escape byte is shown as its glyph, never sent as a control.
  EXPECT_EQ(term.title.rfind("Mail \xe2\x86\x90]0;evil\xe2\x80\xa2 - 00:04:5", 0), 0u)
      << term.title;
  EXPECT_EQ(QuitRun(), 0);
  // The title stack: pushed on entering the timer screen, popped on leaving it.
  EXPECT_NE(term.output.find("\x1b[22;0t"), std::string::npos);
  EXPECT_GT(term.output.rfind("\x1b[23;0t"), term.output.rfind("\x1b]0;"));
}

// A backspace in a name never acts on the terminal: the check's echo, the grid and the final
// report show its glyph, as they show an escape's.
TEST_F(EndToEndTest, AControlInANameShowsAsItsGlyph) {
  files.Write("tasks.ini", "Ab\bc|127|5|5|n|n|n\r\n");
  const std::string shown =
      "Ab\xe2\x97\x98"
      "c";
  Start({"/c"});
  EXPECT_EQ(term.Finish(), 0);
  EXPECT_EQ(Trim(term.Row(1)), "SMTWTFS " + shown);
  Terminal run;
  run.Start({DUTYBELL_BINARY}, kFixedDate, files.Path(""));
  ASSERT_TRUE(run.WaitForText("Hit a key to continue."));
  run.Type("x");
  ASSERT_TRUE(run.WaitForText("Statistics:"));
  EXPECT_NE(run.ScreenText().find(shown), std::string::npos) << run.ScreenText();
  run.Type("\x1b");
  ASSERT_TRUE(
      run.WaitFor([&] { return Trim(run.Row(24)).find("Hit a key") != std::string::npos; }));
  run.Type("k");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(Trim(run.Row(1)), "Tasks:");
  EXPECT_EQ(Trim(run.Row(2)).rfind(shown + " ", 0), 0u) << run.ScreenText();
}

TEST_F(EndToEndTest, InputAtItsEndDoesNotSpin) {
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  term.Start({DUTYBELL_BINARY}, kFixedDate, files.Path(""), "/dev/null");
  ASSERT_TRUE(term.WaitForText("Statistics:"));  // the key wait ended with the input
  // From the first tick, which drew the panel, to the next: a whole second of the loop.
  auto shownElapsed = [&] { return ElapsedShown(GridRow(15)); };
  const int first = shownElapsed();
  long before = term.CpuMs();
  ASSERT_TRUE(term.WaitFor([&] { return shownElapsed() > first; }));
  EXPECT_TRUE(term.WaitForText("Total time elapsed: 00:00:0"));
  EXPECT_LT(term.CpuMs() - before, 300);  // a spinning loop would use the whole second
  term.Signal(SIGHUP);
  EXPECT_EQ(term.Finish(), 128 + SIGHUP);
  EXPECT_FALSE(term.altScreen);
}

// Every signal at every stage gives the terminal back: screen, cursor, line discipline.
enum class Stage { kSummary, kTimer, kFinalWait };
struct SignalCase {
  int sig;
  Stage stage;
};

class SignalTest : public EndToEndTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, TheTerminalIsRestored) {
  const auto [sig, stage] = GetParam();
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n");
  std::vector<std::string> env = kFixedDate;
  env[2] += ":handle_segv=0:handle_abort=0";  // the program's own handlers, as in a release build
  Start({}, env);
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  EXPECT_FALSE(term.Cooked());
  if (stage != Stage::kSummary) {
    term.Type("x");
    ASSERT_TRUE(term.WaitForText("Statistics:"));
  }
  if (stage == Stage::kFinalWait) {
    term.Type("\x1b");
    ASSERT_TRUE(term.WaitFor([&] { return AtFinalWait(); }));
  }
  term.Signal(sig);
  int expected = 128 + sig;
  if (sig == SIGINT) {
    // Ctrl-C's signal means what the key means: the end before the run, the end of the run
    // during it, and a key at the final wait.
    expected = stage == Stage::kSummary ? 130 : 0;
    if (stage == Stage::kTimer) {
      ASSERT_TRUE(term.WaitFor([&] { return AtFinalWait(); }));
      term.Type("k");
    }
  }
  EXPECT_EQ(term.Finish(), expected);
  EXPECT_FALSE(term.altScreen);
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_TRUE(term.Cooked());
  EXPECT_NE(term.output.rfind("\x1b[0m"), std::string::npos);
}

// The signals whose default ends a program, each with its name.
struct NamedSignal {
  int sig;
  const char* name;
};
const NamedSignal kSignalNames[] = {
    {SIGTERM, "TERM"},     {SIGHUP, "HUP"},   {SIGINT, "INT"},   {SIGSEGV, "SEGV"},
    {SIGABRT, "ABRT"},     {SIGUSR1, "USR1"}, {SIGUSR2, "USR2"}, {SIGALRM, "ALRM"},
    {SIGVTALRM, "VTALRM"}, {SIGPROF, "PROF"}, {SIGXCPU, "XCPU"}, {SIGIO, "IO"},
    {SIGPWR, "PWR"},       {SIGTRAP, "TRAP"}, {SIGSYS, "SYS"},   {SIGSTKFLT, "STKFLT"},
};

std::vector<SignalCase> AllSignalCases() {
  std::vector<SignalCase> cases;
  std::vector<int> signals;
  for (const NamedSignal& named : kSignalNames) signals.push_back(named.sig);
  signals.push_back(SIGRTMIN);
  signals.push_back(SIGRTMAX);
  for (int sig : signals) {
    for (Stage stage : {Stage::kSummary, Stage::kTimer, Stage::kFinalWait}) {
      cases.push_back({sig, stage});
    }
  }
  return cases;
}

std::string SignalCaseName(const ::testing::TestParamInfo<SignalCase>& info) {
  static const char* const kStages[] = {"Summary", "Timer", "FinalWait"};
  const int sig = info.param.sig;
  std::string name = sig == SIGRTMIN ? "RTMIN" : "RTMAX";
  for (const NamedSignal& named : kSignalNames) {
    if (named.sig == sig) name = named.name;
  }
  return name + kStages[static_cast<int>(info.param.stage)];
}

INSTANTIATE_TEST_SUITE_P(EverySignalAndStage, SignalTest, ::testing::ValuesIn(AllSignalCases()),
                         SignalCaseName);

// The append dialogue with its answers piped in and no terminal, killed after `delayUs`
// (never, when negative); gives the exit status.
int AppendPiped(const std::string& dir, const std::string& answers, long delayUs) {
  int in[2];
  if (pipe(in) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: the text goes to standard output
    dup2(in[0], STDIN_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(in[1]);
    if (chdir(dir.c_str()) != 0) _exit(120);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(DUTYBELL_BINARY, DUTYBELL_BINARY, "/a", "tasks.ini", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  ssize_t ignored = write(in[1], answers.data(), answers.size());
  (void)ignored;
  close(in[1]);
  if (delayUs >= 0) {
    usleep(static_cast<useconds_t>(delayUs));
    kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// The program with no terminal at all, its standard streams as given (-1: closed, a path, or
/// "" for /dev/null), ended after 10 s at the latest; gives the exit status (-1 on a time-out)
/// and what it wrote to standard error.
struct Outcome {
  int status;
  std::string errors;
};
Outcome RunWithoutTerminal(const std::string& dir, const std::vector<std::string>& args,
                           const std::string& in, const std::string& out) {
  TempDir scratch;
  const std::string errorsPath = scratch.Path("stderr");
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    auto place = [](int fd, const std::string& path, int flags) {
      if (path == "-") {
        close(fd);
        return;
      }
      int opened = open(path.empty() ? "/dev/null" : path.c_str(), flags, 0600);
      dup2(opened, fd);
      close(opened);
    };
    place(STDIN_FILENO, in, O_RDONLY);
    place(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
    place(STDERR_FILENO, errorsPath, O_WRONLY | O_CREAT | O_TRUNC);
    if (chdir(dir.c_str()) != 0) _exit(120);
    std::vector<std::string> all = {DUTYBELL_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    ExecInChild(all, {"ASAN_OPTIONS=detect_leaks=0"});
  }
  int status = WaitForChild(pid, 10000);
  if (status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return {-1, TempDir::Read(errorsPath)};
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
          TempDir::Read(errorsPath)};
}

// The days answered by name, from a script: what names no days is asked again.
TEST(NoTerminalTest, TheDialogueTakesTheDaysByName) {
  TempDir dir;
  const std::string path = dir.Write("tasks.ini", "");
  const std::string answers = dir.Write("answers", "Walk\rfortnight\rweekend\r20\rnnnn\r\r");
  EXPECT_EQ(RunWithoutTerminal(dir.Path(""), {"/a", "tasks.ini"}, answers, "").status, 2);
  EXPECT_EQ(TempDir::Read(path), "# S-----S\r\nWalk|65|20|20|n|n|n|\r\n\r\n");
}

// Closed standard streams and a full disk: nothing waits for ever, and what was not written is
// not reported as done.
TEST(NoTerminalTest, ClosedStreamsAndAFullDiskEndWithAClearCode) {
  TempDir dir;
  dir.Write("tasks.ini", "Task|0|5|5|n|n|n\r\n");
  // Standard input closed: the dialogue ends at once, abandoned, instead of reading its own
  // wake-up pipe as the keyboard.
  EXPECT_EQ(RunWithoutTerminal(dir.Path(""), {"/a", "tasks.ini"}, "-", "").status, 3);
  EXPECT_EQ(TempDir::Read(dir.Path("tasks.ini")), "Task|0|5|5|n|n|n\r\n");
  // A check or the usage whose text reaches no one fails, and says why.
  for (const auto& args : {std::vector<std::string>{"/c"}, std::vector<std::string>{"/?"}}) {
    Outcome full = RunWithoutTerminal(dir.Path(""), args, "", "/dev/full");
    EXPECT_EQ(full.status, 3) << args[0];
    EXPECT_EQ(full.errors, "dutybell: the output could not be written: No space left on device\n");
    Outcome closed = RunWithoutTerminal(dir.Path(""), args, "", "-");
    EXPECT_EQ(closed.status, 3) << args[0];
    EXPECT_EQ(closed.errors, "dutybell: the output could not be written: Bad file descriptor\n");
  }
  EXPECT_EQ(RunWithoutTerminal(dir.Path(""), {"/c"}, "", "").status, 0);
}

// Four programs appending at once, round after round: every task is there, once.
TEST(NoTerminalTest, ConcurrentAppendsOfTheRealProgramLoseNoTask) {
  TempDir dir;
  const std::string path = dir.Write("tasks.ini", "# mine\r\n");
  constexpr int kProcesses = 4, kRounds = 10;
  int done = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> appends;
    std::vector<int> codes(kProcesses);
    for (int p = 0; p < kProcesses; ++p) {
      const std::string answers =
          dir.Write("answers" + std::to_string(p),
                    "R" + std::to_string(round) + "P" + std::to_string(p) + "\r62\r30\rnnnn\r\r");
      appends.emplace_back([&, p, answers] {
        codes[p] = RunWithoutTerminal(dir.Path(""), {"/a", "tasks.ini"}, answers, "").status;
      });
    }
    for (std::thread& t : appends) t.join();
    for (int code : codes) done += code == 2;
  }
  EXPECT_EQ(done, kProcesses * kRounds);
  const std::string after = TempDir::Read(path);
  int present = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (int p = 0; p < kProcesses; ++p) {
      const std::string line =
          "\r\nR" + std::to_string(round) + "P" + std::to_string(p) + "|62|30|30|n|n|n|\r\n";
      present += after.find(line) != std::string::npos && after.find(line) == after.rfind(line);
    }
  }
  EXPECT_EQ(present, kProcesses * kRounds);
  EXPECT_EQ(after.size(), std::string("# mine\r\n").size() +
                              static_cast<std::size_t>(kProcesses * kRounds) *
                                  std::string("# -MTWTF-\r\nR0P0|62|30|30|n|n|n|\r\n\r\n").size());
}

TEST(AppendPipedTest, EveryPipedByteIsAKeyAsItIs) {
  TempDir dir;
  const std::string path = dir.Write("tasks.ini", "");
  // A code page 437 letter and an ESC that clears the line, one byte each.
  // Written in the file's encoding: UTF-8 for an empty file, code page 437 for a DOS file.
  EXPECT_EQ(AppendPiped(dir.Path(""),
                        "Caf\x82 ok\x1b"
                        "Caf\x82\r8\r5\rnnnn\r",
                        -1),
            2);
  EXPECT_EQ(TempDir::Read(path), "# ---W---\r\nCaf\xc3\xa9|8|5|5|n|n|n|\r\n\r\n");
  dir.Write("tasks.ini", "Gr\x81n|8|5|5\r\n");
  EXPECT_EQ(AppendPiped(dir.Path(""), "Caf\x82\r8\r5\rnnnn\r", -1), 2);
  EXPECT_EQ(TempDir::Read(path), "Gr\x81n|8|5|5\r\n# ---W---\r\nCaf\x82|8|5|5|n|n|n|\r\n\r\n");
}

// With the answers piped in and no terminal, a signal to end is all that can stop the wait for
// the lock; it ends the wait at once, with nothing written.
TEST(AppendPipedTest, SigtermInTheLockWaitWritesNothing) {
  TempDir dir;
  const std::string before = "Keep|1|1|1|n|n|n\r\n";
  const std::string path = dir.Write("tasks.ini", before);
  const std::string answers = dir.Write("answers", "Q\r8\r5\rnnnn\r");
  const int held = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string outPath = dir.Path("out");
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int in = open(answers.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    if (chdir(dir.Path("").c_str()) != 0) _exit(120);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(DUTYBELL_BINARY, DUTYBELL_BINARY, "/a", "tasks.ini", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until it says that it waits.
  for (int i = 0; i < 500 && TempDir::Read(outPath).find("waiting for it") == std::string::npos;
       ++i) {
    usleep(10000);
  }
  kill(pid, SIGTERM);
  int status = WaitForChild(pid, 2000);
  const bool ended = status != -1;
  close(held);
  ASSERT_TRUE(ended || (kill(pid, SIGKILL), waitpid(pid, &status, 0), false));
  EXPECT_TRUE(WIFEXITED(status)) << TempDir::Read(outPath);
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_NE(TempDir::Read(outPath).find("Task entry abandoned; nothing was added to"),
            std::string::npos);
  EXPECT_EQ(TempDir::Read(path), before);  // it has ended: nothing writes after it
}

TEST(AppendKillTest, AKillAtAnyMomentLeavesTheOldTasksAndAllOrNoneOfTheNew) {
  TempDir dir;
  const std::string answers = "Practice\r62\r30\rynyy45\rScales first\r";
  const std::string added = "# -MTWTF-\r\nPractice|62|30|45|y|n|y|Scales first\r\n\r\n";
  struct Case {
    std::string before, kept;  // `kept`: what stays when the mark at the end is cut
  } cases[] = {
      {"Old|1|1|1|n|n|n\r\n", "Old|1|1|1|n|n|n\r\n"},
      {"Old|1|1|1|n|n|n\r\n\x1a", "Old|1|1|1|n|n|n\r\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write("tasks.ini", c.before);
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    ASSERT_EQ(AppendPiped(dir.Path(""), answers, -1), 2);
    clock_gettime(CLOCK_MONOTONIC, &end);
    ASSERT_EQ(TempDir::Read(path), c.kept + added);
    const long fullUs =
        (end.tv_sec - start.tv_sec) * 1000000L + (end.tv_nsec - start.tv_nsec) / 1000;
    int whole = 0, none = 0;
    // A loaded machine can make every run slower than the one measured: the span of the kills
    // then widens until some fall after the write.
    for (long span = fullUs; span <= fullUs * 16 && (whole == 0 || none == 0); span *= 2) {
      for (int i = 0; i <= 40; ++i) {
        dir.Write("tasks.ini", c.before);
        int status = AppendPiped(dir.Path(""), answers, span * i / 40);
        const std::string after = TempDir::Read(path);
        EXPECT_TRUE(after == c.before || after == c.kept || after == c.kept + added)
            << "killed after " << span * i / 40 << " us (status " << status << "): " << after;
        (after == c.kept + added ? whole : none)++;
      }
    }
    EXPECT_GT(none, 0);  // the kills did fall before and after the write
    EXPECT_GT(whole, 0);
  }
}

/// The wall clock, as the user's watch reads it.
double WallSeconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// On the real clock: every change of the seconds value counts one second, shown in the second
// it counts; a key shows its effect before the clock moves on.
TEST_F(EndToEndTest, OnTheRealClockEverySecondCountsAndAKeyShowsAtOnce) {
  files.Write("tasks.ini", "Long|127|600|600|y|n|n\r\n");
  Start({"tasks.ini"}, {"DUTYBELL_SOUND=off"});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  auto shownElapsed = [&] { return ElapsedShown(GridRow(15)); };
  ASSERT_TRUE(term.WaitFor([&] { return shownElapsed() == 1; }));
  const long firstSecond = static_cast<long>(WallSeconds());
  int last = 1;
  std::vector<std::string> wrong;
  bool paused = false;
  while (WallSeconds() < static_cast<double>(firstSecond) + 5.5) {
    term.WaitFor([&] { return shownElapsed() != last; }, 100);
    const double seen = WallSeconds();
    const int shown = shownElapsed();
    if (shown != last) {
      const long count = 1 + static_cast<long>(seen) - firstSecond;
      if (shown != count) {
        wrong.push_back(std::to_string(shown) + " shown in wall-clock second " +
                        std::to_string(count));
      }
      last = shown;
    }
    // Once, a fifth of a second into a second: P and its effect before that second ends.
    if (!paused && seen - static_cast<double>(static_cast<long>(seen)) > 0.2 &&
        seen > static_cast<double>(firstSecond) + 2) {
      paused = true;
      const long typedIn = static_cast<long>(WallSeconds());
      term.Type("p");
      ASSERT_TRUE(term.WaitFor([&] { return Trim(GridRow(24)) == "un(P)ause"; }, 2000));
      EXPECT_EQ(static_cast<long>(WallSeconds()), typedIn) << "un(P)ause came a second late";
      term.Type("p");
    }
  }
  EXPECT_TRUE(paused);
  EXPECT_GE(last, 5);
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  EXPECT_EQ(QuitRun(), 0);
}

// The alarm, recorded through SDL's disk audio driver.
TEST_F(EndToEndTest, TheAlarmSoundsThreeDescendingTones) {
  files.Write("tasks.ini", "Due|127|0|0|n|n|n\r\n");
  const std::string recording = files.Path("alarm.raw");
  std::vector<std::string> env = kFixedDate;
  env.pop_back();  // sound on
  env.push_back("SDL_AUDIODRIVER=disk");
  env.push_back("SDL_DISKAUDIOFILE=" + recording);
  Start({}, env);
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("<SPACE> = Acknowledge"));
  // The first alarm recorded in full, with some of the quiet after it.
  auto recorded = [&] {
    std::ifstream in(recording, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  };
  ASSERT_TRUE(term.WaitFor([&] {
    const std::vector<char> bytes = recorded();
    const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data());
    const std::size_t count = bytes.size() / 2;
    std::size_t first = 0;
    while (first < count && samples[first] == 0) ++first;
    return first < count && count - first > 48000 / 5;
  }));
  // The sound plays in a helper of its own: nothing of the audio stack is mapped here.
  EXPECT_EQ(term.Children().size(), 1u);
  EXPECT_EQ(term.Maps().find("libSDL2"), std::string::npos);
  EXPECT_EQ(term.Threads(), 1);
  term.Type(" ");
  ASSERT_TRUE(term.WaitFor([&] { return AtFinalWait(); }));
  // Quiet for a few seconds, the helper ends and is collected: not even a zombie stays.
  EXPECT_TRUE(term.WaitFor([&] { return term.Children().empty(); }, 8000));
  EXPECT_EQ(term.Maps().find("libSDL2"), std::string::npos);
  term.Type("k");
  ASSERT_EQ(term.Finish(), 0);

  const std::vector<char> bytes = recorded();
  ASSERT_GT(bytes.size(), 48000u / 10);
  const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data());
  const std::size_t count = bytes.size() / 2;
  // Runs of one sign: a half period of the square wave each. Classify each run by the tone it
  // belongs to and add up how long each tone lasted in the first alarm.
  std::size_t i = 0;
  while (i < count && samples[i] == 0) ++i;
  ASSERT_LT(i, count) << "silence only";
  std::vector<std::pair<int, double>> tones;  // frequency, milliseconds
  while (i < count && samples[i] != 0) {
    std::size_t start = i;
    bool positive = samples[i] > 0;
    while (i < count && samples[i] != 0 && (samples[i] > 0) == positive) ++i;
    double halfPeriod = static_cast<double>(i - start);
    int hz = 0;
    for (int f : {1760, 880, 440}) {
      if (std::fabs(halfPeriod - 48000.0 / f / 2) < 2.5) hz = f;
    }
    if (hz == 0) continue;  // a run cut by a tone change
    if (tones.empty() || tones.back().first != hz) tones.push_back({hz, 0});
    tones.back().second += halfPeriod * 1000 / 48000;
  }
  // Where the tone changes, one half period is partly at either rate and can look like a third
  // tone: drop such slivers and join what they split.
  std::vector<std::pair<int, double>> merged;
  for (const auto& tone : tones) {
    if (tone.second < 3) continue;
    if (!merged.empty() && merged.back().first == tone.first) {
      merged.back().second += tone.second;
    } else {
      merged.push_back(tone);
    }
  }
  tones = merged;
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].first, 1760);
  EXPECT_EQ(tones[1].first, 880);
  EXPECT_EQ(tones[2].first, 440);
  for (const auto& [hz, ms] : tones) {
    EXPECT_GT(ms, 15) << hz;  // about 33 ms; wide, since the machine may be busy
    EXPECT_LT(ms, 70) << hz;
  }
}

// While the alarm sounds the time left blinks in yellow; the next task's row does not.
TEST_F(EndToEndTest, TheTimeLeftBlinksWhileTheAlarmSounds) {
  files.Write("tasks.ini", "Due|127|0|0|n|n|n\r\nNext|127|5|5|n|n|n\r\n");
  Start({});
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("<SPACE> = Acknowledge"));
  EXPECT_EQ(Trim(GridRow(5)), "    ...which has 00:00:00 remaining.");
  // The 32 characters of the text, from column 5 of the grid; the blanks either side as ever.
  for (int column = 25; column <= 56; ++column) {
    EXPECT_TRUE(term.Blinks(column, 5)) << column;
    EXPECT_EQ(term.Foreground(column, 5), kYellow) << column;
  }
  EXPECT_FALSE(term.Blinks(24, 5));
  EXPECT_FALSE(term.Blinks(57, 5));
  EXPECT_FALSE(term.Blinks(25, 6));
  term.Type(" ");
  ASSERT_TRUE(term.WaitFor([&] { return Trim(GridRow(3)) == "                  Next"; }));
  EXPECT_EQ(Trim(GridRow(5)), "    ...which has 00:05:00 remaining.");
  for (int column = 21; column <= 60; ++column) EXPECT_FALSE(term.Blinks(column, 5)) << column;
  EXPECT_EQ(term.Foreground(25, 5), kGrey);
  EXPECT_EQ(QuitRun(), 0);
}

// Counts the times `needle` stands in `haystack`.
std::size_t Occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// One notification for the time-up, however many seconds the alarm goes on, in the form asked
// for; a byte of the task file that would start a control sequence arrives as its glyph.
TEST_F(EndToEndTest, OneNotificationPerTimeUpInEachForm) {
  const std::string name = "Tea\xe2\x86\x90[31m";  // the ESC of the file as its glyph
  struct Case {
    std::string notify;
    std::string expected;  // "" for none
  } cases[] = {
      {"osc777", "\x1b]777;notify;Dutybell;" + name + " \xe2\x80\x94 time is up\x1b\\"},
      {"osc9", "\x1b]9;Dutybell: " + name + " \xe2\x80\x94 time is up\x1b\\"},
      {"osc99", "\x1b]99;;Dutybell: " + name + " \xe2\x80\x94 time is up\x1b\\"},
      {"off", ""},
  };
  files.Write("tasks.ini", "Tea\x1b[31m|127|0|0|n|n|n\r\n");
  // The four runs side by side, so their alarm seconds pass together.
  std::vector<std::unique_ptr<Terminal>> runs;
  for (const Case& c : cases) {
    runs.push_back(std::make_unique<Terminal>());
    std::vector<std::string> env = kFixedDate;
    env.push_back("DUTYBELL_NOTIFY=" + c.notify);
    // A state folder each: one task file takes one run at a time.
    env.push_back("XDG_STATE_HOME=" + files.Path(".state-" + c.notify));
    runs.back()->Start({DUTYBELL_BINARY}, env, files.Path(""));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ASSERT_TRUE(runs[i]->WaitForText("Hit a key to continue.")) << cases[i].notify;
    runs[i]->Type("x");
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ASSERT_TRUE(runs[i]->WaitForText("<SPACE> = Acknowledge")) << cases[i].notify;
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ASSERT_TRUE(runs[i]->WaitForSeconds(2)) << cases[i].notify;  // two alarm seconds more
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Case& c = cases[i];
    Terminal& t = *runs[i];
    t.Type(" ");
    ASSERT_TRUE(t.WaitForText("Hit a key to continue.")) << c.notify;
    t.Type("k");
    EXPECT_EQ(t.Finish(), 0) << c.notify;
    EXPECT_EQ(Occurrences(t.output, "\x1b]777;") + Occurrences(t.output, "\x1b]9;") +
                  Occurrences(t.output, "\x1b]99;"),
              c.expected.empty() ? 0u : 1u)
        << c.notify;
    if (!c.expected.empty()) {
      EXPECT_EQ(Occurrences(t.output, c.expected), 1u) << c.notify;
    }
    EXPECT_EQ(t.bells, 0) << c.notify;  // a notification is never a bell
  }
}

TEST_F(EndToEndTest, TheProgressRunsPausesRingsAndIsClearedOnEveryWayOut) {
  files.Write("tasks.ini", "Run|127|1|1|y|y|n\r\nDue|127|0|0|n|n|n\r\n");
  std::vector<std::string> env = kFixedDate;
  env.push_back("DUTYBELL_PROGRESS=on");
  Start({}, env);
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("Statistics:"));
  auto paused = [&] { return GridRow(24).rfind("un(P)ause", 0) == 0; };
  term.Type("p");
  ASSERT_TRUE(term.WaitFor(paused));
  term.Type("p");
  ASSERT_TRUE(term.WaitFor([&] { return !paused(); }));
  term.Type("s");
  ASSERT_TRUE(term.WaitForText("<SPACE> = Acknowledge"));
  term.Type(" ");
  ASSERT_TRUE(term.WaitFor([&] { return AtFinalWait(); }));
  term.Type("k");
  ASSERT_EQ(term.Finish(), 0);
  std::vector<std::string> states;
  for (const std::string& sent : ProgressSent(term.output)) {
    const std::string state = sent.substr(0, sent.find(';'));
    if (states.empty() || states.back() != state) states.push_back(state);
  }
  EXPECT_EQ(states, (std::vector<std::string>{"1", "4", "1", "2", "0"}));
  const auto sent = ProgressSent(term.output);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front().substr(0, 2), "1;");
  EXPECT_EQ(sent.back(), "0;0");

  // A signal's way out clears it too; a terminal not known to show it is sent none.
  for (const std::string progress : {"on", "auto"}) {
    Terminal t;
    std::vector<std::string> withProgress = kFixedDate;
    withProgress.push_back("DUTYBELL_PROGRESS=" + progress);
    t.Start({DUTYBELL_BINARY}, withProgress, files.Path(""));
    ASSERT_TRUE(t.WaitForText("Hit a key to continue."));
    t.Type("x");
    ASSERT_TRUE(t.WaitForText("Statistics:"));
    t.Signal(SIGTERM);
    EXPECT_EQ(t.Finish(), 128 + SIGTERM);
    const auto killed = ProgressSent(t.output);
    if (progress == "on") {
      ASSERT_EQ(killed.size(), 2u);
      EXPECT_EQ(killed.back(), "0;0");
    } else {
      EXPECT_TRUE(killed.empty()) << killed.front();
    }
  }
}

// The user's own command, once per time-up, with the task's name in its environment, while the
// run goes on; it is collected when it ends.
TEST_F(EndToEndTest, TheUsersCommandRunsOncePerTimeUpBesideTheTimer) {
  files.Write("tasks.ini", "Tea $(touch pwned)|127|0|0|n|n|n\r\nNext|127|5|5|n|n|n\r\n");
  std::vector<std::string> env = kFixedDate;
  env.push_back(
      "DUTYBELL_ON_ALARM=printf '%s|%s\\n' \"$DUTYBELL_EVENT\" \"$DUTYBELL_TASK\" >> ran.txt; "
      "echo noise; echo noise >&2; sleep 5");
  Start({}, env);
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(term.WaitForText("<SPACE> = Acknowledge"));
  const int elapsed = ElapsedShown(GridRow(15));
  ASSERT_TRUE(term.WaitFor([&] { return ElapsedShown(GridRow(15)) >= elapsed + 2; }, 4000))
      << "the run waited for the command";
  EXPECT_FALSE(term.Children().empty());  // still sleeping, beside the timer
  EXPECT_TRUE(term.WaitFor([&] { return term.Children().empty(); }, 8000)) << "not collected";
  EXPECT_EQ(TempDir::Read(files.Path("ran.txt")), "alarm|Tea $(touch pwned)\n");
  EXPECT_FALSE(std::ifstream(files.Path("pwned")).good());
  EXPECT_EQ(term.ScreenText().find("noise"), std::string::npos);
  EXPECT_EQ(QuitRun(), 0);
}

// A machine with no sound card, or an audio library that cannot start: the bell where a sound
// cannot play, and not a word of the audio stack on the user's standard error.
TEST_F(EndToEndTest, WithoutASoundCardTheErrorStreamStaysEmpty) {
  files.Write("tasks.ini", "Due|127|0|0|n|n|n\r\n");
  for (const std::string driver : {"alsa", "no-such-driver"}) {
    Terminal t;
    std::vector<std::string> env = kFixedDate;
    env.pop_back();  // sound on
    env.push_back("SDL_AUDIODRIVER=" + driver);
    env.push_back("AUDIODEV=hw:99");
    t.Start({"/bin/sh", "-c", std::string("exec ") + DUTYBELL_BINARY + " 2> errors.txt"}, env,
            files.Path(""));
    ASSERT_TRUE(t.WaitForText("Hit a key to continue.")) << driver;
    t.Type("x");
    ASSERT_TRUE(t.WaitForText("<SPACE> = Acknowledge")) << driver;
    if (driver != "alsa") {
      EXPECT_TRUE(t.WaitFor([&] { return t.bells >= 2; }, 4000)) << driver;
    } else {
      EXPECT_TRUE(t.WaitForSeconds(2)) << driver;  // two alarm seconds more
    }
    t.Type(" ");
    ASSERT_TRUE(t.WaitForText("Hit a key to continue.")) << driver;
    t.Type("k");
    EXPECT_EQ(t.Finish(), 0) << driver;
    EXPECT_EQ(TempDir::Read(files.Path("errors.txt")), "") << driver;
  }
}

}  // namespace
}  // namespace dutybell

namespace dutybell {
namespace {

std::string Hms(int seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

// Text centred on the grid's 40 columns as the program centres it.
std::string Centred(const std::string& text) {
  return std::string(20 - text.size() / 2, ' ') + text;
}

// A comment of five full rows: seven words of four letters on each.
const std::string kFiveRowComment = [] {
  std::string comment;
  for (int i = 0; i < 35; ++i) comment += std::string(4, static_cast<char>('a' + i / 7)) + " ";
  return comment;
}();

// The timer screen of "Only|127|5|5|y|n|n" with that comment, `elapsed` seconds in: the grid's
// 25 rows, without trailing blanks.
std::vector<std::string> FiveRowCommentTimer(int elapsed) {
  std::vector<std::string> rows(25);
  rows[0] = Centred("The current task is:");
  rows[2] = Centred("Only");
  rows[4] = Centred("...which has " + Hms(300 - elapsed) + " remaining.");
  rows[5] = Centred("You have worked " + Hms(elapsed) + " on this task.");
  rows[6] = Centred("This task cannot be extended.");
  for (int r = 0; r < 5; ++r) {
    rows[8 + r] = kFiveRowComment.substr(static_cast<std::size_t>(r) * 35, 34);
  }
  rows[13] = "Statistics:";
  rows[14] = "Total time elapsed: " + Hms(elapsed);
  rows[15] = "Time spent on tasks: " + Hms(elapsed);
  rows[16] = "Time \"wasted\": 00:00:00";
  rows[18] = "Approximations:";
  rows[19] = "Minimum tasktime remaining: 00:05:00";
  rows[20] = "Maximum tasktime remaining: 00:05:00";
  rows[22] = "Actions:";
  rows[23] = "  (P)ause";
  return rows;
}

// A multiplexer that takes a row of an 80 x 24 terminal for its status line leaves 23 rows:
// the timer shows every row it writes, leaving out its blank foot and the blank row above the
// action bar; the summary shows whole.
class StatusLineTest : public ::testing::Test {
 protected:
  // Starts dutybell in `multiplexer`'s own command line; false when it is not installed.
  bool Start(const std::vector<std::string>& multiplexer, const std::vector<std::string>& env) {
    // Not installed: the path is empty, or names no program (CMake's -NOTFOUND).
    if (access(multiplexer[0].c_str(), X_OK) != 0) return false;
    files.Write("tasks.ini", "Only|127|5|5|y|n|n|" + kFiveRowComment + "\r\n");
    std::vector<std::string> args = multiplexer;
    args.push_back("/usr/bin/env");
    for (const std::string& e : kFixedDate) args.push_back(e);
    args.push_back(DUTYBELL_BINARY);
    term.Start(args, env, files.Path(""));
    return true;
  }
  // The 23 rows above the status line show the grid's rows but 22 and 25, centred across.
  /// Esc, the wait on the grid's last row shown, a key, and the report on the normal screen.
  void QuitToTheReport() {
    term.Type("\x1b");
    ASSERT_TRUE(term.WaitFor([&] { return term.Row(23).find("Hit a key") != std::string::npos; }))
        << term.ScreenText();
    term.Type("k");
    ASSERT_TRUE(term.WaitForText("Not all tasks were completed!")) << term.ScreenText();
  }
  void ExpectTimerInTwentyThreeRows() {
    ASSERT_TRUE(term.WaitForText("Hit a key to continue.", 10000)) << term.ScreenText();
    // The summary, whole, from the top row.
    EXPECT_EQ(Trim(term.Row(1).substr(20)), "There are currently 1 tasks loaded:")
        << term.ScreenText();
    EXPECT_EQ(Trim(term.Row(3).substr(20)), "Only: 5min-5max.");
    EXPECT_EQ(Trim(term.Row(4).substr(20)), "Can pause.");
    EXPECT_EQ(Trim(term.Row(6).substr(20)), "Hit a key to continue.");
    term.Type("x");
    ASSERT_TRUE(term.WaitFor([&] { return term.Row(23).find("(P)ause") != std::string::npos; }))
        << term.ScreenText();
    ASSERT_TRUE(term.WaitFor([&] { return term.ElapsedOnScreen() >= 1; }));
    const std::vector<std::string> grid = FiveRowCommentTimer(term.ElapsedOnScreen());
    int windowRow = 1;
    for (int r = 1; r <= 25; ++r) {
      if (r == 22 || r == 25) continue;
      EXPECT_EQ(term.Row(windowRow).substr(0, 20), std::string(20, ' ')) << windowRow;
      EXPECT_EQ(Trim(term.Row(windowRow).substr(20)), grid[static_cast<std::size_t>(r - 1)])
          << "grid row " << r << "\n"
          << term.ScreenText();
      ++windowRow;
    }
    EXPECT_EQ(term.Foreground(21, 14), kYellow);   // "Statistics:"
    EXPECT_EQ(term.Foreground(21, 9), kDarkGrey);  // the comment
    EXPECT_EQ(term.ScreenText().find("nlarge"), std::string::npos);
  }
  Terminal term{80, 24};
  TempDir files;
};

TEST_F(StatusLineTest, TmuxWithItsStatusLineShowsTheTimerInTwentyThreeRows) {
  const std::string socket = files.Path("tmux.socket");
  files.Write("tmux.conf", "set -g status on\nset -g remain-on-exit on\n");
  if (!Start(
          {std::string(DUTYBELL_TMUX), "-S", socket, "-f", files.Path("tmux.conf"), "new-session"},
          {})) {
    GTEST_SKIP() << "tmux is not installed";
  }
  ExpectTimerInTwentyThreeRows();
  QuitToTheReport();
  const std::string kill = std::string(DUTYBELL_TMUX) + " -S " + socket + " kill-server";
  EXPECT_EQ(std::system(kill.c_str()), 0);
  term.Finish();
}

// GNU screen as it comes has no alternate screen: the final report starts at column 1 of a
// clear screen, not after the grid's last text.
TEST_F(StatusLineTest, GnuScreenWithAHardStatusLineShowsTheTimerAndThenTheReport) {
  files.Write("screenrc",
              "startup_message off\nhardstatus alwayslastline \"%w\"\nzombie kr\nvbell off\n");
  const std::string screenDir = files.Path("screens");
  mkdir(screenDir.c_str(), 0700);
  if (!Start({std::string(DUTYBELL_SCREEN), "-c", files.Path("screenrc")},
             {"SCREENDIR=" + screenDir})) {
    GTEST_SKIP() << "GNU screen is not installed";
  }
  ExpectTimerInTwentyThreeRows();
  QuitToTheReport();
  EXPECT_EQ(Trim(term.Row(1)), "Tasks:") << term.ScreenText();
  EXPECT_EQ(Trim(term.Row(2)).rfind("Only  00:00:", 0), 0u) << term.ScreenText();
  EXPECT_EQ(Trim(term.Row(3)), "Statistics:");
  EXPECT_EQ(Trim(term.Row(4)).rfind("Total time elapsed: 00:00:", 0), 0u);
  EXPECT_EQ(Trim(term.Row(7)), "Not all tasks were completed!");
  for (int r = 9; r <= 20; ++r) EXPECT_EQ(Trim(term.Row(r)), "") << r << "\n" << term.ScreenText();
  ASSERT_TRUE(term.WaitForText("=== Command ")) << term.ScreenText();  // the window stays
  term.Type("k");  // the ended window goes, and screen with it
  EXPECT_EQ(term.Finish(), 0);
}

}  // namespace
}  // namespace dutybell

// The day in view, end to end: each task in the final report, the journal after a run and
// after SIGTERM, the week from the journal, the configuration folder's task file, and the
// day's plan beside the grid in a wide window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e_common.h"
#include "tests/scripted_platform.h"
#include "tests/vterm_harness.h"

namespace dutybell {
namespace {

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(at, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

class DayTest : public ::testing::Test {
 protected:
  /// Starts the program in a terminal of its own, which `term` then names.
  void Start(std::vector<std::string> args, std::vector<std::string> env = {}, int cols = 80,
             int rows = 25) {
    args.insert(args.begin(), DUTYBELL_BINARY);
    env.insert(env.begin(), kFixedDate.begin(), kFixedDate.end());
    terminal_ = std::make_unique<Terminal>(cols, rows);
    terminal_->Start(args, env, files.Path(""));
  }
  /// The journal where the harness puts the state folder.
  std::string Journal() const { return TempDir::Read(files.Path(".state/dutybell/journal.tsv")); }
  /// Row `row` of the grid, which stands centred in columns 21 to 60.
  std::string GridRow(int row) const { return Trim(Term().Row(row).substr(20)); }
  bool AtFinalWait() const { return GridRow(24) == "Hit a key to continue."; }
  /// The grid's row as it shows centred text: without the blanks around it.
  std::string Centred(int row) const {
    const std::string text = GridRow(row);
    return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
  }
  Terminal& Term() const { return *terminal_; }
  TempDir files;

 private:
  std::unique_ptr<Terminal> terminal_;
};

TEST_F(DayTest, EachTaskInTheReportAndInTheJournal) {
  files.Write("tasks.ini",
              "Letters|127|0|0|n|n|n\r\nPractice|127|5|5|n|y|n\r\nLong walk|127|5|9|n|n|n\r\n");
  Start({});
  ASSERT_TRUE(Term().WaitForText("Hit a key to continue.")) << Term().ScreenText();
  Term().Type("x");
  ASSERT_TRUE(Term().WaitFor([&] { return GridRow(24) == "<SPACE> = Acknowledge"; }));
  Term().Type(" ");  // Letters, whose time was up at once
  ASSERT_TRUE(Term().WaitFor([&] { return Centred(3) == "Practice"; })) << Term().ScreenText();
  ASSERT_TRUE(Term().WaitForSeconds(1));  // a second on Practice
  Term().Type("s");
  ASSERT_TRUE(Term().WaitFor([&] { return Centred(3) == "Long walk"; })) << Term().ScreenText();
  Term().Type("e\x1b");
  ASSERT_TRUE(Term().WaitFor([&] { return AtFinalWait(); }));
  Term().Type("k");
  ASSERT_EQ(Term().Finish(), 0);

  // One line each, in table order, before the statistics, which stay the last lines.
  EXPECT_EQ(Trim(Term().Row(1)), "Tasks:");
  const std::string letters = Trim(Term().Row(2));
  EXPECT_EQ(letters.rfind("Letters    00:00:00  0 min    acknowledged 00:00:0", 0), 0u) << letters;
  EXPECT_EQ(letters.substr(letters.size() - 5), " late");
  const std::string practice = Trim(Term().Row(3));
  EXPECT_EQ(practice.rfind("Practice   00:00:0", 0), 0u) << practice;
  EXPECT_EQ(practice.substr(19), "  5 min    skipped") << practice;
  const std::string walk = Trim(Term().Row(4));
  EXPECT_EQ(walk.rfind("Long walk  00:00:0", 0), 0u) << walk;
  EXPECT_EQ(walk.substr(19), "  5-9 min  open when the run ended, extended by 1 minute") << walk;
  EXPECT_EQ(Trim(Term().Row(5)), "Statistics:");
  EXPECT_EQ(Trim(Term().Row(9)), "Not all tasks were completed!");

  // The journal: its header, then one line for each task of the day.
  const std::vector<std::string> lines = Split(Journal(), '\n');
  ASSERT_EQ(lines.size(), 5u) << Journal();  // the last one empty: every line ends
  EXPECT_EQ(lines[0].rfind("# date\tstarted\ttask\t", 0), 0u);
  EXPECT_EQ(lines[4], "");
  const std::vector<std::string> expected[] = {
      {"Letters", "0", "0", "late", "0"},
      {"Practice", "", "5", "5", "skipped", "0"},
      {"Long walk", "", "5", "9", "open", "1"},
  };
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> fields = Split(lines[static_cast<std::size_t>(i) + 1], '\t');
    ASSERT_EQ(fields.size(), 8u) << lines[static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(fields[0], "2026-12-23");
    EXPECT_EQ(fields[1].rfind("10:00:0", 0), 0u) << fields[1];
    EXPECT_EQ(fields[2], expected[i][0]);
    // The seconds worked, as the report showed them.
    const std::string shown = Trim(Term().Row(2 + i)).substr(11 + 6, 2);
    EXPECT_EQ(fields[3], std::to_string(std::stoi(shown))) << fields[2];
  }
  EXPECT_EQ(Split(lines[1], '\t')[6], "late");
  EXPECT_EQ(Split(lines[2], '\t')[6], "skipped");
  EXPECT_EQ(Split(lines[3], '\t')[6], "open");
  EXPECT_EQ(Split(lines[3], '\t')[4] + "-" + Split(lines[3], '\t')[5], "5-9");
  EXPECT_EQ(Split(lines[3], '\t')[7], "1");

  // A second run adds its lines below, with no second header.
  Start({}, {"DUTYBELL_JOURNAL=" + files.Path("elsewhere.tsv")});
  ASSERT_TRUE(Term().WaitForText("Hit a key to continue."));
  Term().Type("x\x1b");
  ASSERT_TRUE(Term().WaitFor([&] { return AtFinalWait(); }));
  Term().Type("k");
  ASSERT_EQ(Term().Finish(), 0);
  EXPECT_EQ(Split(Journal(), '\n').size(), 5u);  // DUTYBELL_JOURNAL sent it elsewhere
  EXPECT_EQ(Split(TempDir::Read(files.Path("elsewhere.tsv")), '\n').size(), 5u);
}

// Every signal whose default ends a program ends it as SIGTERM does; one whose default does
// not leaves the run going.
TEST_F(DayTest, EverySignalThatEndsTheRunKeepsWhatWasCountedInTheJournal) {
  files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\nNext|127|5|5|n|n|n\r\n");
  for (int sig : {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
                  SIGPWR, SIGTRAP, SIGSYS, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(sig);
    std::remove(files.Path(".state/dutybell/journal.tsv").c_str());
    Start({});
    ASSERT_TRUE(Term().WaitForText("Hit a key to continue."));
    Term().Type("x");
    ASSERT_TRUE(Term().WaitFor([&] { return GridRow(5).find("00:04:5") != std::string::npos; }))
        << Term().ScreenText();  // some seconds counted
    if (sig == SIGTERM) {
      // Signals whose default is to pass or to stop the program pass the run by.
      for (int harmless : {SIGURG, SIGCHLD, SIGWINCH, SIGCONT}) Term().Signal(harmless);
      ASSERT_TRUE(Term().WaitForSeconds(1)) << Term().ScreenText();
      EXPECT_TRUE(Term().altScreen);
    }
    Term().Signal(sig);
    EXPECT_EQ(Term().Finish(), 128 + sig);  // ended as the signal ends it
    EXPECT_FALSE(Term().altScreen);
    EXPECT_TRUE(Term().cursorVisible);
    EXPECT_TRUE(Term().Cooked());
    const std::vector<std::string> lines = Split(Journal(), '\n');
    ASSERT_EQ(lines.size(), 4u) << Journal();
    std::vector<std::string> only = Split(lines[1], '\t');
    ASSERT_EQ(only.size(), 8u);
    EXPECT_EQ(only[2], "Only");
    EXPECT_GE(std::stoi(only[3]), 1);
    EXPECT_EQ(only[6], "open");
    EXPECT_EQ(Split(lines[2], '\t')[2], "Next");
    EXPECT_EQ(Split(lines[2], '\t')[3], "0");
  }
}

// Two runs in one folder (on two task files, as one task file takes one run at a time) ending at
// the same moment: both runs' lines are in the journal, under one header.
TEST_F(DayTest, TwoRunsEndingAtOnceLoseNoJournalLine) {
  files.Write("one.ini", "First|127|5|5|n|n|n\r\nSecond|127|5|5|n|n|n\r\n");
  files.Write("two.ini", "First|127|5|5|n|n|n\r\nSecond|127|5|5|n|n|n\r\n");
  std::vector<std::string> env = kFixedDate;
  Terminal one, two;
  for (Terminal* t : {&one, &two}) {
    t->Start({DUTYBELL_BINARY, t == &one ? "one.ini" : "two.ini"}, env, files.Path(""));
    ASSERT_TRUE(t->WaitForText("Hit a key to continue.")) << t->ScreenText();
    t->Type("x");
  }
  for (Terminal* t : {&one, &two}) {
    ASSERT_TRUE(t->WaitForText("Statistics:")) << t->ScreenText();
    t->Type("\x1b");
  }
  for (Terminal* t : {&one, &two}) {
    ASSERT_TRUE(
        t->WaitFor([&] { return Trim(t->Row(24).substr(20)) == "Hit a key to continue."; }));
  }
  one.Type("k");
  two.Type("k");
  EXPECT_EQ(one.Finish(), 0);
  EXPECT_EQ(two.Finish(), 0);
  const std::string journal = Journal();
  const std::vector<std::string> lines = Split(journal, '\n');
  ASSERT_EQ(lines.size(), 6u) << journal;
  EXPECT_EQ(lines[0].rfind("# ", 0), 0u);
  int first = 0, second = 0;
  for (std::size_t i = 1; i < 5; ++i) {
    const std::vector<std::string> fields = Split(lines[i], '\t');
    ASSERT_EQ(fields.size(), 8u) << lines[i];
    first += fields[2] == "First";
    second += fields[2] == "Second";
  }
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 2);
}

TEST_F(DayTest, TheWeekFromAJournalOfSeveralDays) {
  const std::string journal = files.Write(
      "journal.tsv",
      "# date\tstarted\ttask\tworked seconds\tminimum minutes\tmaximum minutes\toutcome\t"
      "extensions\n"
      "2026-12-16\t09:00:00\tReading\t3600\t60\t60\tdone\t0\n"  // a day too early
      "2026-12-17\t09:00:00\tReading\t1800\t30\t30\tdone\t0\n"
      "2026-12-20\t08:00:00\tReading\t600\t30\t30\tskipped\t0\n"
      "2026-12-21\tbroken by hand\n"
      "2026-12-20\t08:00:00\tScales \xc3\xa9tudes\t3600\t60\t60\tlate\t0\r\n"  // Windows end
      "2026-12-23\t10:00:00\tScales \xc3\xa9tudes\t90\t60\t60\topen\t0\n"
      "2026-12-23\t11:00:00\tReading\t0\t30\t30\tdeferred\t0\n");
  Start({"--week"}, {"DUTYBELL_JOURNAL=" + journal});
  ASSERT_EQ(Term().Finish(), 0);
  std::vector<std::string> rows;
  for (int r = 1; r <= 8; ++r) rows.push_back(Trim(Term().Row(r)));
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "\xe2\x94\x80";  // 196
  EXPECT_EQ(
      rows,
      (std::vector<std::string>{
          "dutybell: journal line 5 passed over: it has 2 tab-separated fields, not 8",
          "Hours and minutes worked from 2026-12-17 to 2026-12-23:",
          "Task                            Thu   Fri   Sat   Sun   Mon   Tue   Wed    Week",
          "                              12-17 12-18 12-19 12-20 12-21 12-22 12-23",
          "Reading                        0:30     -     -  0:10     -     -  0:00    0:40",
          "Scales \xc3\xa9tudes                     -     -     -  1:00     -     -  0:02    1:02",
          rule,
          "Day total                      0:30     -     -  1:10     -     -  0:02    1:42",
      }))
      << Term().ScreenText();

  // No journal yet: said so, and nothing failed.
  Start({"--week"}, {"DUTYBELL_JOURNAL=" + files.Path("none.tsv")});
  ASSERT_EQ(Term().Finish(), 0);
  EXPECT_EQ(Trim(Term().Row(1)), "There is no journal yet at " + files.Path("none.tsv") + ".");
  EXPECT_EQ(Trim(Term().Row(2)), "Each timed run adds its tasks to it when it ends.");
}

// A day of 100 hours or more widens every day's column, so that its figures stay apart.
TEST_F(DayTest, TheWeekKeepsItsColumnsApartPastOneHundredHours) {
  const std::string journal = files.Write(
      "journal.tsv",
      "# date\tstarted\ttask\tworked seconds\tminimum minutes\tmaximum minutes\toutcome\t"
      "extensions\n"
      "2026-12-22\t09:00:00\tReading\t216000\t60\t60\tdone\t0\n"  // 60 hours
      "2026-12-22\t09:00:00\tWriting\t216000\t60\t60\tdone\t0\n"
      "2026-12-23\t09:00:00\tReading\t1800\t60\t60\tdone\t0\n");
  Start({"--week"}, {"DUTYBELL_JOURNAL=" + journal});
  ASSERT_EQ(Term().Finish(), 0);
  std::vector<std::string> rows;
  for (int r = 1; r <= 7; ++r) rows.push_back(Trim(Term().Row(r)));
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "\xe2\x94\x80";  // 196
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                "Hours and minutes worked from 2026-12-17 to 2026-12-23:",
                "Task                      Thu    Fri    Sat    Sun    Mon    Tue    Wed    Week",
                "                        12-17  12-18  12-19  12-20  12-21  12-22  12-23",
                "Reading                     -      -      -      -      -  60:00   0:30   60:30",
                "Writing                     -      -      -      -      -  60:00      -   60:00",
                rule,
                "Day total                   -      -      -      -      - 120:00   0:30  120:30",
            }))
      << Term().ScreenText();
}

TEST_F(DayTest, TheConfigurationFolderOnlyWhenThereIsNoTasksIniHere) {
  mkdir(files.Path(".config").c_str(), 0700);
  mkdir(files.Path(".config/dutybell").c_str(), 0700);
  const std::string shared = files.Path(".config/dutybell/tasks.ini");
  struct Case {
    bool here;
    bool inFolder;
    const char* shows;  // row 1 of a check
  };
  const Case cases[] = {
      {false, true, "SMTWTFS Shared"},
      {true, true, "SMTWTFS Local"},
      {true, false, "SMTWTFS Local"},
  };
  for (const Case& c : cases) {
    std::remove(files.Path("tasks.ini").c_str());
    std::remove(shared.c_str());
    if (c.here) files.Write("tasks.ini", "Local|127|1|1|n|n|n\r\n");
    if (c.inFolder) files.Write(".config/dutybell/tasks.ini", "Shared|127|1|1|n|n|n\r\n");
    Start({"/c"});
    EXPECT_EQ(Term().Finish(), 0);
    EXPECT_EQ(Trim(Term().Row(1)), c.shows) << c.here << c.inFolder << Term().ScreenText();
  }
  // Neither: "not found" as before, and the hint names the folder too.
  std::remove(files.Path("tasks.ini").c_str());
  std::remove(shared.c_str());
  Start({});
  EXPECT_EQ(Term().Finish(), 3);
  EXPECT_EQ(Trim(Term().Row(1)), "Task configuration file (\"tasks.ini\") not found!");
  // The build's program has no example installed beside it: the first hint takes one row.
  EXPECT_EQ(Term().Row(3).rfind("Or keep it where every folder finds it: /", 0), 0u)
      << Term().ScreenText();
}

// Colour indices as the terminal sees them (ANSI order, bright ones from 8).
constexpr int kGrey = 7, kDarkGrey = 8, kYellow = 11, kLightCyan = 14, kWhite = 15;
const std::string kMark = "\xe2\x96\xba";  // 16, the current task's mark

// The day's plan beside the grid. With "Long walk" the longest name, the plan is 28 columns: the
// mark and a blank, the name (9), a blank, the state (7), a blank, the time. The grid, a gap
// of 2 and the plan make a block of 70 columns, which 120 columns centre from column 26: the
// plan stands in columns 68 to 95. 30 rows put the grid's first row on row 3.
class PlanTest : public DayTest {
 protected:
  static constexpr int kGridLeft = 26;
  static constexpr int kPlanLeft = 68;
  static constexpr int kTop = 3;
  void StartWide() {
    files.Write("tasks.ini",
                "Letters|127|0|0|n|n|n\r\nPractice|127|5|5|n|y|n\r\nLong walk|127|5|9|y|n|n\r\n");
    Start({}, {}, 120, 30);
  }
  /// The plan's row (from 1) as the terminal shows it, without the blanks after it; the grid's
  /// rows before it hold ASCII only, so the plan starts at its column's byte.
  std::string PlanRow(int row) const {
    return Trim(Term().Row(kTop - 1 + row).substr(kPlanLeft - 1));
  }
  /// A task's row of the plan up to its time, which goes on counting.
  std::string PlanTask(int row) const {
    const std::string text = PlanRow(row);
    return text.substr(0, text.size() < 8 ? 0 : text.size() - 8);
  }
  /// The grid's row (from 1), centred as it stands in the block.
  std::string WideGridRow(int row) const {
    return Trim(Term().Row(kTop - 1 + row).substr(kGridLeft - 1, 40));
  }
};

TEST_F(PlanTest, EveryTaskOfTheDayBesideTheGridWithItsStateAsTheRunGoes) {
  StartWide();
  ASSERT_TRUE(Term().WaitForText("Hit a key to continue.")) << Term().ScreenText();
  Term().Type("x");
  ASSERT_TRUE(Term().WaitFor([&] { return PlanRow(1) == "Today's plan:"; })) << Term().ScreenText();
  // The grid as always, only moved left to make room; nothing before it.
  EXPECT_EQ(WideGridRow(1), "          The current task is:");
  EXPECT_EQ(WideGridRow(14), "Statistics:");
  EXPECT_EQ(Trim(Term().Row(kTop).substr(0, kGridLeft - 1)), "");
  EXPECT_EQ(Term().Foreground(kPlanLeft, kTop), kYellow);
  EXPECT_EQ(PlanRow(2), "");
  EXPECT_EQ(PlanTask(3), kMark + " Letters" + std::string(11, ' '));
  EXPECT_EQ(PlanRow(3).substr(PlanRow(3).size() - 8, 6), "00:00:");
  EXPECT_EQ(PlanTask(4), "  Practice" + std::string(10, ' '));
  EXPECT_EQ(PlanTask(5), "  Long walk" + std::string(9, ' '));
  EXPECT_EQ(PlanRow(6), "");
  EXPECT_EQ(Term().Foreground(kPlanLeft, kTop + 2), kWhite);      // the mark
  EXPECT_EQ(Term().Foreground(kPlanLeft + 2, kTop + 2), kWhite);  // the current name
  EXPECT_EQ(Term().Foreground(kPlanLeft + 2, kTop + 3), kGrey);
  EXPECT_EQ(Term().Foreground(kPlanLeft + 20, kTop + 3), kGrey);  // the time

  Term().Type(" ");  // Letters acknowledged: done, and the mark moves on at once
  ASSERT_TRUE(Term().WaitFor([&] {
    return PlanTask(4) == kMark + " Practice" + std::string(10, ' ');
  })) << Term().ScreenText();
  EXPECT_EQ(PlanTask(3), "  Letters      done ");
  EXPECT_EQ(Term().Foreground(kPlanLeft + 2, kTop + 2), kDarkGrey);
  EXPECT_EQ(Term().Foreground(kPlanLeft + 16, kTop + 2), kDarkGrey);
  Term().Type("s");
  ASSERT_TRUE(Term().WaitFor([&] { return PlanTask(4) == "  Practice  skipped "; }))
      << Term().ScreenText();
  EXPECT_EQ(PlanTask(5), kMark + " Long walk" + std::string(9, ' '));
  Term().Type("p");
  ASSERT_TRUE(Term().WaitFor([&] { return PlanTask(5) == kMark + " Long walk  paused "; }))
      << Term().ScreenText();
  EXPECT_EQ(Term().Foreground(kPlanLeft + 13, kTop + 4), kLightCyan);
  EXPECT_EQ(Term().Foreground(kPlanLeft + 2, kTop + 4), kWhite);
  Term().Type("\x1b");
  ASSERT_TRUE(Term().WaitFor([&] { return WideGridRow(24) == "Hit a key to continue."; }));
  EXPECT_EQ(PlanTask(5), kMark + " Long walk  paused ");  // the plan stays to the end
  Term().Type("k");
  EXPECT_EQ(Term().Finish(), 0);
  EXPECT_FALSE(Term().altScreen);
}

TEST_F(PlanTest, NothingBesideTheGridIn80x25AndAResizeSwitchesAtOnce) {
  StartWide();
  Term().Resize(80, 25);
  ASSERT_TRUE(Term().WaitForText("Hit a key to continue.")) << Term().ScreenText();
  Term().Type("x");
  ASSERT_TRUE(Term().WaitFor([&] { return GridRow(14) == "Statistics:"; })) << Term().ScreenText();
  ASSERT_TRUE(Term().WaitForSeconds(1));
  // The grid centred alone, exactly where it always was, and nothing beside it.
  EXPECT_EQ(GridRow(1), "          The current task is:");
  for (int row = 1; row <= 25; ++row) {
    const std::string text = Term().Row(row);  // the last 20 columns are blanks, one byte each
    EXPECT_EQ(Trim(text.substr(0, 20)), "") << row;
    EXPECT_EQ(text.substr(text.size() - 20), std::string(20, ' ')) << row;
  }
  EXPECT_EQ(Term().ScreenText().find("Today's plan:"), std::string::npos);

  Term().Resize(120, 30);
  ASSERT_TRUE(Term().WaitFor([&] { return PlanRow(1) == "Today's plan:"; })) << Term().ScreenText();
  EXPECT_EQ(PlanTask(3), kMark + " Letters" + std::string(11, ' '));
  EXPECT_EQ(PlanTask(5), "  Long walk" + std::string(9, ' '));
  EXPECT_EQ(WideGridRow(14), "Statistics:");

  Term().Resize(80, 25);
  ASSERT_TRUE(Term().WaitFor([&] { return GridRow(14) == "Statistics:"; })) << Term().ScreenText();
  EXPECT_EQ(Term().ScreenText().find("Today's plan:"), std::string::npos);
  EXPECT_EQ(GridRow(1), "          The current task is:");
  Term().Type("\x1b");
  ASSERT_TRUE(Term().WaitFor([&] { return AtFinalWait(); }));
  Term().Type("k");
  EXPECT_EQ(Term().Finish(), 0);
}

}  // namespace
}  // namespace dutybell

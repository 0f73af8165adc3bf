#include "screen/timer_screen.h"

#include "console/console.h"
#include "taskfile/task_file.h"
#include "tasks/task_table.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

const std::string kBar = "\u2502";  // code page 437's 179
const std::string kBlank(40, '\0');

class TimerScreenTest : public TimerScreenFixture {
 protected:
  uint8_t Attr(int column, int row) const { return platform.screen.AttrAt(column, row); }
};

TEST(FormatDurationTest, HoursMinutesSeconds) {
  struct Case {
    int32_t seconds;
    const char* text;
  } cases[] = {{0, "00:00:00"},      {59, "00:00:59"},      {3599, "00:59:59"},
               {3600, "01:00:00"},   {65535, "18:12:15"},   {65536, "18:12:16"},
               {359999, "99:59:59"}, {360000, "100:00:00"}, {72000, "20:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.seconds).ToString(), c.text);
}

TEST_F(TimerScreenTest, ActionBarVariants) {
  struct Case {
    bool pause, skip, defer, extend, paused;
    int32_t secondsLeft;
    std::string row24;
    uint8_t colour;
  } cases[] = {
      {true, true, true, true, false, 5,
       "  (P)ause" + kBar + "(S)kip" + kBar + "(D)efer" + kBar + "(E)xtend", 7},
      {true, true, true, true, true, 5,
       "un(P)ause" + kBar + "(S)kip" + kBar + "(D)efer" + kBar + "(E)xtend", 135},
      {false, true, false, true, false, 5, "(S)kip" + kBar + "(E)xtend", 7},
      {false, false, true, false, false, 5, "(D)efer", 7},
      {false, false, false, false, false, 5, "", 7},
      {true, true, true, true, false, 0, "<SPACE> = Acknowledge" + kBar + "(E)xtend", 7},
      {true, true, true, true, true, 0, "<SPACE> = Acknowledge" + kBar + "(E)xtend", 7},
      {true, true, true, false, false, 0, "<SPACE> = Acknowledge", 7},
  };
  for (const Case& c : cases) {
    task().CanPause = c.pause;
    task().CanSkip = c.skip;
    task().CanDefer = c.defer;
    task().CanExtend = c.extend;
    task().MinMinutes = 10;
    task().MaxMinutes = c.extend ? 12 : 10;
    task().Paused = c.paused;
    task().SecondsLeft = c.secondsLeft;
    DrawActionBar();
    EXPECT_EQ(Row(23), "Actions:  " + std::string(30, '\0'));
    EXPECT_EQ(Row(24), Padded(c.row24)) << c.row24;
    EXPECT_EQ(Attr(1, 24), c.colour) << c.row24;
    EXPECT_EQ(platform.screen.Attribute(), 7);
    EXPECT_EQ(platform.screen.CursorRow(), 25);
  }
}

TEST_F(TimerScreenTest, ExtensionLine) {
  struct Case {
    bool canExtend;
    uint16_t min, max, extra;
    std::string row7, row8;
    uint8_t colour;
  } cases[] = {
      {false, 5, 5, 0, Padded("      This task cannot be extended."), Padded(""), 11},
      {true, 10, 12, 2, Padded("  This task cannot be extended further."), Padded(""), 11},
      {true, 10, 12, 1, Padded("  You can extend this for 1 more minute"), Padded(""), 7},
      {true, 10, 12, 0, Padded(" You can extend this for 2 more minutes"), Padded(""), 7},
      // Three digits fill the row: the clear then blanks row 8.
      {true, 0, 100, 0, "You can extend this for 100 more minutes", Padded(""), 7},
      {true, 0, 1000, 0, "You can extend this for 1000 more minute", Padded("s"), 7},
      // The run-on's end goes with the next line that fits.
      {false, 5, 5, 0, Padded("      This task cannot be extended."), Padded(""), 11},
  };
  for (const Case& c : cases) {
    ClearVideoMemory();
    task().CanExtend = c.canExtend;
    task().MinMinutes = c.min;
    task().MaxMinutes = c.max;
    task().ExtraMinutes = c.extra;
    DrawCurrentTask();
    EXPECT_EQ(Row(7), c.row7);
    EXPECT_EQ(Row(8), c.row8);
    EXPECT_EQ(Attr(10, 7), c.colour);
    EXPECT_EQ(platform.screen.Attribute(), 7);
  }
}

TEST_F(TimerScreenTest, CurrentTaskPanelRows) {
  task().Name = "Correspondence";
  task().SecondsLeft = 1799;
  task().SecondsWorked = 1;
  DrawCurrentTask();
  EXPECT_EQ(Row(1), Padded("          The current task is:"));
  EXPECT_EQ(Row(2), kBlank);
  EXPECT_EQ(Row(3), Padded("             Correspondence"));
  EXPECT_EQ(Attr(14, 3), 15);
  EXPECT_EQ(Row(5), Padded("    ...which has 00:29:59 remaining."));
  EXPECT_EQ(Row(6), Padded(" You have worked 00:00:01 on this task."));
  EXPECT_EQ(Row(9), kBlank);  // an empty comment is not written

  task().Name = "";
  DrawCurrentTask();
  EXPECT_EQ(Row(3), Padded(""));  // still a cleared row

  // Centred by its width in cells: 6 narrow characters and 5 wide ones are 16 cells.
  task().Name = "\u015aroda \u4f1a\u8b70\u306e\u8cc7\u6599";
  DrawCurrentTask();
  EXPECT_EQ(Row(3), Padded(std::string(12, ' ') + "\u015aroda \u4f1a\u8b70\u306e\u8cc7\u6599"));
  EXPECT_EQ(platform.screen.CharAt(19, 3), U'\u4f1a');
  EXPECT_EQ(platform.screen.CharAt(20, 3), kWideTail);
}

// A name of 38 wide characters is 76 cells: on the panel it is cut at 38 cells, between two
// characters, so its row does not wrap and the rows below stay where they are.
TEST_F(TimerScreenTest, ANameOfThirtyEightWideCharactersIsCutAtTheRow) {
  std::string name;
  for (int i = 0; i < 38; ++i) name += "\u4f1a";
  task().Name = std::string_view(name);
  EXPECT_EQ(task().Name.Length(), 38u);  // the limit counts characters
  task().SecondsLeft = 60;
  DrawTaskPanels();
  EXPECT_EQ(Row(3), " " + name.substr(0, 19 * 3) + " ");
  EXPECT_EQ(platform.screen.CharAt(2, 3), U'\u4f1a');
  EXPECT_EQ(platform.screen.CharAt(39, 3), kWideTail);
  EXPECT_EQ(Row(4), kBlank);
  EXPECT_EQ(Row(5), Padded("    ...which has 00:01:00 remaining."));
  EXPECT_EQ(platform.titles.back().rfind(name + " - ", 0), 0u);  // the title has the whole name
}

// Every cell of the comment's rows, and of row 8, is blank after a short comment, whatever
// the comment before it left there: words that end a row late, a word too long for a row,
// wide characters, and an extension line that ran on into row 8.
TEST_F(TimerScreenTest, AShortCommentLeavesNothingOfALongerOneInRowsEightToThirteen) {
  std::string wide;
  for (int i = 0; i < 24; ++i) wide += i % 6 == 5 ? " " : "\u4f1a";
  const std::string earlier[] = {
      "Notes, documentation or the weekly review of everything that was done this week and "
      "all that is left for the next one, with a word or two more",
      "A " + std::string(45, 'x') + " word and then " + std::string(39, 'y') + " more",
      wide + " " + wide,
  };
  auto shown = [&](int row) {  // as the user sees it: code 0 is a blank cell
    std::string text = Row(row);
    for (char& c : text) c = c == '\0' ? ' ' : c;
    return text;
  };
  for (const std::string& comment : earlier) {
    ClearVideoMemory();
    task().CanExtend = true;
    task().MinMinutes = 0;
    task().MaxMinutes = 1099;
    task().Comment = WrapText(comment, 40);
    DrawCurrentTask();
    ASSERT_EQ(shown(8), "s" + std::string(39, ' '));
    int rowsReachingTheEnd = 0;  // rows whose last ten columns hold something
    for (int row = 9; row <= 13; ++row) rowsReachingTheEnd += shown(row).substr(30) != "          ";
    ASSERT_GE(rowsReachingTheEnd, 2) << comment;
    task().MaxMinutes = 5;
    task().Comment = WrapText("Short", 40);
    DrawCurrentTask();
    EXPECT_EQ(shown(8), std::string(40, ' ')) << comment;
    EXPECT_EQ(shown(9), "Short" + std::string(35, ' ')) << comment;
    for (int row = 10; row <= 13; ++row) EXPECT_EQ(shown(row), std::string(40, ' ')) << row;
    for (int row = 9; row <= 13; ++row) {
      for (int column = 1; column <= 40; ++column) {
        EXPECT_NE(platform.screen.CharAt(column, row), kWideTail) << column << ", " << row;
        EXPECT_EQ(Attr(column, row), 8) << column << ", " << row;
      }
    }
  }
  EXPECT_EQ(platform.screen.Attribute(), 7);
}

TEST_F(TimerScreenTest, StatisticsAndApproximations) {
  TaskCount = 3;
  TaskTable[0].SecondsWorked = 100;
  TaskTable[0].MinMinutes = 10;
  TaskTable[0].MaxMinutes = 20;
  TaskTable[0].ExtraMinutes = 5;  // extensions do not count
  TaskTable[1].SecondsWorked = 50;
  TaskTable[1].Done = true;
  TaskTable[1].MinMinutes = 30;
  TaskTable[1].MaxMinutes = 30;
  TaskTable[2].MinMinutes = 1;
  TaskTable[2].MaxMinutes = 2;
  TaskTable[3].SecondsWorked = 999;  // not a loaded slot
  ElapsedSeconds = 200;
  DrawStatistics();
  EXPECT_EQ(Row(14), "Statistics:" + std::string(29, '\0'));
  EXPECT_EQ(Attr(1, 14), 14);
  EXPECT_EQ(Row(15), Padded("Total time elapsed: 00:03:20"));
  EXPECT_EQ(Row(16), Padded("Time spent on tasks: 00:02:30"));
  EXPECT_EQ(Row(17), Padded("Time \"wasted\": 00:00:50"));
  EXPECT_EQ(Row(18), kBlank);
  EXPECT_EQ(Row(19), "Approximations:" + std::string(25, '\0'));
  EXPECT_EQ(Attr(1, 19), 14);
  EXPECT_EQ(Row(20), Padded("Minimum tasktime remaining: 00:11:00"));
  EXPECT_EQ(Row(21), Padded("Maximum tasktime remaining: 00:22:00"));
  EXPECT_EQ(Attr(1, 21), 7);
  TaskTable[0].Done = TaskTable[2].Done = true;
  DrawStatistics();
  EXPECT_EQ(Row(20), Padded("Minimum tasktime remaining: 00:00:00"));
  EXPECT_EQ(Row(21), Padded("Maximum tasktime remaining: 00:00:00"));
}

}  // namespace
}  // namespace dutybell

#include "taskfile/task_summary.h"

#include "console/console.h"
#include "tasks/task_table.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

const std::string kRule = [] {
  std::string rule;
  for (int i = 0; i < 40; ++i) rule += "\u2500";  // code page 437's 196
  return rule;
}();

class TaskSummaryTest : public ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    EnterNarrowMode();
  }
  TaskRecord& Add(const std::string& name, uint16_t min, uint16_t max) {
    TaskRecord& t = TaskTable[TaskCount++];
    t.Name = std::string_view(name);
    t.MinMinutes = min;
    t.MaxMinutes = max;
    t.CanExtend = min != max;
    return t;
  }
  uint8_t Attr(int column, int row) const { return platform.screen.AttrAt(column, row); }
};

TEST_F(TaskSummaryTest, NoTaskGivesOnlyTheHeading) {
  ShowTaskSummary();
  EXPECT_EQ(platform.output, "There are currently 0 tasks loaded:\r\n");
  EXPECT_EQ(Attr(1, 1), 14);
  EXPECT_EQ(platform.screen.Attribute(), 7);
}

TEST_F(TaskSummaryTest, FewTasksHaveRulesInTheirOwnColours) {
  Add("Practice", 30, 45).CanPause = true;
  Add("Stretch", 5, 5);
  TaskRecord& third = Add("Mail", 10, 10);
  third.CanSkip = third.CanDefer = true;
  ShowTaskSummary();
  std::vector<std::string> rows;
  for (int r = 1; r <= 9; ++r) rows.push_back(Row(r));
  EXPECT_EQ(rows, (std::vector<std::string>{
                      Padded("There are currently 3 tasks loaded:"), kRule,
                      Padded("Practice: 30min-45max."), Padded("Can pause, extend."), kRule,
                      Padded("Stretch: 5min-5max."), kRule, Padded("Mail: 10min-10max."),
                      Padded("Can skip, defer.")}));
  EXPECT_EQ(Attr(1, 2), 15);
  EXPECT_EQ(Attr(1, 3), 15);
  EXPECT_EQ(Attr(1, 5), 11);
  EXPECT_EQ(Attr(1, 6), 11);
  EXPECT_EQ(Attr(1, 7), 15);
  EXPECT_EQ(platform.output.substr(platform.output.find("Can pause"), 24),
            "Can pause, extend, \b\b.\r\n");
}

TEST_F(TaskSummaryTest, EightTasksHaveNoRules) {
  for (char digit = '0'; digit < '8'; ++digit) Add(std::string{'T', digit}, 1, 1);
  ShowTaskSummary();
  EXPECT_EQ(platform.output.find("\u2500"), std::string::npos);
  EXPECT_EQ(Row(2), Padded("T0: 1min-1max."));
  EXPECT_EQ(Row(3), Padded("T1: 1min-1max."));
  EXPECT_EQ(Attr(1, 3), 11);
  EXPECT_EQ(Attr(1, 4), 15);
}

// Seven tasks or fewer have rules while the list with them fits the 23 rows a terminal
// multiplexer leaves; lines too long for a row (wrapped by the console, wide characters two
// cells each) count the rows they take, and with too many the rules go: the heading stays on
// row 1.
TEST_F(TaskSummaryTest, RulesOnlyWhileTheListWithThemKeepsItsHeadingInView) {
  std::string wide;
  for (int i = 0; i < 38; ++i) wide += "\u4f1a";
  struct Case {
    const char* what;
    int tasks;
    bool actions;
    int longOnes;  // the last ones have this name
    std::string longName;
    bool rules;
  } cases[] = {
      {"seven without actions: 17 rows", 7, false, 0, "", true},
      {"six with actions: 21 rows", 6, true, 0, "", true},
      {"seven with actions: 24 rows", 7, true, 0, "", false},
      {"six, two of 38 letters: 23 rows", 6, true, 2, std::string(38, 'n'), true},
      {"six, three of 38 letters: 24 rows", 6, true, 3, std::string(38, 'n'), false},
      {"seven, three of 38 wide characters: 23 rows", 7, false, 3, wide, true},
      {"seven, four of 38 wide characters: 25 rows", 7, false, 4, wide, false},
  };
  for (const Case& c : cases) {
    platform.output.clear();
    ClearVideoMemory();
    GotoCell(1, 1);
    TaskCount = 0;
    for (int i = 0; i < c.tasks; ++i) {
      Add(i >= c.tasks - c.longOnes ? c.longName : "Task", 1, 65535).CanPause = c.actions;
      if (!c.actions) TaskTable[i].CanExtend = false;
    }
    ShowTaskSummary();
    DrawRule();
    WriteText("Hit a key to continue.");
    int rules = 0;
    for (std::size_t at = 0; (at = platform.output.find(kRule, at)) != std::string::npos;) {
      ++rules;
      at += kRule.size();
    }
    EXPECT_EQ(rules, c.rules ? c.tasks + 1 : 1) << c.what;  // the closing one always
    const std::string heading = "There are currently " + std::to_string(c.tasks) + " tasks loaded:";
    EXPECT_EQ(Row(1).substr(0, heading.size()), heading) << c.what;
    int lastRow = 25;
    while (lastRow > 1 && Row(lastRow).find("Hit a key") == std::string::npos) --lastRow;
    EXPECT_LE(lastRow, c.rules ? 23 : 25) << c.what;
  }
}

TEST_F(TaskSummaryTest, AMaximumBelowTheMinimumShowsEqualNumbers) {
  platform.dayOfWeek = 3;
  platform.AddKey(1, 'x');
  platform.AddKey(2, 27);
  platform.AddKey(3, 'k');
  RunOn("Lowered|8|30|20|y|n|n\r\n");
  const auto& summary = platform.waits.front();
  EXPECT_EQ(summary.rows[2], Padded("Lowered: 20min-20max."));
  EXPECT_EQ(summary.rows[3], Padded("Can pause."));
  EXPECT_EQ(summary.rows[4], kRule);
  EXPECT_EQ(summary.rows[5], Padded("Hit a key to continue."));
}

// A summary line wider than the row goes on to the next one; a wide character that would not
// fit the last cell goes with it, leaving the cell blank.
TEST_F(TaskSummaryTest, ALongNameOfWideCharactersWrapsWithoutBeingSplit) {
  std::string name = "a";
  for (int i = 0; i < 30; ++i) name += "\u4f1a";  // 1 + 60 cells
  Add(name, 5, 5);
  ShowTaskSummary();
  std::string first = "a", second;
  for (int i = 0; i < 19; ++i) first += "\u4f1a";  // 39 cells, then the last one blank
  for (int i = 0; i < 11; ++i) second += "\u4f1a";
  EXPECT_EQ(Row(3), first + " ");
  EXPECT_EQ(platform.screen.CharAt(40, 3), U' ');
  EXPECT_EQ(Row(4), Padded(second + ": 5min-5max."));
}

}  // namespace
}  // namespace dutybell

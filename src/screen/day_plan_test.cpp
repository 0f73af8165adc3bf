#include "screen/day_plan.h"

#include <string>

#include "devices/side_panel.h"
#include "tasks/task_table.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

const std::string kMark = "\x10";

class DayPlanTest : public ScriptedTest {
 protected:
  TaskRecord& AddTask(std::string_view name, int32_t worked = 0) {
    TaskRecord& task = TaskTable[TaskCount++];
    task.Name = name;
    task.SecondsWorked = worked;
    return task;
  }
  /// The row (from 0) as the plan fills it, at its own width or cut to `shown` cells.
  std::string PlanRow(int row, int shown = 0) const {
    return SidePanelRow(panel, row, shown > 0 ? shown : panel.width);
  }
  uint8_t Attr(int row, int column) const { return panel.rows[row].cells[column].Attribute; }
  SidePanel panel;
};

// Names in any script are measured in cells: the columns after them stand straight, and a
// name of wide characters too long for the panel is cut between two of them.
TEST_F(DayPlanTest, NamesAreMeasuredInCells) {
  AddTask("\u015aroda \u4f1a\u8b70", 65);  // 10 cells
  std::string wide;
  for (int i = 0; i < 38; ++i) wide += "\u4f1a";  // 76 cells
  AddTask("Mail", 5);
  FillDayPlan(&panel);
  ASSERT_EQ(panel.width, 29);  // mark, blank, 10 cells, the 17 kept
  EXPECT_EQ(PlanRow(2), kMark + " \u015aroda \u4f1a\u8b70" + std::string(9, ' ') + "00:01:05");
  EXPECT_EQ(panel.rows[2].cells[8].Character, U'\u4f1a');
  EXPECT_EQ(panel.rows[2].cells[9].Character, kWideTail);
  EXPECT_EQ(PlanRow(3), "  Mail" + std::string(15, ' ') + "00:00:05");
  TaskTable[1].Name = std::string_view(wide);
  FillDayPlan(&panel);
  ASSERT_EQ(panel.width, SidePanel::kMaxCols);
  std::string cut;
  for (int i = 0; i < 22; ++i) cut += "\u4f1a";  // 44 of the 45 cells left for it
  EXPECT_EQ(PlanRow(3), "  " + cut + std::string(10, ' ') + "00:00:05");
}

TEST_F(DayPlanTest, EachTaskInTableOrderWithItsStateAndItsTimeInTheGridsColours) {
  AddTask("Email", 65);
  TaskRecord& reading = AddTask("Reading", 1800);
  reading.Done = true;
  TaskRecord& exercise = AddTask("Exercise", 12);
  exercise.Done = exercise.Skipped = true;
  TaskRecord& review = AddTask("Review", 120);
  review.Paused = true;
  TaskRecord& late = AddTask("Late", 600);
  late.Done = true;
  late.LateSeconds = 30;
  CurrentTask = 3;
  FillDayPlan(&panel);

  // The mark and a blank, the longest name (8), a blank, the state (7), a blank, the time (8).
  ASSERT_EQ(panel.width, 27);
  EXPECT_EQ(PlanRow(0), Padded("Today's plan:", 27));
  EXPECT_EQ(Attr(0, 0), 14);
  EXPECT_EQ(PlanRow(1), std::string(27, ' '));
  struct Case {
    int row;
    std::string text;
    uint8_t nameAttr, stateAttr, timeAttr;
  } cases[] = {
      {2, "  Email" + std::string(12, ' ') + "00:01:05", 7, 7, 7},
      {3, "  Reading     done 00:30:00", 8, 8, 8},
      {4, "  Exercise skipped 00:00:12", 8, 8, 8},
      {5, kMark + " Review    paused 00:02:00", 15, 11, 15},
      {6, "  Late        done 00:10:00", 8, 8, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanRow(c.row), c.text) << c.row;
    EXPECT_EQ(Attr(c.row, 2), c.nameAttr) << c.row;
    EXPECT_EQ(Attr(c.row, 17), c.stateAttr) << c.row;
    EXPECT_EQ(Attr(c.row, 26), c.timeAttr) << c.row;
    EXPECT_EQ(panel.rows[c.row].keep, 17) << c.row;
  }
  EXPECT_EQ(Attr(5, 0), 15);  // the mark
  for (int r = 7; r < SidePanel::kRows; ++r) EXPECT_EQ(PlanRow(r), std::string(27, ' ')) << r;

  // Once the last task is done no task is current: no mark is left.
  review.Done = true;
  review.Paused = false;
  FillDayPlan(&panel);
  EXPECT_EQ(PlanRow(5), "  Review      done 00:02:00");
}

TEST_F(DayPlanTest, ANarrowColumnCutsTheNamesAndKeepsTheStateAndTheTime) {
  const std::string name = "Write the letters to the tax office on";  // 38, the most a name has
  AddTask(name, 3600).Done = true;
  AddTask("Tea", 5);
  CurrentTask = 1;
  FillDayPlan(&panel);
  ASSERT_EQ(panel.width, 2 + 38 + 17);
  struct Case {
    int shown;
    std::string first, second;
  } cases[] = {
      {57, "  " + name + "    done 01:00:00", kMark + " Tea" + std::string(44, ' ') + "00:00:05"},
      {40, "  " + name.substr(0, 21) + "    done 01:00:00",
       kMark + " Tea" + std::string(27, ' ') + "00:00:05"},
      {24, "  Write    done 01:00:00", kMark + " Tea" + std::string(11, ' ') + "00:00:05"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanRow(2, c.shown), c.first) << c.shown;
    EXPECT_EQ(PlanRow(3, c.shown), c.second) << c.shown;
    EXPECT_EQ(PlanRow(0, c.shown), Padded("Today's plan:", c.shown)) << c.shown;
  }
}

TEST_F(DayPlanTest, ADayLongerThanTheColumnShowsAStretchAroundTheCurrentTask) {
  const std::string noMore(22, ' ');
  struct Case {
    int tasks;
    int current;
    std::string firstShown, row1, row23;
  } cases[] = {
      // 22 fit, in rows 2 to 23; the last row stays blank, as the grid's does.
      {22, 21, "T00", noMore, kMark + " T21" + std::string(9, ' ') + "00:00:00"},
      {32, 0, "T00", noMore, Padded("  ... 11 more", 22)},
      {32, 20, "T10", Padded("  ... 10 more", 22), Padded("  ... 1 more", 22)},
      {32, 31, "T11", Padded("  ... 11 more", 22), noMore},
  };
  for (const Case& c : cases) {
    ResetTaskTable();
    for (int i = 0; i < c.tasks; ++i) AddTask((i < 10 ? "T0" : "T") + std::to_string(i));
    CurrentTask = static_cast<uint8_t>(c.current);
    FillDayPlan(&panel);
    const std::string label =
        std::to_string(c.tasks) + " tasks, current " + std::to_string(c.current);
    ASSERT_EQ(panel.width, 22) << label;
    EXPECT_EQ(PlanRow(2).substr(2, 3), c.firstShown) << label;
    EXPECT_EQ(PlanRow(1), c.row1) << label;
    EXPECT_EQ(PlanRow(23), c.row23) << label;
    EXPECT_EQ(PlanRow(24), noMore) << label;
    int marks = 0;
    for (int r = 2; r <= 23; ++r) marks += PlanRow(r).rfind(kMark, 0) == 0 ? 1 : 0;
    EXPECT_EQ(marks, 1) << label;
  }
}

TEST_F(DayPlanTest, ARunHandsThePlanOverWithThePanelsAndItLeavesWithTheGrid) {
  platform.AddKey(1, 'x');  // ends the wait after the summary
  platform.AddKey(3, ' ');  // acknowledges One, whose time was up at once
  platform.AddKey(5, 's');  // skips Two: the run ends
  platform.AddKey(6, 'k');  // ends the final wait
  ASSERT_EQ(RunOn("One|127|0|0|n|n|n\r\nTwo|127|1|1|n|y|n\r\n"), 0);
  ASSERT_GE(platform.waits.size(), 2u);
  EXPECT_TRUE(platform.waits.front().panel.empty());  // none before the run
  // The final wait: every key's effect is in the plan.
  const std::vector<std::string>& plan = platform.waits.back().panel;
  ASSERT_EQ(plan.size(), static_cast<std::size_t>(SidePanel::kRows));
  EXPECT_EQ(plan[0], Padded("Today's plan:", 22));
  EXPECT_EQ(plan[2].substr(0, 13), "  One    done");
  EXPECT_EQ(plan[3].substr(0, 13), "  Two skipped");
  EXPECT_GE(platform.sidePanelsShown, 4);  // each tick and each key
  EXPECT_EQ(platform.sidePanel.width, 0);  // gone with the 40 x 25 mode
}

TEST_F(DayPlanTest, NoTasksNoColumn) {
  FillDayPlan(&panel);
  EXPECT_EQ(panel.width, 0);
}

}  // namespace
}  // namespace dutybell

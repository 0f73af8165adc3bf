/*
 * Checks the task table's start-up values and queries on the real globals. These outlive a test,
 * so the fixture resets them before each one; Load then sets just the count and the Done flags,
 * which is all the open-task queries read.
 */
#include "tasks/task_table.h"

#include <gtest/gtest.h>

#include "program/program.h"

namespace dutybell {
namespace {

class TaskTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  // Slots past the new count keep the flags they had, since only the listed ones are written.
  void Load(std::initializer_list<bool> done) {
    TaskCount = 0;
    for (bool d : done) TaskTable[TaskCount++].Done = d;
  }
};

TEST_F(TaskTableTest, StartUpValues) {
  EXPECT_EQ(LastSecond, 255);
  EXPECT_EQ(TaskFileName, "tasks.ini");
  EXPECT_EQ(std::string(DayLetters), "SMTWTFS");
  for (int d = 0; d < 7; ++d) EXPECT_EQ(DayBits[d], 1 << d);
  EXPECT_EQ(FieldDelimiter, '|');
  EXPECT_EQ(TaskCount, 0);
  EXPECT_EQ(CurrentTask, 0);
  EXPECT_EQ(ElapsedSeconds, 0);
  EXPECT_FALSE(QuitRequested || Verbose || CheckOnly);
}

TEST_F(TaskTableTest, OpenTaskQueries) {
  Load({});
  EXPECT_EQ(FirstOpenTask(), -1);
  EXPECT_TRUE(AllTasksDone());
  Load({true, false, true});
  EXPECT_EQ(FirstOpenTask(), 1);
  EXPECT_FALSE(AllTasksDone());
  // 32 tasks, all done: nothing past slot 31 is looked at (the sanitizer would tell).
  TaskCount = 0;
  for (int i = 0; i < kTaskSlots; ++i) TaskTable[TaskCount++].Done = true;
  EXPECT_EQ(FirstOpenTask(), -1);
  EXPECT_TRUE(AllTasksDone());
  // A slot past the loaded ones is never taken for a task.
  Load({true});
  // The loop above left slot 1 done; open, it would make FirstOpenTask return 1 if the scan ran
  // past TaskCount.
  TaskTable[1].Done = false;
  EXPECT_EQ(FirstOpenTask(), -1);
  EXPECT_TRUE(AllTasksDone());
}

TEST_F(TaskTableTest, TimeAndExtensionQueries) {
  EXPECT_EQ(MinutesToSeconds(0), 0);
  EXPECT_EQ(MinutesToSeconds(1), 60);
  EXPECT_EQ(MinutesToSeconds(1200), 72000);
  // The largest 16-bit value, whose product needs the wider type.
  EXPECT_EQ(MinutesToSeconds(65535), 3932100);
  TaskRecord task;
  task.SecondsLeft = 0;
  EXPECT_TRUE(TimeIsUp(task));
  task.SecondsLeft = 1;
  EXPECT_FALSE(TimeIsUp(task));

  task.MinMinutes = 10;
  task.MaxMinutes = 12;
  task.CanExtend = true;
  // 10 + 0 and 10 + 1 stay below 12; 10 + 2 reaches it.
  for (int extra : {0, 1, 2}) {
    task.ExtraMinutes = static_cast<uint16_t>(extra);
    EXPECT_EQ(ExtensionAvailable(task), extra < 2) << extra;
    EXPECT_EQ(ExtensionExhausted(task), extra == 2) << extra;
  }
  // Exhausted without ever being extended, as 5 + 0 already equals the maximum.
  TaskRecord fixed;
  fixed.MinMinutes = fixed.MaxMinutes = 5;
  EXPECT_FALSE(ExtensionAvailable(fixed));
  EXPECT_TRUE(ExtensionExhausted(fixed));
}

}  // namespace
}  // namespace dutybell

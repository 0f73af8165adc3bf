/*
 * Checks how commands change the task table, which slot becomes current and when the run is asked
 * to end. Most tests load identical ten-to-twelve-minute tasks, adjust a few fields, apply
 * commands directly and inspect the globals. The last one feeds scripted keys through ReadCommand
 * instead.
 */
#include "program/commands.h"

#include "tests/test_fixture.h"

namespace dutybell {
namespace {

class CommandsTest : public ScriptedTest {
 protected:
  /// Loads `count` tasks that allow every action and have time left.
  void Load(int count) {
    TaskCount = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
      // A fresh record clears what an earlier Load in the same test left, such as extra minutes.
      TaskRecord& t = TaskTable[i] = TaskRecord();
      t.CanPause = t.CanSkip = t.CanDefer = true;
      t.MinMinutes = 10;
      t.MaxMinutes = 12;
      t.CanExtend = true;
      t.SecondsLeft = 600;
    }
  }
  TaskRecord& Current() { return TaskTable[CurrentTask]; }
};

TEST_F(CommandsTest, DeferGoesRoundTheOpenTasks) {
  Load(4);
  TaskTable[2].Done = true;
  CurrentTask = 1;
  TaskTable[1].SecondsLeft = 123;
  TaskTable[1].Paused = true;
  std::vector<int> visited;
  for (int i = 0; i < 3; ++i) {
    ApplyCommand(Command::CmdDefer);
    visited.push_back(CurrentTask);
  }
  // From slot 1 the search passes the done slot 2 and stops at 3, wraps to 0, then returns to 1.
  EXPECT_EQ(visited, (std::vector<int>{3, 0, 1}));
  EXPECT_EQ(TaskTable[1].SecondsLeft, 123);  // the deferred task keeps its state
  EXPECT_TRUE(TaskTable[1].Paused);
  EXPECT_FALSE(QuitRequested);
}

TEST_F(CommandsTest, DeferWithOneOpenTaskOrWithoutPermission) {
  Load(3);
  TaskTable[0].Done = TaskTable[2].Done = true;
  CurrentTask = 1;
  ApplyCommand(Command::CmdDefer);
  // Slot 2 is done, so the search runs off the end and falls back to the first open slot, which is
  // 1 itself.
  EXPECT_EQ(CurrentTask, 1);
  TaskTable[0].Done = false;
  TaskTable[1].CanDefer = false;
  ApplyCommand(Command::CmdDefer);
  EXPECT_EQ(CurrentTask, 1);
}

TEST_F(CommandsTest, SkipAndAcknowledgeContinueWithTheLowestOpenSlot) {
  Load(4);
  TaskTable[2].Done = true;
  CurrentTask = 1;
  ApplyCommand(Command::CmdSkip);
  EXPECT_TRUE(TaskTable[1].Done);
  // Slot 0 is chosen although slot 3 is the next open one after 1: finishing a task restarts from
  // the lowest slot.
  EXPECT_EQ(CurrentTask, 0);

  ApplyCommand(Command::CmdAcknowledge);  // time still runs: nothing
  EXPECT_FALSE(TaskTable[0].Done);
  TaskTable[0].SecondsLeft = 0;
  TaskTable[0].CanSkip = false;
  ApplyCommand(Command::CmdSkip);  // may not be skipped, even with its time up
  EXPECT_FALSE(TaskTable[0].Done);
  ApplyCommand(Command::CmdAcknowledge);
  EXPECT_TRUE(TaskTable[0].Done);
  // Slots 0, 1 and 2 are now done, which leaves 3 as the lowest open slot.
  EXPECT_EQ(CurrentTask, 3);
  EXPECT_FALSE(QuitRequested);

  ApplyCommand(Command::CmdSkip);  // the last open task: the run ends in the same call
  EXPECT_TRUE(QuitRequested);
  // With no open slot left, CurrentTask keeps its last value.
  EXPECT_EQ(CurrentTask, 3);
}

TEST_F(CommandsTest, ExtendTwiceOnATenToTwelveTask) {
  Load(1);
  for (int i = 1; i <= 3; ++i) ApplyCommand(Command::CmdExtend);
  // Ten minutes can grow to twelve, so two extensions of 60 seconds count and the third changes
  // nothing.
  EXPECT_EQ(Current().ExtraMinutes, 2);
  EXPECT_EQ(Current().SecondsLeft, 600 + 120);
  // Extending a task whose time is up gives it a minute to run.
  Load(1);
  Current().SecondsLeft = 0;
  ApplyCommand(Command::CmdExtend);
  EXPECT_EQ(Current().SecondsLeft, 60);
}

TEST_F(CommandsTest, PauseTogglesOnlyWhenAllowed) {
  Load(1);
  ApplyCommand(Command::CmdPause);
  EXPECT_TRUE(Current().Paused);
  ApplyCommand(Command::CmdPause);
  EXPECT_FALSE(Current().Paused);
  Current().CanPause = false;
  ApplyCommand(Command::CmdPause);
  EXPECT_FALSE(Current().Paused);
}

TEST_F(CommandsTest, QuitAndTheAllDoneCheck) {
  Load(2);
  ApplyCommand(Command::CmdNone);
  EXPECT_FALSE(QuitRequested);
  ApplyCommand(Command::CmdQuit);
  EXPECT_TRUE(QuitRequested);
  // QuitRequested is already true here; without the reset the last check would prove nothing about
  // the empty table.
  ResetProgramState();
  ApplyCommand(Command::CmdNone);  // an empty table is all done
  EXPECT_TRUE(QuitRequested);
}

TEST_F(CommandsTest, ReadCommandTakesOneKeyWithoutWaiting) {
  EXPECT_EQ(ReadCommand(), Command::CmdNone);
  struct Case {
    int key;
    Command command;
  } cases[] = {
      {'p', Command::CmdPause},  {'P', Command::CmdPause},  {'s', Command::CmdSkip},
      {'S', Command::CmdSkip},   {'d', Command::CmdDefer},  {'D', Command::CmdDefer},
      {'e', Command::CmdExtend}, {'E', Command::CmdExtend}, {' ', Command::CmdAcknowledge},
      {27, Command::CmdQuit},    {0, Command::CmdNone},     {'x', Command::CmdNone},
      {'q', Command::CmdNone},   {'\r', Command::CmdNone},  {0xF0, Command::CmdNone},
  };
  for (const Case& c : cases) platform.AddKey(0, c.key);
  // Keys come back in the order they were added, and an unmapped one is used up as CmdNone, so it
  // does not block the key behind it.
  for (const Case& c : cases) EXPECT_EQ(ReadCommand(), c.command) << "key " << c.key;
  EXPECT_TRUE(platform.keys.empty());
  EXPECT_TRUE(platform.waits.empty());  // never waited
}

}  // namespace
}  // namespace dutybell

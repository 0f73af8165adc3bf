#ifndef DUTYBELL_TESTS_TEST_FIXTURE_H_
#define DUTYBELL_TESTS_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include "console/console.h"
#include "program/program.h"
#include "tasks/task_table.h"
#include "tests/scripted_platform.h"

namespace dutybell {

/// Every global at its start-up value and the scripted platform installed.
class ScriptedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = ScriptedPlatform();
    ResetProgramState();
    SetHost(&platform);
  }
  /// Runs the program on a task file of the given bytes with the given switches.
  int RunOn(std::string_view fileBytes, const std::string& switches = "") {
    platform.commandLine = files.Write("tasks.ini", fileBytes) + " " + switches;
    return RunScripted(platform);
  }
  /// The row (1-based) of the screen as it is now.
  std::string Row(int row) const { return platform.screen.RowText(row); }

  ScriptedPlatform platform;
  TempDir files;
};

/// The timer screen's start: the 40 x 25 mode, every cell blank, one task loaded.
class TimerScreenFixture : public ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    EnterNarrowMode();
    ClearVideoMemory();
    TaskCount = 1;
  }
  TaskRecord& task() { return TaskTable[0]; }
};

/// The text padded with blanks to the width of a row.
inline std::string Padded(std::string_view text, std::size_t width = 40) {
  std::string row(text);
  row.resize(width, ' ');
  return row;
}

}  // namespace dutybell

#endif  // DUTYBELL_TESTS_TEST_FIXTURE_H_

#ifndef DUTYBELL_TESTS_TEST_FIXTURE_H_
#define DUTYBELL_TESTS_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "program/program.h"
#include "tasks/task_table.h"
#include "tests/scripted_platform.h"
#include "text/unicode.h"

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
  /// The lines written to a stream (the final report on the output), without their line ends.
  std::vector<std::string> Lines(Stream stream) const {
    std::vector<std::string> rows;
    const std::string& out = platform.streamed[static_cast<int>(stream)];
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t end = out.find("\r\n", at);
      rows.push_back(out.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return rows;
  }

  ScriptedPlatform platform;
  TempDir files;
};

/// The append dialogue on a task file of its own.
class DialogueTest : public ScriptedTest {
 protected:
  /// Runs the dialogue on a task file of `before` with the typed keys; gives the exit code.
  int Append(std::string_view before, std::string_view typed) {
    platform.AddKeys(1, typed);
    path = files.Write("tasks.ini", before);
    platform.commandLine = "/a " + path;
    return RunScripted(platform);
  }
  std::string File() const { return TempDir::Read(path); }
  std::string path;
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

/// The text padded with blanks to the width of a row, in cells (or cut to it, in bytes).
inline std::string Padded(std::string_view text, std::size_t width = 40) {
  std::string row(text);
  const std::size_t cells = static_cast<std::size_t>(TextWidth(text));
  if (cells < width) row.append(width - cells, ' ');
  if (cells == text.size()) row.resize(width);
  return row;
}

}  // namespace dutybell

#endif  // DUTYBELL_TESTS_TEST_FIXTURE_H_

#include "taskfile/task_summary.h"

#include "console/console.h"
#include "platform/platform.h"
#include "tasks/task_table.h"
#include "text/text_utils.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

// The rows the summary may take with its rules, heading to "Hit a key to continue.": those a
// terminal multiplexer's window leaves of a stock 80 x 24 terminal, which shows them all.
constexpr int kRowsWithRules = 23;

String255 MinutesLine(const TaskRecord& task) {
  String255 line(task.Name);
  line.Append(": ");
  line.Append(IntToStr(task.MinMinutes));
  line.Append("min-");
  line.Append(IntToStr(task.MaxMinutes));
  line.Append("max.");
  return line;
}

bool HasActions(const TaskRecord& task) {
  return task.CanPause || task.CanSkip || task.CanDefer || task.CanExtend;
}

// The rows a line ended with a line end takes from column 1: the console wraps it at the last
// column (a wide character that would straddle it goes to the next row whole), and a line that
// fills the last column moves on a row before its end.
int RowsTaken(std::string_view text) {
  int rows = 1;
  int column = 1;
  for (std::size_t at = 0; at < text.size();) {
    const int width = CharWidth(DecodeUtf8(text, &at));
    if (width == 0) continue;
    if (width == 2 && column == ScreenCols) {
      ++rows;
      column = 1;
    }
    column += width;
    if (column > ScreenCols) {
      ++rows;
      column = 1;
    }
  }
  return rows;
}

// Rules part the entries of a short list; where long lines would make the list with its rules
// longer than the rows in view, the rules go, so that the heading stays on the screen.
bool RulesFit() {
  if (TaskCount >= kScreenRows / 3) return false;
  int rows = 1 + 2;  // the heading; the closing rule and "Hit a key to continue."
  for (int i = 0; i < TaskCount; ++i) {
    rows += 1 + RowsTaken(MinutesLine(TaskTable[i])) + (HasActions(TaskTable[i]) ? 1 : 0);
  }
  return rows <= kRowsWithRules;
}

}  // namespace

void ShowTaskSummary() {
  SetColor(14);
  String255 line("There are currently ");
  line.Append(IntToStr(TaskCount));
  line.Append(" tasks loaded:");
  WriteLine(line);
  const bool rules = RulesFit();
  for (int i = 0; i < TaskCount; ++i) {
    const TaskRecord& task = TaskTable[i];
    SetColor(i % 2 == 0 ? 15 : 11);
    if (rules) DrawRule();
    WriteLine(MinutesLine(task));
    if (HasActions(task)) {
      WriteText("Can ");
      if (task.CanPause) WriteText("pause, ");
      if (task.CanSkip) WriteText("skip, ");
      if (task.CanDefer) WriteText("defer, ");
      if (task.CanExtend) WriteText("extend, ");
      WriteText("\b\b.");
      EndLine();
    }
  }
  SetColor(7);
}

}  // namespace dutybell

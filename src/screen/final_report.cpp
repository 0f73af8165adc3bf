#include "screen/final_report.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "screen/timer_screen.h"
#include "tasks/task_table.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

// The widest line the report writes: one short of the 80 columns, so that a terminal that
// wraps at the last column adds no empty row.
constexpr std::size_t kWidest = 79;

std::string MinutesRange(const TaskRecord& task) {
  std::string range = std::to_string(task.MinMinutes);
  if (task.MaxMinutes != task.MinMinutes) range += "-" + std::to_string(task.MaxMinutes);
  return range + " min";
}

std::string OutcomeText(uint8_t slot) {
  const TaskRecord& task = TaskTable[slot];
  std::string text;
  switch (OutcomeOf(slot)) {
    case TaskOutcome::kDone:
      text = "done";
      break;
    case TaskOutcome::kLate:
      text = "acknowledged ";
      text += FormatDuration(task.LateSeconds).View();
      text += " late";
      break;
    case TaskOutcome::kSkipped:
      text = "skipped";
      break;
    case TaskOutcome::kDeferred:
      text = "deferred, not reached";
      break;
    case TaskOutcome::kOpen:
      text = "open when the run ended";
      break;
  }
  if (task.ExtraMinutes > 0) {
    text += ", extended by " + std::to_string(task.ExtraMinutes) +
            (task.ExtraMinutes == 1 ? " minute" : " minutes");
  }
  return text;
}

/// Padded with blanks to `width` cells.
std::string PaddedTo(std::string text, std::size_t width) {
  const auto cells = static_cast<std::size_t>(TextWidth(text));
  if (cells < width) text.append(width - cells, ' ');
  return text;
}

/// The name as the grid shows it: at most as wide as 38 narrow letters, a name of wide ones cut
/// there, between two characters, so that its column and the times after it fit the row.
std::string_view NameShown(const TaskRecord& task) { return FitToCells(task.Name.View(), 38); }

/// Each task of the day on a line of its own: name, time worked, minimum-maximum, outcome.
void ShowTaskLines() {
  if (TaskCount == 0) return;
  WriteLine("Tasks:");
  std::size_t nameWidth = 0;
  std::size_t rangeWidth = 0;
  for (uint8_t slot = 0; slot < TaskCount && slot < kTaskSlots; ++slot) {
    nameWidth =
        std::max(nameWidth, static_cast<std::size_t>(TextWidth(NameShown(TaskTable[slot]))));
    rangeWidth = std::max(rangeWidth, MinutesRange(TaskTable[slot]).size());
  }
  for (uint8_t slot = 0; slot < TaskCount && slot < kTaskSlots; ++slot) {
    const TaskRecord& task = TaskTable[slot];
    std::string line = PaddedTo(std::string(NameShown(task)), nameWidth) + "  ";
    const auto timeColumn = static_cast<std::size_t>(TextWidth(line));  // in cells
    line += FormatDuration(task.SecondsWorked).View();
    line += "  " + PaddedTo(MinutesRange(task), rangeWidth) + "  ";
    const std::string outcome = OutcomeText(slot);
    if (static_cast<std::size_t>(TextWidth(line)) + outcome.size() > kWidest) {
      // A long name leaves no room: the outcome goes under the times, on a line of its own.
      line.erase(line.find_last_not_of(' ') + 1);
      WriteLine(line);
      const std::size_t room = kWidest - std::min(kWidest - 2, outcome.size());
      line.assign(std::min(timeColumn, room), ' ');
    }
    WriteLine(line + outcome);
  }
}

}  // namespace

void ShowFinalReport() {
  ShowTaskLines();
  WriteLine("Statistics:");
  const RunTimeLines times = FormatRunTimes();
  WriteLine(times.elapsed);
  WriteLine(times.worked);
  WriteLine(times.wasted);
  WriteText(AllTasksDone() ? "A" : "Not a");
  WriteLine("ll tasks were completed!");
}

}  // namespace dutybell

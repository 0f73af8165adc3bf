/*
 * Keeps the day's tasks and the run-wide values as globals and answers questions about them. The
 * first TaskCount slots are the loaded ones, and the loops stop at kTaskSlots too, so a count too
 * high cannot lead them past the array. The queries change nothing; an outcome is worked out
 * afresh from the task's flags on each call.
 */
#include "tasks/task_table.h"

namespace dutybell {

// Their start-up values are set by ResetTaskTable, which the program calls first.
TaskRecord TaskTable[kTaskSlots];
uint8_t TaskCount;
uint8_t CurrentTask;
int32_t ElapsedSeconds;
uint8_t LastSecond;
bool QuitRequested;
std::string TaskFileName;
bool TaskFileNamed;
bool Verbose;
bool CheckOnly;

void ClearTaskSlots() {
  for (TaskRecord& task : TaskTable) task = TaskRecord();
}

void ResetTaskTable() {
  ClearTaskSlots();
  TaskCount = 0;
  CurrentTask = 0;
  ElapsedSeconds = 0;
  LastSecond = 255;  // outside 0-59, so the first tick of the run always counts
  QuitRequested = false;
  TaskFileName = "tasks.ini";
  TaskFileNamed = false;
  Verbose = false;
  CheckOnly = false;
}

bool TimeIsUp(const TaskRecord& task) { return task.SecondsLeft <= 0; }

// The sum is taken in int, so large 16-bit minutes cannot wrap round to a small value.
bool ExtensionExhausted(const TaskRecord& task) {
  return task.MinMinutes + task.ExtraMinutes >= task.MaxMinutes;
}

bool ExtensionAvailable(const TaskRecord& task) {
  return task.CanExtend && task.MinMinutes + task.ExtraMinutes < task.MaxMinutes;
}

int32_t MinutesToSeconds(uint16_t minutes) { return static_cast<int32_t>(minutes) * 60; }

int16_t FirstOpenTask() {
  for (int i = 0; i < TaskCount && i < kTaskSlots; ++i) {
    if (!TaskTable[i].Done) return static_cast<int16_t>(i);
  }
  return -1;
}

bool AllTasksDone() {
  for (int i = 0; i < TaskCount && i < kTaskSlots; ++i) {
    if (!TaskTable[i].Done) return false;
  }
  return true;
}

// Done is looked at first, so a task deferred and later acknowledged counts as done or late. A
// deferred task that is current again counts as open.
TaskOutcome OutcomeOf(uint8_t slot) {
  const TaskRecord& task = TaskTable[slot];
  if (task.Done) {
    if (task.Skipped) return TaskOutcome::kSkipped;
    return task.LateSeconds > 0 ? TaskOutcome::kLate : TaskOutcome::kDone;
  }
  return task.Deferred && slot != CurrentTask ? TaskOutcome::kDeferred : TaskOutcome::kOpen;
}

int32_t TotalSecondsWorked() {
  int32_t worked = 0;
  for (int i = 0; i < TaskCount && i < kTaskSlots; ++i) worked += TaskTable[i].SecondsWorked;
  return worked;
}

}  // namespace dutybell

#include "program/clock_tick.h"

#include "console/console.h"
#include "screen/timer_screen.h"
#include "tasks/task_table.h"

namespace dutybell {

void ClockTick() {
  if (CurrentSecond() == LastSecond) return;
  // The second reading is the one kept, so a change between the two readings is absorbed
  // into this tick.
  LastSecond = CurrentSecond();
  ++ElapsedSeconds;
  TaskRecord& task = TaskTable[CurrentTask];
  if (task.SecondsLeft > 0 && !task.Paused) {
    --task.SecondsLeft;
    ++task.SecondsWorked;
  } else if (!task.Paused && TaskCount > 0) {
    // With no task loaded the one pass of the run works on the blank slot 0; it stays silent.
    SoundAlarm();
  }
  DrawTaskPanels();
}

}  // namespace dutybell

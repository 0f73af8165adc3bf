#include "program/clock_tick.h"

#include "console/console.h"
#include "platform/platform.h"
#include "screen/timer_screen.h"

namespace dutybell {

bool TimeUpAnnounced[kTaskSlots];

void ResetClockTick() {
  for (bool& announced : TimeUpAnnounced) announced = false;
}

namespace {

void AnnounceTimeUp(uint8_t slot) {
  TimeUpAnnounced[slot] = true;
  Host().AnnounceTimeUp(TaskTable[slot].Name);
}

}  // namespace

void ClockTick() {
  if (CurrentSecond() == LastSecond) return;
  // The second reading is the one kept, so a change between the two readings is absorbed
  // into this tick.
  LastSecond = CurrentSecond();
  ++ElapsedSeconds;
  TaskRecord& task = TaskTable[CurrentTask];
  // Its time was up before this second and the user has not dealt with it yet, paused or not.
  if (task.SecondsLeft <= 0 && TaskCount > 0) ++task.LateSeconds;
  if (task.SecondsLeft > 0 && !task.Paused) {
    --task.SecondsLeft;
    ++task.SecondsWorked;
    // Counted down to nothing: the moment the time comes up, a first one or an extension's.
    if (task.SecondsLeft == 0) AnnounceTimeUp(CurrentTask);
  } else if (AlarmSounds(task)) {
    // With no task loaded the one pass of the run works on the blank slot 0; it stays silent.
    // A task with no minimum is up from the start: its first alarm is its moment.
    if (!TimeUpAnnounced[CurrentTask]) AnnounceTimeUp(CurrentTask);
    SoundAlarm();
  }
  AlarmBlinkBlank = false;  // each tick shows its time left for the first half of its second
  DrawTaskPanels();
}

}  // namespace dutybell

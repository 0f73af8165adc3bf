#ifndef DUTYBELL_PROGRAM_CLOCK_TICK_H_
#define DUTYBELL_PROGRAM_CLOCK_TICK_H_

#include "tasks/task_table.h"

namespace dutybell {

/// Whether a slot's time-up has been announced: a task that comes back to the alarm after a
/// pause or a deferral is not announced again; one whose extension runs out is.
extern bool TimeUpAnnounced[kTaskSlots];

/// Puts the clock tick's record of announcements back to its start-up values.
void ResetClockTick();

/// Counts one second when the clock's seconds value has changed since the last tick (however
/// far it moved), sounds the alarm once the current task's time is up, announces each time-up
/// once, and redraws the panels.
void ClockTick();

}  // namespace dutybell

#endif  // DUTYBELL_PROGRAM_CLOCK_TICK_H_

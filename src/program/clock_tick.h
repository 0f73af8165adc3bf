#ifndef DUTYBELL_PROGRAM_CLOCK_TICK_H_
#define DUTYBELL_PROGRAM_CLOCK_TICK_H_

namespace dutybell {

/// Counts one second when the clock's seconds value has changed since the last tick (however
/// far it moved), sounds the alarm once the current task's time is up, and redraws the panels.
void ClockTick();

}  // namespace dutybell

#endif  // DUTYBELL_PROGRAM_CLOCK_TICK_H_

#ifndef DUTYBELL_SCREEN_TIMER_SCREEN_H_
#define DUTYBELL_SCREEN_TIMER_SCREEN_H_

#include <cstdint>

#include "text/short_string.h"

namespace dutybell {

struct TaskRecord;
/// The alarm sounds on every tick while the current task's time is up and it is not paused,
/// until the run ends.
bool AlarmSounds(const TaskRecord& task);

/// The alarm's blink, drawn by the program since many terminals draw no blink attribute: while
/// the alarm sounds, the time left shows from each tick until half a second after it, and its
/// row is blank from then until the next tick.
extern bool AlarmBlinkBlank;
void ResetTimerScreen();

/// HH:MM:SS; hours take as many digits as they need from 100 on.
ShortString<16> FormatDuration(int32_t seconds);

/// The three lines of time spent in the run, as the statistics panel and the final report show
/// them: elapsed, on tasks, and "wasted" (elapsed less worked).
struct RunTimeLines {
  String255 elapsed;
  String255 worked;
  String255 wasted;
};
RunTimeLines FormatRunTimes();

/// Rows 1 to 13: the current task, its times, its extension line and its comment.
void DrawCurrentTask();
/// Rows 14 to 21: elapsed, worked and wasted time, and the approximations.
void DrawStatistics();
/// Rows 23 and 24: the keys that act on the current task now.
void DrawActionBar();
/// What a tick redraws: the current task, the statistics, the day's plan beside the grid, and
/// the terminal's title (the current task and its time left) and progress.
void DrawTaskPanels();

}  // namespace dutybell

#endif  // DUTYBELL_SCREEN_TIMER_SCREEN_H_

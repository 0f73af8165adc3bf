#ifndef DUTYBELL_TASKS_TASK_TABLE_H_
#define DUTYBELL_TASKS_TASK_TABLE_H_

#include <cstdint>
#include <string>

#include "text/short_string.h"

namespace dutybell {

/// One task of today's run.
struct TaskRecord {
  ShortString<38> Name;
  uint8_t Days = 0;
  uint16_t MinMinutes = 0;
  uint16_t MaxMinutes = 0;
  uint16_t ExtraMinutes = 0;
  bool CanPause = false;
  bool CanSkip = false;
  bool CanDefer = false;
  bool CanExtend = false;
  bool Done = false;
  bool Paused = false;
  int32_t SecondsLeft = 0;
  int32_t SecondsWorked = 0;
  ShortString<199> Comment;
  // How the run went with it, for the report and the journal.
  bool Skipped = false;     // Done by Skip rather than acknowledged
  bool Deferred = false;    // Defer moved on from it at least once
  int32_t LateSeconds = 0;  // ticks counted while it was current with its time up
};

/// What became of a task by the end of the run.
enum class TaskOutcome : uint8_t {
  kDone,  // acknowledged before its alarm sounded
  kLate,  // acknowledged after LateSeconds of alarm (or pause) with its time up
  kSkipped,
  kDeferred,  // deferred and not reached again before the run ended
  kOpen,      // open when the run ended
};

inline constexpr int kTaskSlots = 32;

/// What one key asks for.
enum class Command : uint8_t {
  CmdNone = 0,
  CmdPause = 1,
  CmdSkip = 2,
  CmdDefer = 3,
  CmdExtend = 4,
  CmdAcknowledge = 5,
  CmdQuit = 6,
};

// The table of today's tasks and the run-wide values, with their start-up values.
extern TaskRecord TaskTable[kTaskSlots];
extern uint8_t TaskCount;
extern uint8_t CurrentTask;
extern int32_t ElapsedSeconds;
extern uint8_t LastSecond;
extern bool QuitRequested;
extern std::string TaskFileName;  // as long as the system takes
extern bool TaskFileNamed;        // the user named it: no other place is looked in or suggested
extern bool Verbose;
extern bool CheckOnly;

inline constexpr char FieldDelimiter = '|';
inline constexpr char DayLetters[] = "SMTWTFS";
inline constexpr uint8_t DayBits[7] = {1, 2, 4, 8, 16, 32, 64};
inline constexpr char SwitchChars[] = "-/";

/// Puts every run-wide value back to its start-up value and blanks all 32 slots.
void ResetTaskTable();
/// Blanks all 32 slots: empty texts, zero numbers, false flags.
void ClearTaskSlots();

bool TimeIsUp(const TaskRecord& task);
bool ExtensionExhausted(const TaskRecord& task);
bool ExtensionAvailable(const TaskRecord& task);
int32_t MinutesToSeconds(uint16_t minutes);
/// The lowest loaded slot whose task is open, or -1.
int16_t FirstOpenTask();
/// True when every loaded task is done, and for an empty table.
bool AllTasksDone();
/// What became of the task in `slot` (a loaded one), as the run stands now.
TaskOutcome OutcomeOf(uint8_t slot);
/// The SecondsWorked of every loaded task, done or not.
int32_t TotalSecondsWorked();

}  // namespace dutybell

#endif  // DUTYBELL_TASKS_TASK_TABLE_H_

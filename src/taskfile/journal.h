#ifndef DUTYBELL_TASKFILE_JOURNAL_H_
#define DUTYBELL_TASKFILE_JOURNAL_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tasks/task_table.h"

namespace dutybell {

// The journal: one tab-separated line for each task of each run, appended when the run ends.

/// The local date and time at which the run started; noted by NoteRunStart.
extern LocalTime RunStartedAt;

/// What of each task an earlier run of the same day put in the journal already: the lines of a
/// day that goes on hold only the rest, and none for a task with nothing new.
struct JournaledPart {
  bool any = false;  // the journal holds a line of the day for it
  int32_t seconds = 0;
  uint16_t extensions = 0;
  TaskOutcome outcome = TaskOutcome::kOpen;
};
extern JournaledPart Journaled[kTaskSlots];

void ResetJournal();
void NoteRunStart();

/// Where the journal is: DUTYBELL_JOURNAL's path, else journal.tsv in the state folder. "" when
/// DUTYBELL_JOURNAL is "off", and when no place is known (then `why` says so).
std::string JournalPath(std::string* why);

/// The journal's first line, written when the file is new.
inline constexpr std::string_view kJournalHeader =
    "# date\tstarted\ttask\tworked seconds\tminimum minutes\tmaximum minutes\toutcome\t"
    "extensions\n";

/// The word the journal keeps for an outcome.
std::string_view OutcomeWord(TaskOutcome outcome);

/// One task's line: the run's start, the task, and what the run did with it.
std::string JournalLine(const LocalTime& started, std::string_view name, int32_t workedSeconds,
                        uint16_t minMinutes, uint16_t maxMinutes, TaskOutcome outcome,
                        uint16_t extensions);

/// Whether a task's line goes into the journal, and what it then holds beyond `before`.
bool JournalsAnything(const JournaledPart& before, int32_t seconds, uint16_t extensions,
                      TaskOutcome outcome);

/// The run's lines: one for each loaded task, in table order, less what Journaled holds.
std::string JournalRecords();

/// Appends lines to the journal: "" when they were written (or the journal is off), otherwise
/// the one line that says why not.
std::string AppendToJournal(std::string_view records);

/// Appends the run's lines to the journal: "" when they were written (or the journal is off),
/// otherwise the one line that says why not.
std::string AppendRunToJournal();

/// One line of the journal, read back.
struct JournalRecord {
  std::chrono::year_month_day date;
  std::string name;  // UTF-8, as the task table holds names
  int32_t workedSeconds = 0;
  uint16_t minMinutes = 0;
  uint16_t maxMinutes = 0;
  TaskOutcome outcome = TaskOutcome::kOpen;
  uint16_t extensions = 0;
};

/// Reads one line (without its line end): "" when it is a record, otherwise what is wrong.
std::string ParseJournalLine(std::string_view line, JournalRecord* record);

}  // namespace dutybell

#endif  // DUTYBELL_TASKFILE_JOURNAL_H_

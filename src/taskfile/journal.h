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

/// The run's lines: one for each loaded task, in table order.
std::string JournalRecords();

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

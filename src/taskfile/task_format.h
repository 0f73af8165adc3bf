#ifndef DUTYBELL_TASKFILE_TASK_FORMAT_H_
#define DUTYBELL_TASKFILE_TASK_FORMAT_H_

#include <cstdint>
#include <string_view>

#include "tasks/task_table.h"
#include "text/short_string.h"

namespace dutybell {

// The task file's format, which the loader reads and the append writes.

/// Code 26: the file ends there, whatever follows.
inline constexpr char kEndOfFileMark = 26;

/// A task line's fields, in their order, numbered from 1 as GetField counts them.
enum TaskField : uint8_t {
  kNameField = 1,
  kDaysField,
  kMinMinutesField,
  kMaxMinutesField,
  kCanPauseField,
  kCanSkipField,
  kCanDeferField,
  kCommentField,
};

/// Seven characters, the day's letter where its bit is set, "-" where not; bit 7 is no day.
std::string_view DaysToLetters(uint8_t days);

/// The task line that the loader reads back as this task: its fields in their order, a
/// delimiter after each but the comment, the whole cut at 255 characters. A task that may not
/// be extended has its maximum equal to its minimum.
String255 FormatTaskLine(const TaskRecord& task);

}  // namespace dutybell

#endif  // DUTYBELL_TASKFILE_TASK_FORMAT_H_

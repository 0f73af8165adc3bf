#ifndef DUTYBELL_TASKFILE_TASK_FILE_H_
#define DUTYBELL_TASKFILE_TASK_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "taskfile/task_format.h"
#include "tasks/task_table.h"
#include "text/short_string.h"

namespace dutybell {

/// Neither empty nor starting with "#".
bool IsDataLine(std::string_view line);
/// A task line split once and its numbers read once, as the loader takes them: each field as
/// FieldOf gives it (MissingField past the last), each number as StrToInt reads it.
struct TaskLine {
  /// The fields every line is read for: the name, the days, the minimum and the maximum.
  std::string_view fields[kMaxMinutesField];
  /// The rest of the line after the maximum's delimiter (MissingField when there is none): the
  /// fields from the fifth on, split only for a line that is loaded.
  std::string_view rest;
  int32_t days = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  bool daysRead = false;  // each number's field is one that ParseInteger reads
  bool minimumRead = false;
  bool maximumRead = false;
  /// The line reads as it is written: the three numbers read and in range, the maximum not
  /// below the minimum, the name of at most 38 bytes.
  bool usual = false;

  /// Any field, a later one found in the rest.
  std::string_view Field(TaskField field) const;
  /// The day set: the low 8 bits of the days.
  uint8_t DaySet() const { return static_cast<uint8_t>(days); }
};

/// `line` split at FieldDelimiter and its numbers read, in one walk along it.
TaskLine ParseTaskLine(std::string_view line);
/// Fills one slot from a parsed data line.
void LoadLineIntoSlot(const TaskLine& line, TaskRecord* slot);
/// The comment's words in lines narrower than `width` columns, filled out with code-0 words.
String255 WrapText(std::string_view text, uint8_t width);
/// TaskFileName between double quotes, as the messages show it.
std::string QuotedTaskFileName();
/// Where an installed `file` (relative to the install prefix, unless absolute) lies for the
/// program at `executable`, installed in the prefix's `bindir`; "" when the program's folder is
/// not such a folder.
std::string InstalledFile(std::string_view executable, std::string_view bindir,
                          std::string_view file);
/// The example task file's absolute path where this program's installation puts it; the
/// relative one of the installation when the program stands in no installed folder.
std::string ExampleTasksPath();
/// Ends the program through FatalError for a task file that cannot serve `use`, saying why (a
/// missing file with how to start one).
[[noreturn]] void RefuseTaskFile(const FileCheck& check, FileUse use);
/// Returns when the task file can serve `use`; otherwise ends the program through FatalError,
/// saying why (a missing file with how to start one).
void RequireTaskFile(FileUse use);
/// Reads today's tasks from the task file named by TaskFileName into the table; unless only
/// checking, shows the summary and waits for a key.
void LoadTaskFile();

}  // namespace dutybell

#endif  // DUTYBELL_TASKFILE_TASK_FILE_H_

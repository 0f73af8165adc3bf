#ifndef DUTYBELL_TASKFILE_TASK_FILE_H_
#define DUTYBELL_TASKFILE_TASK_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tasks/task_table.h"
#include "text/short_string.h"

namespace dutybell {

/// Neither empty nor starting with "#".
bool IsDataLine(std::string_view line);
/// The low 8 bits of field 2.
uint8_t ParseDaySet(std::string_view line);
/// Fills one slot from a data line whose day set is `days`.
void LoadLineIntoSlot(std::string_view line, uint8_t days, TaskRecord* slot);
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

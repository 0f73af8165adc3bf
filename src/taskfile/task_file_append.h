#ifndef DUTYBELL_TASKFILE_TASK_FILE_APPEND_H_
#define DUTYBELL_TASKFILE_TASK_FILE_APPEND_H_

#include <cstdint>
#include <memory>
#include <string>

#include "devices/locked_append.h"
#include "taskfile/text_encoding.h"
#include "tasks/task_table.h"

namespace dutybell {

/// The task file named by TaskFileName, opened once for the append and checked through that
/// open: a regular file that may be written, with no end-of-file mark before its last 128
/// bytes. Otherwise the program ends through FatalError, saying why. `encoding`: what the file
/// holds, so that the dialogue takes only what it can hold.
std::unique_ptr<AppendFile> OpenTaskFileForAppend(TextEncoding* encoding);

/// The end of the message that refuses a character for a DOS file, naming the file.
std::string DosFileLacks(const std::string& quotedFileName);

enum class AppendOutcome : uint8_t { kAppended, kInterrupted };

/// Appends the task to the file opened by OpenTaskFileForAppend: a comment line with its days'
/// letters, its task line and an empty line, in the file's own encoding and line ends, in one
/// write under the file's lock, after one read of the file under that lock. A mark among the
/// last 128 bytes is cut first, and an unended last line ended. When the name has come to
/// refer to another file (an editor's save), the file now named takes the task. kInterrupted
/// when the user stopped the wait for the lock, with nothing written; on any failure the file
/// is left as it was and the program ends through FatalError, saying why.
AppendOutcome AppendTask(std::unique_ptr<AppendFile> file, const TaskRecord& task);

}  // namespace dutybell

#endif  // DUTYBELL_TASKFILE_TASK_FILE_APPEND_H_

#ifndef DUTYBELL_CMDLINE_APPEND_TASK_H_
#define DUTYBELL_CMDLINE_APPEND_TASK_H_

#include <cstdint>
#include <string_view>

#include "text/short_string.h"

namespace dutybell {

/// Puts the dialogue's working text back to its start-up value.
void ResetTaskEntry();

/// The question-and-answer dialogue that appends one task to the task file; ends the program
/// (exit code 2, or 3 through FatalError when the task cannot be added).
[[noreturn]] void AppendTaskInteractive();

/// One key: true for Y or y. The key is echoed upper-cased.
bool AskYesNo();
/// Seven characters, the day's letter where its bit is set, "-" where not.
ShortString<7> DaysToLetters(uint8_t days);
/// One row of the day-value table.
void ShowDaysRow(uint8_t days);

}  // namespace dutybell

#endif  // DUTYBELL_CMDLINE_APPEND_TASK_H_

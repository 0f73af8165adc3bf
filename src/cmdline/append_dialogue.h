#ifndef DUTYBELL_CMDLINE_APPEND_DIALOGUE_H_
#define DUTYBELL_CMDLINE_APPEND_DIALOGUE_H_

#include <cstdint>

namespace dutybell {

/// The question-and-answer dialogue that appends one task to the task file; ends the program
/// (exit code 2, or 3 through FatalError when the task cannot be added).
[[noreturn]] void AppendTaskInteractive();

/// One key: true for Y or y. The key is echoed upper-cased.
bool AskYesNo();
/// One row of the day-value table.
void ShowDaysRow(uint8_t days);

}  // namespace dutybell

#endif  // DUTYBELL_CMDLINE_APPEND_DIALOGUE_H_

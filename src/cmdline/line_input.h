#ifndef DUTYBELL_CMDLINE_LINE_INPUT_H_
#define DUTYBELL_CMDLINE_LINE_INPUT_H_

#include <functional>

#include "text/short_string.h"

namespace dutybell {

enum class InputResult { kLine, kEnd, kInterrupted };

/// Reads one typed line with echo: printable keys are taken until 126 are held, Backspace removes
/// the last one, Esc the whole line, Enter ends it; keys without a character are ignored.
/// kEnd at the end of input or Ctrl-D on an empty line; kInterrupted on Ctrl-C. The `refused`
/// character (when not 0) is not taken: `onRefused` is called, and the line so far echoed again.
InputResult ReadInputLine(ShortString<126>* line, char refused = '\0',
                          const std::function<void()>& onRefused = nullptr);

}  // namespace dutybell

#endif  // DUTYBELL_CMDLINE_LINE_INPUT_H_

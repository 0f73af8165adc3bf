#ifndef DUTYBELL_CMDLINE_LINE_INPUT_H_
#define DUTYBELL_CMDLINE_LINE_INPUT_H_

#include <functional>

#include "text/short_string.h"

namespace dutybell {

enum class InputResult { kLine, kEnd, kInterrupted };

/// Reads one typed line with echo: printable characters are taken until 126 are held, Backspace
/// removes the last one whatever its width, Esc the whole line, Enter ends it; keys without a
/// character are ignored.
/// kEnd at the end of input or Ctrl-D on an empty line; kInterrupted on Ctrl-C. A character that
/// `refuses` (when given) holds is not taken: `onRefused` is called with it, and the line so far
/// echoed again.
InputResult ReadInputLine(ShortString<126>* line,
                          const std::function<bool(char32_t)>& refuses = nullptr,
                          const std::function<void(char32_t)>& onRefused = nullptr);

}  // namespace dutybell

#endif  // DUTYBELL_CMDLINE_LINE_INPUT_H_

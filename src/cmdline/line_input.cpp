#include "cmdline/line_input.h"

#include "console/console.h"
#include "platform/key_codes.h"
#include "platform/platform.h"

namespace dutybell {
namespace {

void EraseLast(ShortString<126>* line) {
  line->Truncate(line->Length() - 1);
  Host().Write("\b \b");
}

}  // namespace

InputResult ReadInputLine(ShortString<126>* line, char refused,
                          const std::function<void()>& onRefused) {
  line->Clear();
  for (;;) {
    int key = ReadKey();
    if (key == kEndOfInput) return InputResult::kEnd;
    if (key == kKeyCtrlC) return InputResult::kInterrupted;
    if (key == kKeyCtrlD && line->Empty()) return InputResult::kEnd;
    if (key == '\r' || key == '\n') {
      Host().Write("\r\n");
      return InputResult::kLine;
    }
    if (key == kKeyBackspace || key == kKeyDelete) {
      if (!line->Empty()) EraseLast(line);
    } else if (refused != '\0' && key == static_cast<uint8_t>(refused)) {
      if (onRefused) onRefused();
      Host().Write(*line);
    } else if (key == kKeyEscape) {
      while (!line->Empty()) EraseLast(line);
    } else if (key >= 32 && line->Length() < ShortString<126>::Capacity()) {
      char c = static_cast<char>(key);
      line->Append(c);
      Host().Write(std::string_view(&c, 1));
    }
  }
}

}  // namespace dutybell

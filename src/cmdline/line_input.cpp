#include "cmdline/line_input.h"

#include <string>

#include "console/console.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

/// Removes the last character, whatever its width. What the terminal shows of the last
/// character and its marks is blanked, and what stays of it is written again.
void EraseLast(ShortString<126>* line) {
  const std::string_view text = *line;
  std::size_t start = text.size();  // where the last character with a width starts
  int cells = 0;
  while (start > 0 && cells == 0) {
    std::size_t at = --start;
    while (at > 0 && (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80) --at;
    start = at;
    cells = CharWidth(DecodeUtf8(text, &at));
  }
  line->Truncate(line->Length() - 1);
  const std::string back(static_cast<std::size_t>(cells), '\b');
  Host().Write(back + std::string(static_cast<std::size_t>(cells), ' ') + back);
  if (line->View().size() > start) Host().Write(line->View().substr(start));
}

}  // namespace

InputResult ReadInputLine(ShortString<126>* line, const std::function<bool(char32_t)>& refuses,
                          const std::function<void(char32_t)>& onRefused) {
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
    } else if (key == kKeyEscape) {
      while (!line->Empty()) EraseLast(line);
    } else if (key >= 32 && refuses && refuses(static_cast<char32_t>(key))) {
      if (onRefused) onRefused(static_cast<char32_t>(key));
      Host().Write(*line);
    } else if (key >= 32 && (key < 0x80 || key >= 0xA0) &&
               line->Length() < ShortString<126>::Capacity()) {
      std::string character;
      AppendUtf8(static_cast<char32_t>(key), &character);
      line->Append(character);
      Host().Write(character);
    }
  }
}

}  // namespace dutybell

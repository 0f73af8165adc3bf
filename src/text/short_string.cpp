#include "text/short_string.h"

#include "text/unicode.h"

namespace dutybell {
namespace short_string {
namespace {

bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// The bytes of the combining mark that starts at `at`, or 0 when none does: a mark rides on
/// the character before it, as on the screen, and is no character of its own.
std::size_t MarkAt(std::string_view text, std::size_t at) {
  if (static_cast<unsigned char>(text[at]) < 0xCC) return 0;  // below U+0300 there is none
  char32_t codePoint = 0;
  const int length = DecodeUtf8Start(text.substr(at), &codePoint);
  return length > 1 && KindOf(codePoint) == CharKind::kMark ? static_cast<std::size_t>(length) : 0;
}

}  // namespace

std::size_t CountChars(std::string_view text) {
  unsigned char high = 0;  // ASCII, as most texts are, is one character a byte
  for (char c : text) high |= static_cast<unsigned char>(c);
  if (high < 0x80) return text.size();
  std::size_t chars = 0;
  unsigned run = 3;  // continuation bytes so far: the first byte starts a character, whatever it is
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool starts = !Continues(c) || run == 3;  // without a branch: text mixes both
    chars += starts && !(chars > 0 && static_cast<unsigned char>(c) >= 0xCC && MarkAt(text, i));
    run = starts ? 0 : run + 1;
  }
  return chars;
}

std::size_t CutAt(std::string_view text, std::size_t chars, std::size_t bytes, std::size_t* taken,
                  std::size_t held) {
  if (held > chars && held - chars <= 4 && text.size() <= bytes) {
    // A few characters off the end (the last of a list, a line end): stepped back over. Where
    // the bytes before the end are not plain UTF-8, the count from the start decides.
    std::size_t end = text.size();
    std::size_t count = held;
    while (count > chars) {
      std::size_t at = end - 1;
      while (at > 0 && at + 3 > end - 1 && Continues(text[at])) --at;
      if (Continues(text[at])) break;
      end = at;
      if (at > 0 && MarkAt(text, at) > 0) continue;  // part of the character before it
      --count;
    }
    if (count == chars) {
      *taken = count;
      return end;
    }
  }
  std::size_t end = 0;
  std::size_t count = 0;
  while (end < text.size() && count < chars) {
    std::size_t next = end + 1;
    while (next < text.size() && next < end + 4 && Continues(text[next])) ++next;
    if (next > bytes) break;
    end = next;
    ++count;
    for (std::size_t mark = 0; end < text.size() && (mark = MarkAt(text, end)) > 0;) {
      if (end + mark > bytes) break;
      end += mark;
    }
  }
  *taken = count;
  return end;
}

}  // namespace short_string
}  // namespace dutybell

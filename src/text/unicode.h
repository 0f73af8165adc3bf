#ifndef DUTYBELL_TEXT_UNICODE_H_
#define DUTYBELL_TEXT_UNICODE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dutybell {

/// How a character takes its place on a terminal: one cell, two (East Asian wide and fullwidth,
/// most emoji), none as a combining mark that joins the character before it, or none and not
/// drawn at all (format characters such as the zero-width space and the direction marks).
enum class CharKind : uint8_t { kNarrow, kWide, kMark, kInvisible };
CharKind KindOf(char32_t character);
/// The cells a character takes: 0, 1 or 2. Controls take one, as the glyph they are shown as.
int CharWidth(char32_t character);

/// The UTF-8 character at the start of `text` (as Utf8Decoder reads it): its length in bytes (1
/// for ASCII), with its code point in `codePoint`; 0 when `text` ends inside a sequence that
/// may still become a character; -1 when the first byte starts no valid character (a stray
/// byte, a cut-off sequence, an overlong or surrogate form, told by its second byte).
int DecodeUtf8Start(std::string_view text, char32_t* codePoint);
/// The character at `*at` in UTF-8 text, moving `*at` past it. A byte that starts no valid
/// sequence (an overlong form, a surrogate, a cut-off one) is U+FFFD and moves one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t* at);
/// Writes the UTF-8 form of a code point into `out` (room for 4); gives the byte count.
int EncodeUtf8(char32_t codePoint, char* out);
void AppendUtf8(char32_t codePoint, std::string* out);

/// The cells UTF-8 text takes on one row.
int TextWidth(std::string_view text);
/// The longest start of UTF-8 text that fits `cells`, never ending inside a character nor
/// between a character and its marks.
std::string_view FitToCells(std::string_view text, int cells);

/// The code point as U+XXXX, for messages.
std::string CodePointName(char32_t codePoint);

}  // namespace dutybell

#endif  // DUTYBELL_TEXT_UNICODE_H_

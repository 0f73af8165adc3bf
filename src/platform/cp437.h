#ifndef DUTYBELL_PLATFORM_CP437_H_
#define DUTYBELL_PLATFORM_CP437_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace dutybell {

/// The Unicode code point of a code page 437 glyph. Codes 0 and 255 give a plain space, since
/// both show as a blank cell.
char32_t Cp437ToUnicode(uint8_t byte);

/// The code page 437 byte of a code point from 128 up, or -1 when the code page has none.
/// ASCII (below 128) maps to itself.
int UnicodeToCp437(char32_t codePoint);

/// Writes the UTF-8 form of a code point into `out` (room for 4); gives the byte count.
int EncodeUtf8(char32_t codePoint, char* out);

/// The UTF-8 character at the start of `text`: its length in bytes (1 for ASCII), with its code
/// point in `codePoint`; 0 when `text` is a valid start that is not finished yet; -1 when the
/// first byte starts no valid character (a stray, overlong or surrogate form).
int DecodeUtf8(std::string_view text, char32_t* codePoint);

/// Appends what shows a cell's glyph: its UTF-8 form or, for a terminal that shows no UTF-8, the
/// ASCII character that looks most like it (rules as '-' and '|', corners and crossings as '+',
/// blocks as '#', letters without accents).
void AppendGlyph(uint8_t byte, bool utf8, std::string* out);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_CP437_H_

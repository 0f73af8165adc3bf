/*
 * Maps code page 437 bytes to Unicode and back, and turns text into what a terminal can show:
 * UTF-8 with visible glyphs for control codes, or one ASCII byte per character shown. AppendGlyphs
 * decodes the text and hands each character it keeps to AppendGlyph. With UTF-8 that goes through
 * GlyphOf; without it, the character is looked up in the code page first and approximated directly
 * only if it is not there. ControlsAsGlyphs works on bytes instead and decodes nothing. The tables
 * are constant, and the Append functions add to `out` without clearing it.
 */
#include "text/cp437.h"

#include <algorithm>

#include "text/char_tables.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

// Glyphs of codes 0-31 and 127-255; 32-126 are ASCII. Code 0 shows as a blank.
constexpr char16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// Indexed by byte - 127, so 225 reads entry 98, 0x00DF. Entry 0 serves GlyphOf alone, since the
// conversions keep 127 as it is.
constexpr char16_t kHigh[129] = {
    0x2302,                                                          // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

char Cp437LookAlike(uint8_t byte) {
  static const char kLetters[] =
      "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?"
      "?!<>";                                                      // 128-175
  static const char kSigns[] = "aBGpSsutFOOd8fen=+><()/~o..vn2#";  // 224-254
  if (byte == 0 || byte == 255) return ' ';
  if (byte < 32) return '*';
  if (byte < 127) return static_cast<char>(byte);
  if (byte == 127) return '^';
  if (byte < 176) return kLetters[byte - 128];
  // 255 has returned above; here it would read index 31, the string's terminating zero.
  if (byte >= 224) return kSigns[byte - 224];
  // Only 176 to 223 get this far: shades and solid blocks become '#', straight lines '|' or '-',
  // and the remaining corners and junctions '+'.
  if (byte <= 178 || byte >= 219) return '#';
  if (byte == 179 || byte == 186) return '|';
  if (byte == 196 || byte == 205) return '-';
  return '+';
}

// Letters and signs beyond the code page, for a terminal without UTF-8.
char LookAlike(char32_t c) {
  switch (c) {
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
      return '-';
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
      return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
      return '"';
    case 0x2026:
      return '.';
    default:
      break;
  }
  if (c >= 0x2000 && c <= 0x200A) return ' ';  // the typographic spaces
  if (c > 0xFFFF) return '?';
  // The binary search needs the table sorted by codePoint. It yields the first entry not below
  // `c`, which may be the end or a different character, hence both tests.
  const auto* end = std::end(char_tables::kLatinLookAlikes);
  const auto* found =
      std::lower_bound(std::begin(char_tables::kLatinLookAlikes), end, c,
                       [](const char_tables::LookAlike& l, char32_t x) { return l.codePoint < x; });
  return found != end && found->codePoint == c ? found->ascii : '?';
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return byte < 128 ? byte : kHigh[byte - 127]; }

// Mirrors Cp437ToUnicode: 0x00E9 is found at entry 3 and gives 130. The glyphs drawn for control
// codes are not searched, so 0x263A gives -1, which no byte can equal.
int UnicodeToCp437(char32_t character) {
  if (character < 128) return static_cast<int>(character);
  for (int b = 128; b < 256; ++b) {
    if (kHigh[b - 127] == character) return b;
  }
  return -1;
}

char32_t GlyphOf(char32_t character) {
  if (character < 32) return kLow[character];
  if (character == 127) return kHigh[0];
  // The controls from 0x80 to 0x9F and the line and paragraph separators have no glyph here, and a
  // terminal might act on them.
  if ((character >= 0x80 && character < 0xA0) || character == 0x2028 || character == 0x2029) {
    return '?';
  }
  return character;
}

// A line feed is drawn too, as 0x25D9 or '*', so a caller that wants line breaks must write them
// itself.
void AppendGlyph(char32_t character, bool utf8, std::string* out) {
  if (character >= 32 && character < 127) {
    out->push_back(static_cast<char>(character));
    return;
  }
  if (utf8) {
    AppendUtf8(GlyphOf(character), out);
    return;
  }
  const int code = UnicodeToCp437(character);
  out->push_back(code >= 0 ? Cp437LookAlike(static_cast<uint8_t>(code)) : LookAlike(character));
}

namespace {

// Code 0 shows as a blank everywhere: it stays.
bool IsControlByte(char c) {
  // Where char is signed, bytes from 128 up would be negative and pass for controls without this
  // cast.
  const auto byte = static_cast<uint8_t>(c);
  return (byte < 32 && byte != 0) || byte == 127;
}

}  // namespace

bool HasControlBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControlByte);
}

// Every byte of a multibyte UTF-8 sequence is 128 or more, so such sequences are copied whole. A
// control grows to two or three bytes: a tab becomes 0x25CB, three bytes long.
std::string ControlsAsGlyphs(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    if (!IsControlByte(c)) {
      shown.push_back(c);
      continue;
    }
    const auto byte = static_cast<uint8_t>(c);
    char bytes[4];
    shown.append(bytes, static_cast<std::size_t>(EncodeUtf8(GlyphOf(byte), bytes)));
  }
  return shown;
}

void AppendGlyphs(std::string_view text, bool utf8, std::string* out) {
  for (std::size_t at = 0; at < text.size();) {
    // DecodeUtf8 moves `at` forward; the loop has no other step.
    const char32_t character = DecodeUtf8(text, &at);
    const CharKind kind = character < 0x80 ? CharKind::kNarrow : KindOf(character);
    // Without UTF-8 a mark would take up an ASCII byte of its own instead of joining the character
    // before it.
    if (kind == CharKind::kInvisible || (kind == CharKind::kMark && !utf8)) continue;
    AppendGlyph(character, utf8, out);
  }
}

}  // namespace dutybell

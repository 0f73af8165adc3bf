/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8, and picks ASCII
 * look-alikes. Output runs from a byte through the glyph tables to a code point and then to UTF-8,
 * or straight to a look-alike when UTF-8 is off. The way back splits into DecodeUtf8, which yields
 * a code point, and UnicodeToCp437, which searches the same upper table. No state is kept between
 * calls.
 */
#include "platform/cp437.h"

namespace dutybell {
namespace {

// Glyphs of codes 0-31 and 127-255; 32-126 are ASCII.
constexpr char16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// Entry i belongs to code i + 127: code 130 is at index 3, U+00E9.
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
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  //
};

char Cp437LookAlike(uint8_t byte) {
  // Joined into one piece, the text would contain a question mark pair before '!', which standards
  // before C++17 read as a trigraph for '|'.
  static const char kLetters[] =
      "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?"
      "?!<>";                                                      // 128-175
  static const char kSigns[] = "aBGpSsutFOOd8fen=+><()/~o..vn2#";  // 224-254
  // 255 must leave here: kSigns ends at 254, so index 31 would give its closing NUL.
  if (byte == 0 || byte == 255) return ' ';
  if (byte < 32) return '*';
  if (byte < 127) return static_cast<char>(byte);
  if (byte == 127) return '^';
  if (byte < 176) return kLetters[byte - 128];
  if (byte >= 224) return kSigns[byte - 224];
  // Codes from 224 up have already returned, so the second test takes just the blocks 219 to 223.
  if (byte <= 178 || byte >= 219) return '#';
  if (byte == 179 || byte == 186) return '|';
  if (byte == 196 || byte == 205) return '-';
  return '+';
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte < 127) return byte;
  return kHigh[byte - 127];
}

int UnicodeToCp437(char32_t codePoint) {
  if (codePoint < 128) return static_cast<int>(codePoint);
  // Starting at 128 leaves out the glyphs of the control codes: U+263A gives -1, not byte 1.
  for (int b = 128; b < 255; ++b) {
    if (kHigh[b - 127] == codePoint) return b;
  }
  // The table holds a plain space for 255, so the no-break space needs its own case.
  if (codePoint == 0x00A0) return 255;
  return -1;
}

int EncodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  // U+2302 becomes E2 8C 82: the top 4 bits, then two groups of 6.
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void AppendGlyph(uint8_t byte, bool utf8, std::string* out) {
  if (!utf8) {
    out->push_back(Cp437LookAlike(byte));
    return;
  }
  char bytes[4];
  out->append(bytes, static_cast<std::size_t>(EncodeUtf8(Cp437ToUnicode(byte), bytes)));
}

// Writes `codePoint` only when the result is positive.
int DecodeUtf8(std::string_view text, char32_t* codePoint) {
  if (text.empty()) return 0;
  const uint8_t lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  int length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  char32_t bits = 0;
  // C0 and C1 are left out because they could only spell values below 0x80, which take one byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    bits = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    bits = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    bits = lead & 0x07;
    // A second byte below 0x90 would spell a value under 0x10000, which fits three bytes.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    // Checked byte by byte, so E2 8C is unfinished (0) but E2 41 is already invalid (-1).
    if (static_cast<std::size_t>(i) >= text.size()) return 0;
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return -1;
    bits = bits << 6 | (byte & 0x3F);
  }
  *codePoint = bits;
  return length;
}

}  // namespace dutybell

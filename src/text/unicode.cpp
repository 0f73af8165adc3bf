/*
 * Sorts characters by the terminal cells they take, converts between code points and UTF-8, and
 * measures or cuts text in cells. TextWidth and FitToCells walk the bytes with DecodeUtf8, which
 * moves their position on, and pass each code point to CharWidth, which turns the kind KindOf
 * finds into 0, 1 or 2. Nothing is kept between calls.
 */
#include "text/unicode.h"

#include <algorithm>

#include "text/char_tables.h"
#include "text/utf8.h"

namespace dutybell {

CharKind KindOf(char32_t character) {
  if (character < 0x0300) return CharKind::kNarrow;  // before the first mark: the soft hyphen too
  const auto* begin = std::begin(char_tables::kSpans);
  const auto* end = std::end(char_tables::kSpans);
  // Pages of 128 characters settle uniform stretches without a search: U+0301 is on page 6.
  // Characters above U+FFFF have no page and search the whole span table.
  if (character <= 0xFFFF) {
    const unsigned page = character >> 7;
    switch (char_tables::kPages[page]) {
      case char_tables::kAllNarrow:
        return CharKind::kNarrow;
      case char_tables::kAllWide:
        return CharKind::kWide;
      case char_tables::kMixed:
        break;
    }
    // For the last page, 511, the entry at 512 is read too, so the table needs one entry more than
    // there are pages.
    begin += char_tables::kPageFirstSpan[page];  // only the page's own spans are searched
    end =
        std::min(end, std::begin(char_tables::kSpans) + char_tables::kPageFirstSpan[page + 1] + 1);
  }
  // Finds the first span that begins after the character, so only the one before it can hold the
  // character. This needs spans sorted by their first character and not overlapping.
  const auto* span = std::upper_bound(
      begin, end, character, [](char32_t c, const char_tables::Span& s) { return c < s.first; });
  if (span == begin) return CharKind::kNarrow;
  --span;
  if (character > span->last) return CharKind::kNarrow;
  switch (span->kind) {
    case char_tables::kWide:
      return CharKind::kWide;
    case char_tables::kMark:
      return CharKind::kMark;
    case char_tables::kInvisible:
      return CharKind::kInvisible;
    case char_tables::kNarrow:
      break;
  }
  return CharKind::kNarrow;
}

int CharWidth(char32_t character) {
  switch (KindOf(character)) {
    case CharKind::kNarrow:
      return 1;
    case CharKind::kWide:
      return 2;
    case CharKind::kMark:
    case CharKind::kInvisible:
      break;
  }
  return 0;
}

int DecodeUtf8Start(std::string_view text, char32_t* codePoint) {
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (decoder.Feed(static_cast<uint8_t>(text[i]))) {
      case Utf8Decoder::Step::kCharacter:
        *codePoint = decoder.Character();
        return static_cast<int>(i + 1);
      case Utf8Decoder::Step::kMore:
        // What can no longer be a character is said at once, not when the text goes on.
        if (!decoder.MayEndInCharacter()) return -1;
        break;
      case Utf8Decoder::Step::kInvalid:
      case Utf8Decoder::Step::kCut:
        return -1;
    }
  }
  return 0;
}

char32_t DecodeUtf8(std::string_view text, std::size_t* at) {
  char32_t codePoint = 0;
  const int length = DecodeUtf8Start(text.substr(*at), &codePoint);
  // A sequence cut off by the end of the text (length 0) is treated like an invalid one. Stepping
  // one byte keeps the callers' loops moving: a final E2 82 gives U+FFFD twice.
  if (length <= 0) {
    ++*at;
    return 0xFFFD;
  }
  *at += static_cast<std::size_t>(length);
  return codePoint;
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
  // U+20AC, for example, splits into 2, 02 and 2C and becomes E2 82 AC.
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

void AppendUtf8(char32_t codePoint, std::string* out) {
  char bytes[4];
  out->append(bytes, static_cast<std::size_t>(EncodeUtf8(codePoint, bytes)));
}

namespace {

bool IsAscii(std::string_view text) {
  unsigned char high = 0;
  for (char c : text) high |= static_cast<unsigned char>(c);
  return high < 0x80;
}

}  // namespace

int TextWidth(std::string_view text) {
  if (IsAscii(text)) return static_cast<int>(text.size());  // a cell a byte, controls too
  int cells = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<uint8_t>(text[at]) < 0x80) {
      ++at;
      ++cells;
      continue;
    }
    cells += CharWidth(DecodeUtf8(text, &at));
  }
  return cells;
}

std::string_view FitToCells(std::string_view text, int cells) {
  // A negative count would become a huge unsigned length in the cast and keep everything, hence
  // the 0.
  if (IsAscii(text)) return text.substr(0, static_cast<std::size_t>(cells < 0 ? 0 : cells));
  int used = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const int width = CharWidth(DecodeUtf8(text, &at));
    // Zero-width characters pass even when the row is full, so marks stay with their letter. A
    // wide character with one cell left is dropped whole.
    if (width > 0 && used + width > cells) return text.substr(0, start);
    used += width;
  }
  return text;
}

std::string CodePointName(char32_t codePoint) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "U+";
  // At least four digits, more only when needed: 0x41 gives U+0041, 0x1F514 gives U+1F514.
  int digits = codePoint > 0xFFFF ? (codePoint > 0xFFFFF ? 6 : 5) : 4;
  for (int d = digits - 1; d >= 0; --d) name.push_back(kHex[(codePoint >> (4 * d)) & 15]);
  return name;
}

}  // namespace dutybell

#include "text/unicode.h"

#include <algorithm>

#include "text/char_tables.h"

namespace dutybell {

CharKind KindOf(char32_t character) {
  if (character < 0x0300) return CharKind::kNarrow;  // before the first mark: the soft hyphen too
  const auto* begin = std::begin(char_tables::kSpans);
  const auto* end = std::end(char_tables::kSpans);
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
    begin += char_tables::kPageFirstSpan[page];  // only the page's own spans are searched
    end =
        std::min(end, std::begin(char_tables::kSpans) + char_tables::kPageFirstSpan[page + 1] + 1);
  }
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
  if (text.empty()) return 0;
  const uint8_t lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  int length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  char32_t bits = 0;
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
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= text.size()) return 0;
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return -1;
    bits = bits << 6 | (byte & 0x3F);
  }
  *codePoint = bits;
  return length;
}

char32_t DecodeUtf8(std::string_view text, std::size_t* at) {
  char32_t codePoint = 0;
  const int length = DecodeUtf8Start(text.substr(*at), &codePoint);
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
  if (IsAscii(text)) return text.substr(0, static_cast<std::size_t>(cells < 0 ? 0 : cells));
  int used = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const int width = CharWidth(DecodeUtf8(text, &at));
    if (width > 0 && used + width > cells) return text.substr(0, start);
    used += width;
  }
  return text;
}

std::string CodePointName(char32_t codePoint) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "U+";
  int digits = codePoint > 0xFFFF ? (codePoint > 0xFFFFF ? 6 : 5) : 4;
  for (int d = digits - 1; d >= 0; --d) name.push_back(kHex[(codePoint >> (4 * d)) & 15]);
  return name;
}

}  // namespace dutybell

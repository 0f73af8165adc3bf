#include "text/text_utils.h"

#include <bit>

#include "text/byte_scan.h"

namespace dutybell {

namespace {

/// The text's first 255 characters, as a line keeps them.
std::string_view First255(std::string_view text) {
  if (text.size() <= 255) return text;  // no more characters than bytes
  std::size_t chars = 0;
  return text.substr(0, short_string::CutAt(text, 255, text.size(), &chars));
}

/// Decimal digits alone (none is 0), their value at most `most`.
bool ReadDecimal(std::string_view digits, uint64_t most, uint64_t* value) {
  uint64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
    if (n > most) return false;
  }
  *value = n;
  return true;
}

}  // namespace

std::string_view FieldOf(std::string_view text, char delimiter, uint8_t n) {
  text = First255(text);
  // Field n begins after the (n-1)th delimiter. Only 126 delimiters are told apart: field 127
  // runs to the end of the text, further delimiters and all, and there is no field 128.
  constexpr int kLastField = 127;
  if (n == 0 || n > kLastField) return MissingField;
  std::size_t start = 0;
  for (int k = 1; k < n; ++k) {
    const std::size_t at = text.find(delimiter, start);
    if (at == std::string_view::npos) return MissingField;
    start = at + 1;
  }
  std::size_t end = n == kLastField ? std::string_view::npos : text.find(delimiter, start);
  if (end == std::string_view::npos) end = text.size();
  return text.substr(start, end - start);
}

std::string_view SplitFields(std::string_view text, char delimiter, std::string_view* fields,
                             int count) {
  using namespace byte_scan;
  text = First255(text);
  const char* p = text.data();
  const std::size_t size = text.size();
  std::size_t start = 0;
  int n = 0;
  auto endField = [&](std::size_t at) {
    fields[n++] = std::string_view(p + start, at - start);
    start = at + 1;
  };
  // The delimiters of a block or a word at once: the fields of a task line are short, and a
  // search for each of them would cost more than the field.
  std::size_t i = 0;
#if DUTYBELL_SCAN_BLOCKS
  // Most often all the fields asked for end in the line's first four blocks, taken at once.
  uint64_t marks = 0;
  for (; i < 64 && i + 16 <= size; i += 16) {
    marks |= uint64_t{EachByteOfBlock(p + i, delimiter)} << i;
  }
  for (; marks != 0 && n < count; marks &= marks - 1) {
    endField(static_cast<std::size_t>(std::countr_zero(marks)));
  }
  for (; i + 16 <= size && n < count; i += 16) {
    for (unsigned marks = EachByteOfBlock(p + i, delimiter); marks != 0 && n < count;
         marks &= marks - 1) {
      endField(i + static_cast<std::size_t>(std::countr_zero(marks)));
    }
  }
#endif
  for (; i + 8 <= size && n < count; i += 8) {
    for (uint64_t mask = EachByte(Load(p + i), static_cast<uint8_t>(delimiter));
         mask != 0 && n < count; mask = WithoutFirst(mask)) {
      endField(i + FirstMarked(mask));
    }
  }
  for (; i < size && n < count; ++i) {
    if (p[i] == delimiter) endField(i);
  }
  if (n == count) return std::string_view(p + start, size - start);
  fields[n++] = std::string_view(p + start, size - start);
  for (; n < count; ++n) fields[n] = MissingField;
  return MissingField;
}

String255 GetField(std::string_view text, char delimiter, uint8_t n) {
  return String255(FieldOf(text, delimiter, n));
}

bool ParseInteger(std::string_view text, int32_t* value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  uint32_t result = 0;
  if (text[i] == '$') {
    ++i;
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i) {
      char c = text[i];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      result = (result << 4) | digit;  // only the last eight digits survive
    }
    if (negative) result = 0u - result;
    *value = static_cast<int32_t>(result);
    return true;
  }
  uint64_t magnitude = 0;
  if (!ReadDecimal(text.substr(i), 2147483648ull, &magnitude)) return false;
  if (!negative && magnitude > 2147483647ull) return false;
  result = static_cast<uint32_t>(magnitude);
  if (negative) result = 0u - result;
  *value = static_cast<int32_t>(result);
  return true;
}

bool ParseCount(std::string_view text, std::size_t digits, int64_t most, int64_t* value) {
  uint64_t n = 0;
  if (text.empty() || text.size() > digits || !ReadDecimal(text, static_cast<uint64_t>(most), &n)) {
    return false;
  }
  *value = static_cast<int64_t>(n);
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t value = 0;
  return ParseInteger(text, &value) ? value : 0;
}

ShortString<11> IntToStr(int32_t value) {
  char digits[12];
  int n = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortString<11> result;
  if (value < 0) result.Append('-');
  while (n > 0) result.Append(digits[--n]);
  return result;
}

String255 UpperCase(std::string_view text) {
  std::string upper(String255(text).View());
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return String255(upper);
}

}  // namespace dutybell

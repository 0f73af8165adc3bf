#ifndef DUTYBELL_TEXT_TEXT_UTILS_H_
#define DUTYBELL_TEXT_TEXT_UTILS_H_

#include <cstdint>
#include <string_view>

#include "text/short_string.h"

namespace dutybell {

/// The one-character text of code 0 that GetField gives for a field beyond the last.
inline constexpr std::string_view MissingField{"\0", 1};

/// Field `n` (from 1) of `text` split at `delimiter`, exactly as it stands, or MissingField.
/// Only 126 delimiters are told apart: field 127 runs to the end of the text, delimiters and all.
String255 GetField(std::string_view text, char delimiter, uint8_t n);
/// GetField as a view into `text` (or MissingField), for the loops that read every line.
std::string_view FieldOf(std::string_view text, char delimiter, uint8_t n);
/// Fields 1 to `count` (at most 126) into `fields`, as FieldOf gives each, in one walk. Gives
/// what follows the delimiter after field `count`, in which the walk can go on (its fields are
/// those after `count`), or MissingField when no delimiter follows it.
std::string_view SplitFields(std::string_view text, char delimiter, std::string_view* fields,
                             int count);

/// Reads the whole text as an integer: leading spaces, an optional sign, decimal digits in the
/// 32-bit signed range or "$" and hexadecimal digits taken modulo 2^32, nothing after.
/// Gives false (and leaves `value` alone) for any other text.
bool ParseInteger(std::string_view text, int32_t* value);

/// Decimal digits alone, one to `digits` of them, making at most `most` (not below 0), as the
/// program's own records write a count; false (and `value` left alone) for any other text.
bool ParseCount(std::string_view text, std::size_t digits, int64_t most, int64_t* value);

/// ParseInteger, with 0 for every malformed text.
int32_t StrToInt(std::string_view text);

/// The value in decimal, "-" before a negative value.
ShortString<11> IntToStr(int32_t value);

/// The text with a to z made A to Z; every other character unchanged.
String255 UpperCase(std::string_view text);

}  // namespace dutybell

#endif  // DUTYBELL_TEXT_TEXT_UTILS_H_

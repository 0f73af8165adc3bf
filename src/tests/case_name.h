#ifndef DUTYBELL_TESTS_CASE_NAME_H_
#define DUTYBELL_TESTS_CASE_NAME_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace dutybell {

/// What a test case is about, as a name GoogleTest accepts (letters, digits and '_'): letters
/// and digits stand as they are, every other byte is spelled out, so "/a /?" reads
/// "Slash_a_Space_Slash_Query" and "Half\r\x03" reads "Half_Enter_CtrlC".
inline std::string SpelledCaseName(std::string_view text) {
  static constexpr std::pair<unsigned char, const char*> kSpelledBytes[] = {
      {' ', "Space"}, {'/', "Slash"},  {'-', "Dash"}, {'?', "Query"}, {'.', "Dot"},
      {'|', "Bar"},   {'\r', "Enter"}, {27, "Esc"},   {0, "Nul"}};
  std::string name;
  auto word = [&name](const std::string& spelled) {
    if (!name.empty() && name.back() != '_') name.push_back('_');
    name += spelled;
    name.push_back('_');
  };
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z')) {
      name.push_back(c);
      continue;
    }
    const char* spelled = nullptr;
    for (const auto& [symbol, spelling] : kSpelledBytes) {
      if (symbol == byte) spelled = spelling;
    }
    if (spelled != nullptr) {
      word(spelled);
    } else if (byte <= 26) {
      word(std::string("Ctrl") + static_cast<char>('A' + byte - 1));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "x%02X", byte);
      word(hex);
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "Nothing" : name;
}

/// For cases of text: the text, spelled out.
inline std::string TextCaseName(const ::testing::TestParamInfo<std::string>& info) {
  return SpelledCaseName(info.param);
}

/// For cases that carry their own name in a `label` field.
struct LabelledCase {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.label;
  }
};

}  // namespace dutybell

#endif  // DUTYBELL_TESTS_CASE_NAME_H_

#include "cmdline/day_names.h"

#include <array>
#include <string>

#include "tasks/task_table.h"

namespace dutybell {
namespace {

constexpr uint8_t kWeekdays = 62;  // Monday to Friday
constexpr uint8_t kWeekend = 65;   // Saturday and Sunday
constexpr uint8_t kEveryDay = 127;

// In the order of the day bits, Sunday first.
constexpr std::array<std::string_view, 7> kDayNames = {"sunday",   "monday", "tuesday", "wednesday",
                                                       "thursday", "friday", "saturday"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = Lower(c);
  return lowered;
}

/// The day a word names, 0 for Sunday, or -1: the whole name or its first two or more letters
/// (`tu`, `tue`, `tues`); two letters are enough for every day of the week.
int DayIndex(std::string_view word) {
  if (word.size() < 2) return -1;
  for (int d = 0; d < 7; ++d) {
    if (kDayNames[static_cast<std::size_t>(d)].substr(0, word.size()) == word) return d;
  }
  return -1;
}

/// The seven places of the days' letters, each its letter or '-': "-MTWTF-".
bool ParseLetters(std::string_view text, uint8_t* days) {
  if (text.size() != 7) return false;
  uint8_t set = 0;
  for (int d = 0; d < 7; ++d) {
    const char c = text[static_cast<std::size_t>(d)];
    if (c == '-') continue;
    if (c != Lower(DayLetters[d])) return false;
    set = static_cast<uint8_t>(set | DayBits[d]);
  }
  if (set == 0) return false;  // "-------" names no day: asked again, as any such answer
  *days = set;
  return true;
}

/// One word of a list: a day, a range of days, or a word for several.
bool ParseWord(std::string_view word, uint8_t* days) {
  if (word == "weekdays" || word == "weekday") {
    *days = kWeekdays;
    return true;
  }
  if (word == "weekend" || word == "weekends") {
    *days = kWeekend;
    return true;
  }
  if (word == "daily" || word == "everyday") {
    *days = kEveryDay;
    return true;
  }
  const std::size_t dash = word.find('-');
  if (dash == std::string_view::npos) {
    const int d = DayIndex(word);
    if (d < 0) return false;
    *days = DayBits[d];
    return true;
  }
  const int first = DayIndex(word.substr(0, dash));
  const int last = DayIndex(word.substr(dash + 1));
  if (first < 0 || last < 0) return false;
  uint8_t set = 0;
  for (int d = first;; d = (d + 1) % 7) {
    set = static_cast<uint8_t>(set | DayBits[d]);
    if (d == last) break;
  }
  *days = set;
  return true;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

bool ParseDayNames(std::string_view answer, uint8_t* days) {
  std::string text = Lowered(answer);
  // A range may be written with blanks around its dash: "Mon - Fri".
  for (std::size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 1)) {
    while (at > 0 && IsSeparator(text[at - 1]) && text[at - 1] != ',') text.erase(--at, 1);
    while (at + 1 < text.size() && IsSeparator(text[at + 1]) && text[at + 1] != ',') {
      text.erase(at + 1, 1);
    }
  }
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && IsSeparator(text[start])) ++start;
  while (end > start && IsSeparator(text[end - 1])) --end;
  const std::string_view trimmed = std::string_view(text).substr(start, end - start);
  if (trimmed.empty()) return false;
  if (ParseLetters(trimmed, days)) return true;
  if (trimmed == "every day") {
    *days = kEveryDay;
    return true;
  }
  uint8_t set = 0;
  std::size_t at = 0;
  while (at < trimmed.size()) {
    if (IsSeparator(trimmed[at])) {
      ++at;
      continue;
    }
    std::size_t wordEnd = at;
    while (wordEnd < trimmed.size() && !IsSeparator(trimmed[wordEnd])) ++wordEnd;
    uint8_t named = 0;
    if (!ParseWord(trimmed.substr(at, wordEnd - at), &named)) return false;
    set = static_cast<uint8_t>(set | named);
    at = wordEnd;
  }
  *days = set;
  return true;
}

}  // namespace dutybell

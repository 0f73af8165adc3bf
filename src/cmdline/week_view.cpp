#include "cmdline/week_view.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/platform.h"
#include "taskfile/journal.h"
#include "tasks/exit_codes.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr int kDays = 7;
constexpr std::size_t kTableWidth = 79;      // the names' 29 + 7 days of 6 + the week's 8
constexpr std::size_t kLeastNameWidth = 12;  // "Day total" and a blank or two
constexpr std::size_t kLongestLine = 4096;   // a longer one is no journal line

struct WeekRow {
  std::string name;
  std::array<int64_t, kDays> seconds{};
  std::array<bool, kDays> listed{};  // the task was in a run of that day
};

/// Each name's row, found at once however many names the week holds: an open table of row
/// numbers, probed from the name's hash, the names themselves kept in the rows.
class RowIndex {
 public:
  /// The row of `name`, added to the end of `rows` when it has none.
  WeekRow& Find(std::string_view name, std::vector<WeekRow>* rows) {
    if ((rows->size() + 1) * 2 > slots_.size()) Grow();
    const std::size_t hash = std::hash<std::string_view>{}(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.row == kNone) {
        slot = {hash, rows->size()};
        return rows->emplace_back(WeekRow{std::string(name), {}, {}});
      }
      if (slot.hash == hash && (*rows)[slot.row].name == name) return (*rows)[slot.row];
    }
  }

 private:
  static constexpr std::size_t kNone = SIZE_MAX;
  struct Slot {
    std::size_t hash = 0;
    std::size_t row = kNone;
  };
  void Grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.row == kNone) continue;
      std::size_t at = slot.hash & mask;
      while (slots_[at].row != kNone) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }
  std::vector<Slot> slots_;
};

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

/// Hours and minutes, to the nearest minute.
std::string HoursMinutes(int64_t seconds) {
  const int64_t minutes = (seconds + 30) / 60;
  const int64_t inHour = minutes % 60;
  return std::to_string(minutes / 60) + (inHour < 10 ? ":0" : ":") + std::to_string(inHour);
}

std::string TwoDigits(unsigned value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

std::string DateText(sys_days day) {
  const year_month_day date(day);
  return std::to_string(static_cast<int>(date.year())) + "-" +
         TwoDigits(static_cast<unsigned>(date.month())) + "-" +
         TwoDigits(static_cast<unsigned>(date.day()));
}

std::string WeekdayText(sys_days day) {
  static constexpr const char* kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return kNames[std::chrono::weekday(day).c_encoding()];
}

void Warn(const std::string& text) {
  Host().SetStream(Stream::kErrors);
  WriteLine(text);
  Host().SetStream(Stream::kOutput);
}

/// Reads the journal's lines, warning of the damaged ones, into the rows of the week that ends
/// on `today`.
void ReadJournal(const std::string& path, ByteSource* file, sys_days first,
                 std::vector<WeekRow>* rows) {
  RowIndex rowOf;
  std::string line;
  bool tooLong = false;
  long lineNumber = 0;
  JournalRecord record;  // one for every line: its name's room is used again
  auto take = [&] {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a line edited on Windows
    auto warn = [&](const std::string& what) {
      Warn("dutybell: journal line " + std::to_string(lineNumber) + " passed over: " + what);
    };
    if (tooLong) {
      warn("it is longer than " + std::to_string(kLongestLine) + " bytes");
    } else if (!line.empty() && line[0] != '#') {
      const std::string wrong = ParseJournalLine(line, &record);
      if (!wrong.empty()) {
        warn(wrong);
      } else {
        const int64_t index = (sys_days(record.date) - first).count();
        if (index >= 0 && index < kDays) {
          WeekRow& row = rowOf.Find(record.name, rows);
          row.seconds[static_cast<std::size_t>(index)] += record.workedSeconds;
          row.listed[static_cast<std::size_t>(index)] = true;
        }
      }
    }
    line.clear();
    tooLong = false;
  };
  // A piece of a line, kept up to the longest a journal line may be.
  auto keep = [&](const char* from, std::size_t size) {
    const std::size_t room = kLongestLine - line.size();
    if (size > room) tooLong = true;
    line.append(from, size < room ? size : room);
  };
  char buffer[65536];
  for (;;) {
    const long n = file->Read(buffer, sizeof buffer);
    if (n < 0)
      FatalError("dutybell: the journal (" + path + ") could not be read: " + file->ErrorText());
    if (n == 0) break;
    const char* at = buffer;
    const char* const end = buffer + n;
    while (at < end) {
      const auto* lineEnd =
          static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      if (lineEnd == nullptr) {
        keep(at, static_cast<std::size_t>(end - at));
        break;
      }
      keep(at, static_cast<std::size_t>(lineEnd - at));
      take();
      at = lineEnd + 1;
    }
  }
  if (!line.empty() || tooLong) take();
}

/// The widths of the columns: a day's and the week's as wide as the widest figure with a blank
/// before it, at least 6 and 8, so that no two figures run together; the names' what is left of
/// the 79 columns, 29 as a rule.
struct ColumnWidths {
  std::size_t name = 29;
  std::size_t day = 6;
  std::size_t week = 8;
};

ColumnWidths WidthsFor(const std::vector<WeekRow>& rows, const WeekRow& total) {
  ColumnWidths widths;
  auto widen = [&](const WeekRow& row) {
    int64_t week = 0;
    for (std::size_t d = 0; d < kDays; ++d) {
      widths.day = std::max(widths.day, HoursMinutes(row.seconds[d]).size() + 1);
      week += row.seconds[d];
    }
    widths.week = std::max(widths.week, HoursMinutes(week).size() + 1);
  };
  for (const WeekRow& row : rows) widen(row);
  widen(total);
  const std::size_t figures = kDays * widths.day + widths.week;
  widths.name = figures + kLeastNameWidth < kTableWidth ? kTableWidth - figures : kLeastNameWidth;
  return widths;
}

/// The row's figures after its name: each day's, "-" where it was in no run, and the week's.
std::string Figures(const WeekRow& row, const ColumnWidths& widths) {
  std::string text;
  int64_t week = 0;
  for (std::size_t d = 0; d < kDays; ++d) {
    text += RightAligned(row.listed[d] ? HoursMinutes(row.seconds[d]) : "-", widths.day);
    week += row.seconds[d];
  }
  return text + RightAligned(HoursMinutes(week), widths.week);
}

void WriteTable(const std::vector<WeekRow>& rows, sys_days first) {
  WeekRow total{"Day total", {}, {}};
  for (const WeekRow& row : rows) {
    for (std::size_t d = 0; d < kDays; ++d) {
      total.seconds[d] += row.seconds[d];
      total.listed[d] = total.listed[d] || row.listed[d];
    }
  }
  const ColumnWidths widths = WidthsFor(rows, total);
  std::string header = std::string("Task").append(widths.name - 4, ' ');
  std::string dates(widths.name, ' ');
  for (int d = 0; d < kDays; ++d) {
    const sys_days day = first + days(d);
    header += RightAligned(WeekdayText(day), widths.day);
    dates += RightAligned(DateText(day).substr(5), widths.day);
  }
  WriteLine(header + RightAligned("Week", widths.week));
  WriteLine(dates);
  for (const WeekRow& row : rows) {
    // Cut and padded in cells, so the columns stand straight whatever the name's script.
    std::string text(FitToCells(row.name, static_cast<int>(widths.name) - 1));
    text.append(widths.name - static_cast<std::size_t>(TextWidth(text)), ' ');
    WriteLine(text + Figures(row, widths));
  }
  std::string rule;
  for (std::size_t i = 0; i < widths.name + kDays * widths.day + widths.week; ++i)
    rule += "\u2500";  // code page 437's 196
  WriteLine(rule);
  std::string text = total.name;
  text.append(widths.name - text.size(), ' ');
  WriteLine(text + Figures(total, widths));
}

}  // namespace

void ShowWeek() {
  Host().SetStream(Stream::kOutput);
  std::string why;
  const std::string path = JournalPath(&why);
  if (path.empty()) {
    WriteLine(why.empty() ? "The journal is off (DUTYBELL_JOURNAL=off): there is no week to show."
                          : "There is no journal: " + why + ".");
    EndProgram(kExitFinished);
  }
  const FileCheck check = Host().CheckFile(path, FileUse::kRead);
  if (check.status == FileCheck::Status::kMissing) {
    WriteLine("There is no journal yet at " + path + ".");
    WriteLine("Each timed run adds its tasks to it when it ends.");
    EndProgram(kExitFinished);
  }
  if (check.status == FileCheck::Status::kUnusable) {
    FatalError("dutybell: the journal (" + path + ") cannot be read: " + check.reason);
  }
  std::string error;
  std::unique_ptr<ByteSource> file = Host().OpenForReading(path, &error);
  if (!file) FatalError("dutybell: the journal (" + path + ") could not be read: " + error);
  const LocalTime now = Host().LocalDateTime();
  const sys_days today(year_month_day(std::chrono::year(now.year),
                                      std::chrono::month(static_cast<unsigned>(now.month)),
                                      std::chrono::day(static_cast<unsigned>(now.day))));
  const sys_days first = today - days(kDays - 1);
  std::vector<WeekRow> rows;
  ReadJournal(path, file.get(), first, &rows);
  file.reset();
  const std::string span = DateText(first) + " to " + DateText(today);
  if (rows.empty()) {
    WriteLine("Nothing in the journal from " + span + ".");
    EndProgram(kExitFinished);
  }
  WriteLine("Hours and minutes worked from " + span + ":");
  WriteTable(rows, first);
  EndProgram(kExitFinished);
}

}  // namespace dutybell

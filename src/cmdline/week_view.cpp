#include "cmdline/week_view.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/platform.h"
#include "platform/unicode.h"
#include "taskfile/journal.h"
#include "tasks/exit_codes.h"

namespace dutybell {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr int kDays = 7;
constexpr std::size_t kNameWidth = 29;      // 29 + 7 days of 6 + the week's 8: 79 columns
constexpr std::size_t kLongestLine = 4096;  // a longer one is no journal line

struct WeekRow {
  std::string name;
  std::array<int64_t, kDays> seconds{};
  std::array<bool, kDays> listed{};  // the task was in a run of that day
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
  std::string line;
  bool tooLong = false;
  long lineNumber = 0;
  auto take = [&] {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a line edited on Windows
    const std::string where = "dutybell: journal line " + std::to_string(lineNumber);
    if (tooLong) {
      Warn(where + " passed over: it is longer than " + std::to_string(kLongestLine) + " bytes");
    } else if (!line.empty() && line[0] != '#') {
      JournalRecord record;
      const std::string wrong = ParseJournalLine(line, &record);
      if (!wrong.empty()) {
        Warn(where + " passed over: " + wrong);
      } else {
        const int64_t index = (sys_days(record.date) - first).count();
        if (index >= 0 && index < kDays) {
          WeekRow* row = nullptr;
          for (WeekRow& r : *rows) {
            if (r.name == record.name) row = &r;
          }
          if (row == nullptr) row = &rows->emplace_back(WeekRow{record.name, {}, {}});
          row->seconds[static_cast<std::size_t>(index)] += record.workedSeconds;
          row->listed[static_cast<std::size_t>(index)] = true;
        }
      }
    }
    line.clear();
    tooLong = false;
  };
  char buffer[16384];
  for (;;) {
    const long n = file->Read(buffer, sizeof buffer);
    if (n < 0)
      FatalError("dutybell: the journal (" + path + ") could not be read: " + file->ErrorText());
    if (n == 0) break;
    for (long i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        take();
      } else if (line.size() < kLongestLine) {
        line.push_back(buffer[i]);
      } else {
        tooLong = true;
      }
    }
  }
  if (!line.empty() || tooLong) take();
}

void WriteTable(const std::vector<WeekRow>& rows, sys_days first) {
  std::string header = std::string("Task").append(kNameWidth - 4, ' ');
  std::string dates(kNameWidth, ' ');
  for (int d = 0; d < kDays; ++d) {
    const sys_days day = first + days(d);
    header += RightAligned(WeekdayText(day), 6);
    dates += RightAligned(DateText(day).substr(5), 6);
  }
  WriteLine(header + RightAligned("Week", 8));
  WriteLine(dates);
  WeekRow total{"Day total", {}, {}};
  for (const WeekRow& row : rows) {
    // Cut and padded in cells, so the columns stand straight whatever the name's script.
    std::string text(FitToCells(row.name, static_cast<int>(kNameWidth) - 1));
    text.append(kNameWidth - static_cast<std::size_t>(TextWidth(text)), ' ');
    int64_t week = 0;
    for (std::size_t d = 0; d < kDays; ++d) {
      text += RightAligned(row.listed[d] ? HoursMinutes(row.seconds[d]) : "-", 6);
      week += row.seconds[d];
      total.seconds[d] += row.seconds[d];
      total.listed[d] = total.listed[d] || row.listed[d];
    }
    WriteLine(text + RightAligned(HoursMinutes(week), 8));
  }
  std::string rule;
  for (std::size_t i = 0; i < kNameWidth + kDays * 6 + 8; ++i)
    rule += "\u2500";  // code page 437's 196
  WriteLine(rule);
  std::string text = total.name;
  text.append(kNameWidth - text.size(), ' ');
  int64_t week = 0;
  for (std::size_t d = 0; d < kDays; ++d) {
    text += RightAligned(total.listed[d] ? HoursMinutes(total.seconds[d]) : "-", 6);
    week += total.seconds[d];
  }
  WriteLine(text + RightAligned(HoursMinutes(week), 8));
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

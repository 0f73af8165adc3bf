/*
 * Sums the journal's worked seconds for each task and day over the span the command line asks for,
 * and writes them as a table, CSV or JSON. ShowHistory leads: it settles the request first, finds
 * and opens the journal, has Gather fill a History through ReadJournalRecords, then hands that to
 * one writer and ends the program. The cells of a History refer to tasks by index, so the task
 * list must keep its order once filled. Complaints go to the error stream, which keeps the output
 * fit for a script to read.
 */
#include "cmdline/history_view.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cmdline/command_line.h"
#include "cmdline/week_view.h"
#include "console/console.h"
#include "platform/platform.h"
#include "taskfile/journal.h"
#include "tasks/exit_codes.h"
#include "text/text_utils.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Limits --days, not the span from --from to --to. The refusal text in ReadRequest spells the
// number out, so the two must change together.
constexpr int kMostDays = 366;
constexpr std::size_t kLongestLine = 4096;  // a longer one is no journal line
constexpr int kWidestName = 28;             // cells of a name in the table
constexpr int kNarrowestColumn = 6;         // " 12:34"

// --week is not here because it takes no value; ReadRequest looks for it by itself. So
// IsHistorySwitch is false for it, and "--week" alone does not make HistoryAsked true.
constexpr std::string_view kHistorySwitches[] = {"--days", "--from", "--to", "--format"};

enum class Format : uint8_t { kTable, kCsv, kJson };

/// What the command line asks for: the days from `first` to `last`, shown as `format`.
struct Request {
  bool week = false;
  // Both ends belong to the span, and ReadRequest returns only requests whose first day is not
  // after the last.
  sys_days first;
  sys_days last;
  Format format = Format::kTable;
};

/// The seconds of one task on one day.
struct Cell {
  // An index into History::tasks.
  uint32_t task;
  int32_t day;  // from the first day asked for
  int64_t seconds;
};

/// Each task once, in the order the journal first names it, and its days.
struct History {
  std::vector<std::string> tasks;
  // Gather leaves one cell for each task and day that has a record, sorted by day and then by
  // task. A pair without a record has no cell, which the table shows as "-".
  std::vector<Cell> cells;
};

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>()(name);
  }
};

// Puts the output stream back afterwards, because warnings come up while the journal is being read
// and the document is written later.
void Warn(const std::string& text) {
  Host().SetStream(Stream::kErrors);
  WriteLine(text);
  Host().SetStream(Stream::kOutput);
}

/// The error, the usage hint, exit code 1.
[[noreturn]] void RefuseRequest(const std::string& why) {
  Host().SetStream(Stream::kErrors);
  WriteLine("dutybell: " + why);
  WriteLine(
      "Usage: dutybell --days N | --from YYYY-MM-DD [--to YYYY-MM-DD] "
      "[--format=table|csv|json]");
  EndProgram(kExitUsage);
}

std::string TwoDigits(unsigned value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// The year is padded to four digits, so 33 becomes "0033". WriteFittingTable relies on this when
// it cuts the year off with substr(5).
std::string DateText(sys_days day) {
  const year_month_day date(day);
  std::string year = std::to_string(static_cast<int>(date.year()));
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return year + "-" + TwoDigits(static_cast<unsigned>(date.month())) + "-" +
         TwoDigits(static_cast<unsigned>(date.day()));
}

std::string WeekdayText(sys_days day) {
  static constexpr const char* kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // c_encoding numbers the days from 0 for Sunday, the order of the names.
  return kNames[std::chrono::weekday(day).c_encoding()];
}

/// Hours and minutes, to the nearest minute.
std::string HoursMinutes(int64_t seconds) {
  // Adding half a minute before dividing rounds to the nearest: 89 seconds give 0:01 and 90 give
  // 0:02. Hours are not wrapped at 24, so a long total may read 100:00.
  const int64_t minutes = (seconds + 30) / 60;
  const int64_t inHour = minutes % 60;
  return std::to_string(minutes / 60) + (inHour < 10 ? ":0" : ":") + std::to_string(inHour);
}

/// A date as YYYY-MM-DD, one that the calendar has.
bool ParseDate(std::string_view text, sys_days* day) {
  int64_t year = 0;
  int64_t month = 0;
  int64_t dayOfMonth = 0;
  // The length is tested first, so the two dash positions and the three pieces are known to exist.
  // Months and days up to 99 pass here and are left to the calendar check below.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !ParseCount(text.substr(0, 4), 4, 9999, &year) ||
      !ParseCount(text.substr(5, 2), 2, 99, &month) ||
      !ParseCount(text.substr(8, 2), 2, 99, &dayOfMonth)) {
    return false;
  }
  const year_month_day date{std::chrono::year(static_cast<int>(year)),
                            std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(dayOfMonth))};
  // A date such as 2023-02-30 can be held in this type without complaint, and turning it into
  // sys_days would give 2 March, so it has to be refused before that.
  if (!date.ok()) return false;
  *day = sys_days(date);
  return true;
}

/// The history switch the parameter is, or "".
std::string_view HistorySwitchOf(std::string_view param) {
  for (std::string_view name : kHistorySwitches) {
    // The name must be the whole parameter or be followed by "=": "--format=csv" matches,
    // "--formats" does not.
    if (param.starts_with(name) && (param.size() == name.size() || param[name.size()] == '=')) {
      return name;
    }
  }
  return "";
}

sys_days Today() {
  // The local date, so the span moves on at local midnight.
  const LocalTime now = Host().LocalDateTime();
  return sys_days(year_month_day(std::chrono::year(now.year),
                                 std::chrono::month(static_cast<unsigned>(now.month)),
                                 std::chrono::day(static_cast<unsigned>(now.day))));
}

/// The request the command line makes, or the end of the program with the error.
Request ReadRequest() {
  Request request;
  std::string daysText, fromText, toText, formatText;
  // Kept apart from the texts because a value can be empty: "--days=" was given, and must be
  // refused as a bad number rather than overlooked.
  bool daysGiven = false, fromGiven = false, toGiven = false, formatGiven = false;
  const int count = ParamCount();
  for (int n = 1; n <= count; ++n) {
    const std::string_view param = Param(n);
    if (param == "--week") request.week = true;
    const std::string_view name = HistorySwitchOf(param);
    if (name.empty()) continue;
    std::string value;
    // "--days=7" carries its value after the "=". Otherwise the next parameter is the value,
    // whatever it looks like, and is stepped over so that it is not read as a switch too. A switch
    // given twice keeps its last value.
    if (param.size() > name.size()) {
      value = param.substr(name.size() + 1);
    } else if (n < count) {
      value = Param(++n);
    } else {
      RefuseRequest(std::string(name) + " needs a value");
    }
    if (name == "--days") {
      daysText = value;
      daysGiven = true;
    } else if (name == "--from") {
      fromText = value;
      fromGiven = true;
    } else if (name == "--to") {
      toText = value;
      toGiven = true;
    } else {
      formatText = value;
      formatGiven = true;
    }
  }
  // The values are judged only after the whole line has been read, so the switches may come in any
  // order.
  if (formatGiven) {
    if (formatText == "table") {
      request.format = Format::kTable;
    } else if (formatText == "csv") {
      request.format = Format::kCsv;
    } else if (formatText == "json") {
      request.format = Format::kJson;
    } else {
      RefuseRequest("--format takes table, csv or json, not \"" + formatText + "\"");
    }
  }
  // The three flags add up as 0 or 1 each, so more than one way of choosing the days is refused.
  if (int ways = request.week + daysGiven + fromGiven; ways > 1) {
    RefuseRequest("--week, --days and --from each choose the days: give one of them");
  }
  if (toGiven && !fromGiven) RefuseRequest("--to goes with --from, which gives the first day");
  const sys_days today = Today();
  if (daysGiven) {
    int64_t count = 0;
    if (!ParseCount(daysText, 3, kMostDays, &count) || count < 1) {
      RefuseRequest("--days takes a number of days from 1 to 366, not \"" + daysText + "\"");
    }
    request.last = today;
    // Today is one of the days, hence the minus one: --days 7 starts six days ago, the same span
    // as --week.
    request.first = today - days(count - 1);
  } else if (fromGiven) {
    if (!ParseDate(fromText, &request.first)) {
      RefuseRequest("--from takes a date as YYYY-MM-DD, not \"" + fromText + "\"");
    }
    // Without --to the span runs to today, so a --from in the future is refused below. That
    // message takes its end date from request.last because toText may be empty.
    request.last = today;
    if (toGiven && !ParseDate(toText, &request.last)) {
      RefuseRequest("--to takes a date as YYYY-MM-DD, not \"" + toText + "\"");
    }
    if (request.first > request.last) {
      RefuseRequest("--from " + fromText + " is after --to " + DateText(request.last));
    }
  } else if (request.week) {
    request.last = today;
    request.first = today - days(6);
  } else {
    // Reached when --format came without anything to choose the days.
    RefuseRequest("--format needs the days to show: --week, --days N or --from YYYY-MM-DD");
  }
  return request;
}

/// The days asked for from the journal, in one pass: a task is found by its name in a hash, a
/// day's seconds by the task and the day in another.
History Gather(const std::string& path, ByteSource* file, const Request& request) {
  History history;
  std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>> taskOf;
  std::unordered_map<uint64_t, std::size_t> cellOf;
  // Both ends count, so a single day gives a span of 1.
  const int32_t span = static_cast<int32_t>((request.last - request.first).count()) + 1;
  ReadJournalRecords(path, file, [&](const JournalRecord& record) {
    const int64_t day = (sys_days(record.date) - request.first).count();
    // Tested before the task is noted, so a task with no record in the span gets no row.
    if (day < 0 || day >= span) return;
    // The size before the push is the index the new task will have; for a known name try_emplace
    // keeps the old index. Cells are found the same way below.
    auto [task, newTask] = taskOf.try_emplace(record.name, history.tasks.size());
    if (newTask) history.tasks.push_back(record.name);
    // The task fills the upper 32 bits and the day the lower: task 2 on day 5 is 0x200000005. The
    // day is already known to lie within the span, so it cannot spill into the task's half.
    const uint64_t key = (static_cast<uint64_t>(task->second) << 32) | static_cast<uint64_t>(day);
    auto [cell, newCell] = cellOf.try_emplace(key, history.cells.size());
    if (newCell) history.cells.push_back({task->second, static_cast<int32_t>(day), 0});
    history.cells[cell->second].seconds += record.workedSeconds;
  });
  // Day by day, each day's tasks in the journal's order.
  std::sort(history.cells.begin(), history.cells.end(), [](const Cell& a, const Cell& b) {
    return a.day != b.day ? a.day < b.day : a.task < b.task;
  });
  return history;
}

/// The text as a CSV field: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    // A quote inside the field is doubled: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

/// The text as a JSON string; it is UTF-8 already, so only quotes, backslashes and controls
/// are escaped.
std::string JsonString(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      quoted += "\\u00";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

void WriteCsv(const History& history, const Request& request) {
  // Written even when there are no cells, so an empty history is still a CSV file with its
  // heading. The seconds below are exact, not rounded as in the table.
  WriteLine("date,task,seconds");
  for (const Cell& cell : history.cells) {
    WriteLine(DateText(request.first + days(cell.day)) + "," + CsvField(history.tasks[cell.task]) +
              "," + std::to_string(cell.seconds));
  }
}

void WriteJson(const History& history, const Request& request) {
  if (history.cells.empty()) {
    WriteLine("[]");
    return;
  }
  WriteLine("[");
  for (std::size_t i = 0; i < history.cells.size(); ++i) {
    const Cell& cell = history.cells[i];
    // JSON allows no comma after the last element, so only the lines before it get one.
    WriteLine("  {\"date\": \"" + DateText(request.first + days(cell.day)) +
              "\", \"task\": " + JsonString(history.tasks[cell.task]) + ", \"seconds\": " +
              std::to_string(cell.seconds) + (i + 1 < history.cells.size() ? "}," : "}"));
  }
  WriteLine("]");
}

/// One column of the table: two heading rows, a text for each task and one for the total.
struct Column {
  std::string top;
  std::string bottom;
  // One text for each entry of History::tasks, in the same order; WriteTable indexes it by task
  // without checking.
  std::vector<std::string> rows;
  std::string total;
};

/// Columns of the table; `group` maps a day (from the first) to its column.
template <typename Group>
std::vector<Column> MakeColumns(const History& history, std::size_t columnCount, Group group) {
  std::vector<Column> columns(columnCount);
  // One flat array, a stretch of columnCount entries for each task: with 3 columns, task 2 in
  // column 1 is at 7. The group function must therefore return less than columnCount.
  std::vector<int64_t> seconds(columnCount * history.tasks.size());
  // Tells a task that was in a run but worked 0 seconds ("0:00") from one that has no record at
  // all ("-").
  std::vector<bool> listed(columnCount * history.tasks.size());
  std::vector<int64_t> totals(columnCount);
  std::vector<bool> anyListed(columnCount);
  for (const Cell& cell : history.cells) {
    const std::size_t column = group(cell.day);
    seconds[cell.task * columnCount + column] += cell.seconds;
    listed[cell.task * columnCount + column] = true;
    totals[column] += cell.seconds;
    anyListed[column] = true;
  }
  for (std::size_t c = 0; c < columnCount; ++c) {
    for (std::size_t t = 0; t < history.tasks.size(); ++t) {
      const std::size_t at = t * columnCount + c;
      columns[c].rows.push_back(listed[at] ? HoursMinutes(seconds[at]) : "-");
    }
    // The total rounds the summed seconds, not the rounded texts above it: three tasks of 20
    // seconds each show 0:00 but add up to 0:01.
    columns[c].total = anyListed[c] ? HoursMinutes(totals[c]) : "-";
  }
  return columns;
}

/// The last column: each task's time in all.
Column TotalColumn(const History& history, const char* heading) {
  Column column{heading, "", {}, ""};
  std::vector<int64_t> seconds(history.tasks.size());
  int64_t all = 0;
  for (const Cell& cell : history.cells) {
    seconds[cell.task] += cell.seconds;
    all += cell.seconds;
  }
  for (int64_t s : seconds) column.rows.push_back(HoursMinutes(s));
  column.total = HoursMinutes(all);
  return column;
}

std::size_t ColumnWidth(const Column& column) {
  // Byte lengths serve as widths here because headings and times are plain ASCII; task names are
  // measured in cells by NameCell. The extra one keeps a blank between columns.
  std::size_t width = std::max(column.top.size(), column.bottom.size());
  for (const std::string& text : column.rows) width = std::max(width, text.size());
  width = std::max(width, column.total.size());
  return std::max<std::size_t>(width + 1, kNarrowestColumn);
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

/// The name cut and padded in cells, so the columns stand straight whatever its script.
std::string NameCell(const std::string& name, std::size_t width) {
  // The name may fill all but two cells, which leaves at least two blanks before the first column.
  // The padding is counted in cells too, since a wide character takes two cells but a different
  // number of bytes.
  std::string text(FitToCells(name, static_cast<int>(width) - 2));
  text.append(width - static_cast<std::size_t>(TextWidth(text)), ' ');
  return text;
}

/// The width of the table's lines.
std::size_t TableWidth(std::size_t nameWidth, const std::vector<Column>& columns) {
  // Must add up the same widths that WriteTable uses, or the fit test and the rule under the table
  // would be off.
  std::size_t width = nameWidth;
  for (const Column& column : columns) width += ColumnWidth(column);
  return width;
}

void WriteTable(const History& history, std::size_t nameWidth, const std::vector<Column>& columns) {
  std::vector<std::size_t> widths(columns.size());
  std::transform(columns.begin(), columns.end(), widths.begin(), ColumnWidth);
  std::string top = NameCell("Task", nameWidth);
  std::string bottom(nameWidth, ' ');
  for (std::size_t c = 0; c < columns.size(); ++c) {
    top += RightAligned(columns[c].top, widths[c]);
    bottom += RightAligned(columns[c].bottom, widths[c]);
  }
  WriteLine(top);
  while (!bottom.empty() && bottom.back() == ' ') bottom.pop_back();
  // When no column has a second heading, as in the table of totals, nothing is left after the
  // blanks are cut and the line is left out.
  if (!bottom.empty()) WriteLine(bottom);
  for (std::size_t t = 0; t < history.tasks.size(); ++t) {
    std::string line = NameCell(history.tasks[t], nameWidth);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      line += RightAligned(columns[c].rows[t], widths[c]);
    }
    WriteLine(line);
  }
  std::string rule;
  // Added once for each cell, because this character is one cell wide but three bytes long in
  // UTF-8.
  for (std::size_t i = 0; i < TableWidth(nameWidth, columns); ++i) {
    rule += "\u2500";  // code page 437's 196
  }
  WriteLine(rule);
  std::string line = NameCell("Day total", nameWidth);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    line += RightAligned(columns[c].total, widths[c]);
  }
  WriteLine(line);
}

/// The window's width: the terminal's, else COLUMNS, else 80.
std::size_t WindowColumns() {
  if (const int columns = Host().OutputColumns(); columns > 0) {
    return static_cast<std::size_t>(columns);
  }
  const std::string setting = Host().EnvironmentValue("COLUMNS");
  // A COLUMNS that is not a number, or is 0, counts as not set and leads to 80.
  if (int64_t columns = 0; ParseCount(setting, 4, 9999, &columns) && columns > 0) {
    return static_cast<std::size_t>(columns);
  }
  return 80;
}

/// The table that fits the window: a column for each day, else for each week (Monday to
/// Sunday), else each task's days worked and total; the heading says which.
void WriteFittingTable(const History& history, const Request& request) {
  int nameCells = 9;  // "Day total"
  for (const std::string& name : history.tasks) {
    nameCells = std::max(nameCells, std::min(TextWidth(name), kWidestName));
  }
  // The two cells are the gap that NameCell keeps free, so names up to the limit are not cut. The
  // name column is thus 11 to 30 cells wide.
  const std::size_t nameWidth = static_cast<std::size_t>(nameCells) + 2;
  const std::size_t window = WindowColumns();
  const std::string span = DateText(request.first) + " to " + DateText(request.last);
  const auto dayCount = static_cast<std::size_t>((request.last - request.first).count() + 1);

  std::vector<Column> columns =
      MakeColumns(history, dayCount, [](int32_t day) { return static_cast<std::size_t>(day); });
  for (std::size_t d = 0; d < dayCount; ++d) {
    const sys_days day = request.first + days(d);
    columns[d].top = WeekdayText(day);
    columns[d].bottom = DateText(day).substr(5);
  }
  columns.push_back(TotalColumn(history, "Total"));
  // With the narrowest names and times below 100 hours, ten days take 11 + 60 + 6 = 77 cells and
  // fit a window of 80, while eleven need 83 and go on to weeks.
  if (TableWidth(nameWidth, columns) <= window) {
    WriteLine("Hours and minutes worked from " + span + ", day by day:");
    WriteTable(history, nameWidth, columns);
    return;
  }

  // Weeks from Monday: the first and last may be cut by the span.
  const int firstWeekday = static_cast<int>(std::chrono::weekday(request.first).iso_encoding());
  auto weekOf = [firstWeekday](int32_t day) {
    // Monday is 1 in this encoding, so the shift lines the weeks up with Mondays. For a span that
    // begins on a Wednesday (3), day 4, the Sunday, gives 6 / 7 = 0 and day 5, the Monday, gives 7
    // / 7 = 1.
    return static_cast<std::size_t>((day + firstWeekday - 1) / 7);
  };
  const std::size_t weekCount = weekOf(static_cast<int32_t>(dayCount - 1)) + 1;
  columns = MakeColumns(history, weekCount, weekOf);
  for (std::size_t w = 0; w < weekCount; ++w) {
    // Negative when the first week is cut: for a Wednesday start it is -2. The headings are
    // therefore held within the span, and that week reads from day 0 to day 4.
    const int64_t monday = static_cast<int64_t>(w) * 7 - (firstWeekday - 1);
    const int64_t start = std::max<int64_t>(0, monday);
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(dayCount) - 1, monday + 6);
    columns[w].top = DateText(request.first + days(start)).substr(5);
    columns[w].bottom = DateText(request.first + days(end)).substr(5);
  }
  columns.push_back(TotalColumn(history, "Total"));
  if (TableWidth(nameWidth, columns) <= window) {
    WriteLine("Hours and minutes worked from " + span + ", week by week:");
    WriteTable(history, nameWidth, columns);
    return;
  }

  // Each task's days and total: the days on which it was in a run.
  Column daysWorked{"Days", "", {}, ""};
  std::vector<int> dayCounts(history.tasks.size());
  std::vector<bool> anyDay(dayCount);
  for (const Cell& cell : history.cells) {
    // There is one cell for each task and day, so counting cells counts days.
    ++dayCounts[cell.task];
    anyDay[static_cast<std::size_t>(cell.day)] = true;
  }
  for (int n : dayCounts) daysWorked.rows.push_back(std::to_string(n));
  // Counts the days on which at least one task has a record, not the sum of the rows: two tasks on
  // the same day make one.
  daysWorked.total = std::to_string(std::count(anyDay.begin(), anyDay.end(), true));
  columns = {daysWorked, TotalColumn(history, "Total")};
  // The last resort, written without measuring it against the window.
  WriteLine("Hours and minutes worked from " + span + ", in all:");
  WriteTable(history, nameWidth, columns);
}

/// Nothing to read: said in the table's words, or an empty document for a script (and the
/// reason on the error stream).
[[noreturn]] void ShowEmpty(const Request& request, const std::string& why) {
  if (request.format == Format::kTable) {
    WriteLine(why);
  } else {
    // The reason stays out of the output, where a script expects only the empty document that
    // follows.
    Warn("dutybell: " + why);
    History none;
    if (request.format == Format::kCsv) {
      WriteCsv(none, request);
    } else {
      WriteJson(none, request);
    }
  }
  EndProgram(kExitFinished);
}

}  // namespace

bool IsHistorySwitch(std::string_view param) { return !HistorySwitchOf(param).empty(); }

bool TakesNextParam(std::string_view param) {
  // Must agree with how ReadRequest takes values: "--days" uses up the next parameter, "--days=7"
  // does not. It looks only at the form, so it is true even when no parameter follows.
  return IsHistorySwitch(param) && param.find('=') == std::string_view::npos;
}

bool HistoryAsked() {
  const int count = ParamCount();
  for (int n = 1; n <= count; ++n) {
    if (IsHistorySwitch(Param(n))) return true;
  }
  return false;
}

void ReadJournalRecords(const std::string& path, ByteSource* file,
                        const std::function<void(const JournalRecord&)>& take) {
  std::string line;
  bool tooLong = false;
  long lineNumber = 0;
  // One record is used again for each line, so the receiver must copy whatever it wants to keep.
  JournalRecord record;
  auto end = [&] {
    // Blank lines and those beginning with "#" are counted too, so the number in a warning matches
    // the line in an editor.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a line edited on Windows
    // Tested before parsing, because the text held for such a line is only its first part.
    if (tooLong) {
      Warn("dutybell: journal line " + std::to_string(lineNumber) +
           " passed over: it is longer than " + std::to_string(kLongestLine) + " bytes");
    } else if (!line.empty() && line[0] != '#') {
      const std::string wrong = ParseJournalLine(line, &record);
      if (wrong.empty()) {
        take(record);
      } else {
        Warn("dutybell: journal line " + std::to_string(lineNumber) + " passed over: " + wrong);
      }
    }
    line.clear();
    tooLong = false;
  };
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const long n = file->Read(buffer.data(), static_cast<long>(buffer.size()));
    if (n < 0) {
      FatalError("dutybell: the journal (" + path + ") could not be read: " + file->ErrorText());
    }
    if (n == 0) break;
    const char* at = buffer.data();
    const char* stop = at + n;
    while (at < stop) {
      const char* newline = std::find(at, stop, '\n');
      const auto piece = static_cast<std::size_t>(newline - at);
      // What is kept of a line never passes the limit: with 4000 bytes held and 200 more arriving,
      // 96 are added and the line is marked. The rest of it adds nothing, so memory stays bounded
      // however long it is.
      if (line.size() + piece <= kLongestLine) {
        line.append(at, piece);
      } else {
        line.append(at, kLongestLine - line.size());
        tooLong = true;
      }
      // The block ended in the middle of a line; what was read stays in line and the next block
      // continues it.
      if (newline == stop) break;
      end();
      at = newline + 1;
    }
  }
  // A last line without a line end still counts. A file that ends in a newline leaves nothing
  // here, so no extra line is reported.
  if (!line.empty() || tooLong) end();
}

void ShowHistory() {
  // Comes first, so a wrong switch is refused before the journal is looked for.
  const Request request = ReadRequest();
  // Only the table form of --week has its own view; as CSV or JSON it goes on below as a span of
  // seven days.
  if (request.week && request.format == Format::kTable) ShowWeek();
  Host().SetStream(Stream::kOutput);
  const std::string span = DateText(request.first) + " to " + DateText(request.last);
  std::string why;
  const std::string path = JournalPath(&why);
  if (path.empty()) {
    ShowEmpty(request,
              why.empty()
                  ? "The journal is off (DUTYBELL_JOURNAL=off): there is no history to show."
                  : "There is no journal: " + why + ".");
  }
  const FileCheck check = Host().CheckFile(path, FileUse::kRead);
  if (check.status == FileCheck::Status::kMissing) {
    ShowEmpty(request, "There is no journal yet at " + path + ".");
  }
  if (check.status == FileCheck::Status::kUnusable) {
    FatalError("dutybell: the journal (" + path + ") cannot be read: " + check.reason);
  }
  std::string error;
  std::unique_ptr<ByteSource> file = Host().OpenForReading(path, &error);
  // The file can still vanish or be refused after the check above, so opening it reports its own
  // error. It is used directly afterwards, so FatalError must not return.
  if (!file) FatalError("dutybell: the journal (" + path + ") could not be read: " + error);
  const History history = Gather(path, file.get(), request);
  file.reset();
  switch (request.format) {
    case Format::kCsv:
      WriteCsv(history, request);
      break;
    case Format::kJson:
      WriteJson(history, request);
      break;
    case Format::kTable:
      // The journal was read but has no record in the span. Only the table needs a sentence for
      // that; the CSV and JSON writers give an empty document themselves.
      if (history.tasks.empty()) {
        WriteLine("Nothing in the journal from " + span + ".");
      } else {
        WriteFittingTable(history, request);
      }
      break;
  }
  EndProgram(kExitFinished);
}

}  // namespace dutybell

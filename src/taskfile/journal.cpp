/*
 * Turns what a run did with its tasks into tab-separated lines, appends them to a file through the
 * host, and reads such lines back. AppendRunToJournal drives the writing: JournalRecords compares
 * the task table with Journaled slot by slot, JournalLine formats what is new, and AppendToJournal
 * finds the path and writes. RunStartedAt has to be set before records are built, since their date
 * and time come from it. Writing and parsing both report failure as text, with an empty string for
 * success.
 */
#include "taskfile/journal.h"

#include <vector>

#include "taskfile/text_encoding.h"
#include "text/text_utils.h"
#include "text/utf8.h"

namespace dutybell {
namespace {

// ParseJournalLine looks for an outcome's word in this list alone, so an outcome left out here
// could be written but not read back.
constexpr TaskOutcome kOutcomes[] = {TaskOutcome::kDone, TaskOutcome::kLate, TaskOutcome::kSkipped,
                                     TaskOutcome::kDeferred, TaskOutcome::kOpen};

/// Digits only, at most ten of them, making at most `most`.
bool CountField(std::string_view field, int64_t most, int64_t* value) {
  return ParseCount(field, 10, most, value);
}

/// `count` digits at `at` of the text.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int* value) {
  int64_t n;
  // The bounds check comes first because substr throws when `at` lies past the end. The limit 9999
  // is the most that four digits can hold, so the value fits an int.
  if (at + count > text.size() || !CountField(text.substr(at, count), 9999, &n)) return false;
  *value = static_cast<int>(n);
  return true;
}

bool ParseDate(std::string_view field, std::chrono::year_month_day* date) {
  int year, month, day;
  if (field.size() != 10 || field[4] != '-' || field[7] != '-' || !Digits(field, 0, 4, &year) ||
      !Digits(field, 5, 2, &month) || !Digits(field, 8, 2, &day)) {
    return false;
  }
  *date = std::chrono::year_month_day(std::chrono::year(year),
                                      std::chrono::month(static_cast<unsigned>(month)),
                                      std::chrono::day(static_cast<unsigned>(day)));
  // The digit checks accept 2026-02-30; ok() then refuses it because February has no such day.
  // `date` is already overwritten when this returns false.
  return date->ok();
}

bool ParseTimeOfDay(std::string_view field) {
  int hour, minute, second;
  // The parts are only checked, not handed back. 23:59:59 is the latest time accepted; 24:00:00
  // and a leap second's :60 are refused.
  return field.size() == 8 && field[2] == ':' && field[5] == ':' && Digits(field, 0, 2, &hour) &&
         Digits(field, 3, 2, &minute) && Digits(field, 6, 2, &second) && hour < 24 && minute < 60 &&
         second < 60;
}

/// Whether the text is UTF-8, as the journal is written.
bool IsUtf8(std::string_view text) { return ValidUtf8Run(text.data(), text.size()) == text.size(); }

void AppendTwoDigits(int value, std::string* out) {
  out->push_back(static_cast<char>('0' + value / 10 % 10));
  out->push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

LocalTime RunStartedAt;
// Indexed by the same slot as TaskTable. JournalRecords reads it and leaves it as it was.
JournaledPart Journaled[kTaskSlots];

void ResetJournal() {
  RunStartedAt = LocalTime();
  for (JournaledPart& part : Journaled) part = JournaledPart();
}

void NoteRunStart() { RunStartedAt = Host().LocalDateTime(); }

std::string JournalPath(std::string* why) {
  std::string setting = Host().EnvironmentValue("DUTYBELL_JOURNAL");
  // The comparison is exact: "OFF" would be taken as a path. `why` stays untouched here, which is
  // how AppendToJournal tells a journal turned off from a place not known.
  if (setting == "off") return "";
  if (!setting.empty()) return setting;
  const std::string folder = Host().UserFolderPath(UserFolder::kState);
  if (folder.empty()) {
    *why = "no folder to keep it in is known (set DUTYBELL_JOURNAL, or XDG_STATE_HOME or HOME)";
    return "";
  }
  // The folder as the system writes it: a Windows one ends in "\dutybell".
  const char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
  return folder + separator + "journal.tsv";
}

std::string_view OutcomeWord(TaskOutcome outcome) {
  switch (outcome) {
    case TaskOutcome::kDone:
      return "done";
    case TaskOutcome::kLate:
      return "late";
    case TaskOutcome::kSkipped:
      return "skipped";
    case TaskOutcome::kDeferred:
      return "deferred";
    case TaskOutcome::kOpen:
      // Leaves the switch to share the final return, which also gives a word to a value outside
      // those listed.
      break;
  }
  return "open";
}

std::string JournalLine(const LocalTime& started, std::string_view name, int32_t workedSeconds,
                        uint16_t minMinutes, uint16_t maxMinutes, TaskOutcome outcome,
                        uint16_t extensions) {
  // The year is written without padding, while ParseDate needs ten characters, so only a
  // four-digit year reads back.
  std::string date(std::to_string(started.year));
  date.push_back('-');
  AppendTwoDigits(started.month, &date);
  date.push_back('-');
  AppendTwoDigits(started.day, &date);
  std::string startedAt;
  AppendTwoDigits(started.hour, &startedAt);
  startedAt.push_back(':');
  AppendTwoDigits(started.minute, &startedAt);
  startedAt.push_back(':');
  AppendTwoDigits(started.second, &startedAt);
  // A tab or a line end in a name would break the line's fields: every control code is a
  // blank here.
  std::string plainName(name);
  for (char& c : plainName) {
    // The cast keeps UTF-8 names whole: where char is signed, bytes from 128 up would be negative
    // and count as below 32.
    if (static_cast<uint8_t>(c) < 32 || c == 127) c = ' ';
  }
  const std::string fields[] = {date,
                                startedAt,
                                plainName,
                                std::to_string(workedSeconds),
                                std::to_string(minMinutes),
                                std::to_string(maxMinutes),
                                std::string(OutcomeWord(outcome))};
  std::string line;
  // Seven fields each get a tab after them and the extensions get the line end, which makes the
  // eight fields that ParseJournalLine requires.
  for (const std::string& field : fields) {
    line.append(field);
    line.push_back('\t');
  }
  line.append(std::to_string(extensions));
  line.push_back('\n');
  return line;
}

bool JournalsAnything(const JournaledPart& before, int32_t seconds, uint16_t extensions,
                      TaskOutcome outcome) {
  // Without an earlier line, even an untouched task is recorded. After one, a change of outcome
  // alone is enough, giving a line with 0 seconds and 0 extensions.
  return !before.any || seconds != before.seconds || extensions != before.extensions ||
         outcome != before.outcome;
}

std::string JournalRecords() {
  std::string records;
  for (uint8_t slot = 0; slot < TaskCount && slot < kTaskSlots; ++slot) {
    const TaskRecord& task = TaskTable[slot];
    const JournaledPart& before = Journaled[slot];
    const TaskOutcome outcome = OutcomeOf(slot);
    if (!JournalsAnything(before, task.SecondsWorked, task.ExtraMinutes, outcome)) continue;
    // The table holds totals, the line only what was added: with 600 seconds journaled and 900
    // worked, it says 300. The outcome is given as it now stands, not as a difference.
    records += JournalLine(RunStartedAt, task.Name.View(), task.SecondsWorked - before.seconds,
                           task.MinMinutes, task.MaxMinutes, outcome,
                           static_cast<uint16_t>(task.ExtraMinutes - before.extensions));
  }
  return records;
}

std::string AppendToJournal(std::string_view records) {
  // With nothing new the path is not even looked up, so an unknown place goes unreported.
  if (records.empty()) return "";
  std::string why;
  const std::string path = JournalPath(&why);
  std::string error;
  if (path.empty()) {
    if (why.empty()) return "";  // turned off
    error = why;
  } else if (Host().AppendRecords(path, kJournalHeader, records, &error)) {
    return "";
  }
  std::string line = "dutybell: the journal";
  if (!path.empty()) line += " (" + path + ")";
  return line + " could not be written: " + error;
}

std::string AppendRunToJournal() {
  if (TaskCount == 0) return "";
  return AppendToJournal(JournalRecords());
}

std::string ParseJournalLine(std::string_view line, JournalRecord* record) {
  std::vector<std::string_view> fields;
  // Empty fields count: "a", two tabs and "b" make three, and a tab at the end adds an empty last
  // one. The views point into `line`, so they last no longer than its text.
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  // The header line has eight fields too, so it passes this count and is refused at the date.
  if (fields.size() != 8) {
    return "it has " + std::to_string(fields.size()) + " tab-separated fields, not 8";
  }
  // Fields are checked one after another and the first bad one is reported. The date and name are
  // stored on the way, so `record` is complete only when "" is returned.
  if (!ParseDate(fields[0], &record->date)) return "the date is not a date as YYYY-MM-DD";
  if (!ParseTimeOfDay(fields[1])) return "the start time is not a time as HH:MM:SS";
  if (fields[2].empty()) return "the task's name is empty";
  if (!IsUtf8(fields[2])) return "the task's name is not UTF-8";
  record->name = fields[2];
  int64_t worked, least, most, extensions;
  // The limits passed to CountField are those of the record's own types, so the casts at the end
  // lose nothing: 65535 minutes pass, 65536 are refused.
  if (!CountField(fields[3], INT32_MAX, &worked)) return "the worked seconds are not a number";
  if (!CountField(fields[4], UINT16_MAX, &least) || !CountField(fields[5], UINT16_MAX, &most)) {
    return "the minimum or maximum minutes are not a number";
  }
  if (!CountField(fields[7], UINT16_MAX, &extensions)) return "the extensions are not a number";
  bool known = false;
  for (TaskOutcome outcome : kOutcomes) {
    // The match is exact, including case, so "Done" is unknown.
    if (OutcomeWord(outcome) == fields[6]) {
      record->outcome = outcome;
      known = true;
    }
  }
  if (!known) return "the outcome is not one of done, late, skipped, deferred, open";
  record->workedSeconds = static_cast<int32_t>(worked);
  record->minMinutes = static_cast<uint16_t>(least);
  record->maxMinutes = static_cast<uint16_t>(most);
  record->extensions = static_cast<uint16_t>(extensions);
  return "";
}

}  // namespace dutybell

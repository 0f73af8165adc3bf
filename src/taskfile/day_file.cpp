/*
 * Keeps a run's day in a text file in the user's state folder, so that a later run can resume it
 * and another process can report on it. HoldTheDay takes the task file's lock, moves what earlier
 * runs left into the journal and reads today's file; AskAboutTheDay then settles whether to
 * resume, StartTheDay fills the task table and writes the file, KeepTheDay rewrites it as the run
 * goes on, and EndTheDay writes it last. These steps share `Day` and need that order, with the due
 * lines noted before the question is asked. ShowStatus stands apart: it finds a running day
 * through the lock's note and reads its file, without touching `Day`.
 */
#include "taskfile/day_file.h"

#include <chrono>
#include <cstdint>
#include <memory>

#include "console/console.h"
#include "platform/platform.h"
#include "screen/timer_screen.h"
#include "taskfile/journal.h"
#include "taskfile/task_format.h"
#include "tasks/exit_codes.h"
#include "tasks/task_table.h"
#include "text/text_utils.h"

namespace dutybell {
namespace {

/// A task as a day file holds it.
struct SavedTask {
  std::string name;
  uint16_t minMinutes = 0;
  uint16_t maxMinutes = 0;
  int32_t worked = 0;
  int32_t left = 0;
  int32_t late = 0;
  uint16_t extra = 0;
  bool done = false;
  bool paused = false;
  bool skipped = false;
  bool deferred = false;
  TaskOutcome outcome = TaskOutcome::kOpen;
  // What the journal already holds of this task. It may not exceed `worked` and `extra`: the next
  // record is the difference between them.
  JournaledPart journaled;
};

/// A day file, read back.
struct SavedDay {
  LocalTime date;      // the day; its time of day is the first run's start
  LocalTime runStart;  // the start (or resume) of the run that wrote it last
  // The task file as the run was given it, for display; `path`, its resolved form, is what decides
  // whose day this is.
  std::string given;
  std::string path;
  // The task file's line for each task, in the order of `tasks`; ParseDay refuses a file in which
  // the two counts differ.
  std::vector<std::string> due;
  int64_t writtenAt = 0;  // local seconds of the last write
  int32_t elapsed = 0;
  // An index into `tasks`; ParseDay lets it through only when it is below their count, or when
  // there are no tasks at all.
  uint8_t current = 0;
  std::vector<SavedTask> tasks;
};

/// What the run keeps of its day.
struct DayKeeping {
  bool kept = false;  // the day file is written
  std::string folder;
  std::string lockPath;
  std::string dayPath;
  std::string resolved;
  // Owned for the whole run; ResetDayFile's assignment destroys it along with the rest.
  std::unique_ptr<HeldLock> lock;
  LocalTime today;  // the date of the run, and the first run's start
  std::vector<std::string> due;
  bool earlierFound = false;
  SavedDay earlier;
  bool resume = false;
  // ElapsedSeconds at the last write that succeeded, and below at the last one that was also
  // synced; KeepTheDay measures its intervals from these two.
  int32_t writtenElapsed = 0;
  int32_t syncedElapsed = 0;
  // The first failed write's reason; later failures do not replace it, and DayFileNotes reports it
  // once.
  std::string writeFailure;
  std::vector<std::string> notes;
};

DayKeeping Day;

char Separator(const std::string& folder) {
  return folder.find('\\') != std::string::npos ? '\\' : '/';
}

// Keeps the last two decimal digits of a value that is not negative: 7 gives "07", 123 gives "23".
std::string TwoDigits(int value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The year is not padded, so only a year of four digits gives the ten characters that
// ParseDateText and SettlePastDays count on.
std::string DateText(const LocalTime& t) {
  return std::to_string(t.year) + "-" + TwoDigits(t.month) + "-" + TwoDigits(t.day);
}

std::string TimeText(const LocalTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

// Seconds from the start of 1970 by the local clock, with no time zone applied: 1970-01-02
// 00:00:10 is 86410. Compare it only with other values made here.
int64_t LocalSeconds(const LocalTime& t) {
  using namespace std::chrono;
  const sys_days days = year_month_day(year(t.year), month(static_cast<unsigned>(t.month)),
                                       day(static_cast<unsigned>(t.day)));
  return days.time_since_epoch().count() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

/// The 64-bit FNV-1a hash of the text, as 16 hex digits: a task file's share of the names.
std::string NameHash(std::string_view text) {
  uint64_t hash = 14695981039346656037ULL;
  for (char c : text) {
    // Through uint8_t, since a signed char above 127 would be widened with ones and change the
    // upper bits, and with them the file names, from one platform to another.
    hash ^= static_cast<uint8_t>(c);
    // The product wraps at 64 bits, which unsigned arithmetic defines and the hash depends on.
    hash *= 1099511628211ULL;
  }
  std::string hex(16, '0');
  // Four bits at a time from the right, so a small hash keeps its leading zeros and the length is
  // 16 whatever the value; SettlePastDays matches names by length.
  for (int i = 15; i >= 0; --i, hash >>= 4)
    hex[static_cast<std::size_t>(i)] = "0123456789abcdef"[hash & 15];
  return hex;
}

// No date in the name: a run that goes on past midnight still keeps a second run of the same task
// file out.
std::string LockPathFor(const std::string& folder, const std::string& resolved) {
  return folder + Separator(folder) + NameHash(resolved) + ".lock";
}

// The 16 digits, "-", a date of 10 characters and ".day": 31 characters in all, the shape
// SettlePastDays looks for.
std::string DayNameFor(const std::string& resolved, const LocalTime& date) {
  return NameHash(resolved) + "-" + DateText(date) + ".day";
}

/// Backslash, tab and line ends escaped, so that a value is one field of one line.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash with nothing after it stands for itself, so the index never runs past the end.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char next = text[++i];
    // Any other escaped character gives itself, which is also how a doubled backslash becomes one
    // again.
    out.push_back(next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next);
  }
  return out;
}

// The fields are views into `line`, which must outlive them. There is always at least one, so f[0]
// exists even for an empty line; two tabs in a row give an empty field between them.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// Callers pass a `most` that fits the type they later narrow the value to; raise one only together
// with its field.
bool Number(std::string_view field, int64_t most, int64_t* value) {
  return ParseCount(field, 12, most, value);
}

// Sets only the date, and only when the whole text fits, so the "date" and "first" lines can fill
// the same LocalTime in either order.
bool ParseDateText(std::string_view text, LocalTime* t) {
  int64_t y, m, d;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !Number(text.substr(0, 4), 9999, &y) || !Number(text.substr(5, 2), 12, &m) ||
      !Number(text.substr(8, 2), 31, &d) || m == 0 || d == 0) {
    return false;
  }
  t->year = static_cast<int>(y);
  t->month = static_cast<int>(m);
  t->day = static_cast<int>(d);
  return true;
}

// Sets only the time of day. A second of 60 is let through, as a clock may report a leap second.
bool ParseTimeText(std::string_view text, LocalTime* t) {
  int64_t h, m, s;
  if (text.size() != 8 || text[2] != ':' || text[5] != ':' || !Number(text.substr(0, 2), 23, &h) ||
      !Number(text.substr(3, 2), 59, &m) || !Number(text.substr(6, 2), 60, &s)) {
    return false;
  }
  t->hour = static_cast<int>(h);
  t->minute = static_cast<int>(m);
  t->second = static_cast<int>(s);
  return true;
}

bool ParseOutcome(std::string_view word, TaskOutcome* outcome) {
  // A new outcome has to join this list, or every task line that carries its word is refused and
  // the whole day file with it.
  for (TaskOutcome o : {TaskOutcome::kDone, TaskOutcome::kLate, TaskOutcome::kSkipped,
                        TaskOutcome::kDeferred, TaskOutcome::kOpen}) {
    if (OutcomeWord(o) == word) {
      *outcome = o;
      return true;
    }
  }
  return false;
}

// Twelve fields, then the name: the 13 that ParseTask counts, in the order it indexes them. A
// change here needs the same change there, and a new version line if older files are no longer to
// be read.
std::string TaskLine(const SavedTask& t) {
  // Done, paused, skipped, deferred, one character each; ParseTask reads them by position.
  const std::string flags = {t.done ? '1' : '0', t.paused ? '1' : '0', t.skipped ? '1' : '0',
                             t.deferred ? '1' : '0'};
  const std::string fields[] = {"task",
                                std::to_string(t.worked),
                                std::to_string(t.left),
                                std::to_string(t.extra),
                                std::to_string(t.late),
                                flags,
                                std::string(OutcomeWord(t.outcome)),
                                t.journaled.any ? std::to_string(t.journaled.seconds) : "-",
                                std::to_string(t.journaled.extensions),
                                std::string(OutcomeWord(t.journaled.outcome)),
                                std::to_string(t.minMinutes),
                                std::to_string(t.maxMinutes)};
  std::string line;
  for (const std::string& field : fields) line += field + '\t';
  return line + Escaped(t.name) + '\n';
}

/// A task line's fields after the key.
bool ParseTask(const std::vector<std::string_view>& f, SavedTask* t) {
  int64_t worked, left, extra, late, jSeconds = 0, jExtra, least, most;
  // A "-" for the journaled seconds skips the number check and leaves `jSeconds` at 0. The
  // outcomes are stored while the checks still run, so after a false return `t` may be half filled
  // and must be dropped.
  if (f.size() != 13 || !Number(f[1], INT32_MAX, &worked) || !Number(f[2], INT32_MAX, &left) ||
      !Number(f[3], UINT16_MAX, &extra) || !Number(f[4], INT32_MAX, &late) || f[5].size() != 4 ||
      !ParseOutcome(f[6], &t->outcome) || (f[7] != "-" && !Number(f[7], INT32_MAX, &jSeconds)) ||
      !Number(f[8], UINT16_MAX, &jExtra) || !ParseOutcome(f[9], &t->journaled.outcome) ||
      !Number(f[10], UINT16_MAX, &least) || !Number(f[11], UINT16_MAX, &most)) {
    return false;
  }
  for (char c : f[5]) {
    if (c != '0' && c != '1') return false;
  }
  t->worked = static_cast<int32_t>(worked);
  t->left = static_cast<int32_t>(left);
  t->extra = static_cast<uint16_t>(extra);
  t->late = static_cast<int32_t>(late);
  t->done = f[5][0] == '1';
  t->paused = f[5][1] == '1';
  t->skipped = f[5][2] == '1';
  t->deferred = f[5][3] == '1';
  t->journaled.any = f[7] != "-";
  t->journaled.seconds = static_cast<int32_t>(jSeconds);
  t->journaled.extensions = static_cast<uint16_t>(jExtra);
  t->minMinutes = static_cast<uint16_t>(least);
  t->maxMinutes = static_cast<uint16_t>(most);
  t->name = Unescaped(f[12]);
  // A journal share above the task's own would make UnjournaledRecords subtract below zero: 600
  // seconds worked with 700 journaled is refused.
  return t->journaled.seconds <= t->worked && t->journaled.extensions <= t->extra;
}

/// Reads a day file: "" when it is one, otherwise what is wrong with it.
std::string ParseDay(std::string_view text, SavedDay* day) {
  std::size_t at = text.find('\n');
  const std::string_view first = text.substr(0, at);
  if (first != kDayFileVersionLine) {
    // The prefix is 15 characters long; what follows it is the other version's number, quoted in
    // the message.
    if (first.substr(0, 15) == "# dutybell day ") {
      return "it was written by another version of Dutybell (day file " +
             std::string(first.substr(15)) + ")";
    }
    return "it is not a day file";
  }
  // Only the "end" line shows that the file was written to its last line; without it the day is
  // refused, however much of it could be read.
  bool ended = false;
  bool haveDate = false;
  while (at != std::string_view::npos && at + 1 < text.size()) {
    const std::size_t start = at + 1;
    at = text.find('\n', start);
    // Each line ends in a line feed, so a last line without one was broken off in the middle.
    if (at == std::string_view::npos) return "it is cut short";
    const std::string_view line = text.substr(start, at - start);
    if (ended) return "it goes on after its end";
    const std::vector<std::string_view> f = Fields(line);
    const std::string_view key = f[0];
    int64_t n = 0;
    if (key == "end" && f.size() == 1) {
      ended = true;
    } else if (f.size() < 2) {
      // Empty lines end up here too, as they hold a single field.
      return "a line has no value";
    } else if (key == "task") {
      SavedTask task;
      if (!ParseTask(f, &task)) return "a task line cannot be read";
      day->tasks.push_back(task);
    } else if (key == "due") {
      day->due.push_back(Unescaped(f[1]));
    } else if (f.size() != 2) {
      // Task lines have been dealt with above, so what is left takes one value. This holds for
      // unknown keys as well: an addition that wants more than one value needs a new version line.
      return "a line has more values than its key takes";
    } else if (key == "date") {
      if (!ParseDateText(f[1], &day->date)) return "its date is not a date";
      haveDate = true;
    } else if (key == "first") {
      if (!ParseTimeText(f[1], &day->date)) return "its first start is not a time";
    } else if (key == "started") {
      if (!ParseTimeText(f[1], &day->runStart)) return "its run's start is not a time";
    } else if (key == "file") {
      day->given = Unescaped(f[1]);
    } else if (key == "path") {
      day->path = Unescaped(f[1]);
    } else if (key == "written") {
      // Half the range, so that taking it from the present time in ShowStatus cannot overflow.
      if (!Number(f[1], INT64_MAX / 2, &day->writtenAt))
        return "its time of writing is not a number";
    } else if (key == "elapsed") {
      if (!Number(f[1], INT32_MAX, &n)) return "its elapsed time is not a number";
      day->elapsed = static_cast<int32_t>(n);
    } else if (key == "current") {
      if (!Number(f[1], kTaskSlots - 1, &n)) return "its current task is not a task";
      day->current = static_cast<uint8_t>(n);
    }
    // Any other key is a newer run's addition of the same version: passed over.
  }
  if (!ended) return "it is cut short";
  if (!haveDate || day->path.empty()) return "it lacks its date or its task file";
  // Tasks and due lines are paired by index, and `current` indexes both, so the counts are checked
  // once here and the readers can index without looking again.
  if (day->tasks.size() != day->due.size() || day->tasks.size() > kTaskSlots ||
      (!day->tasks.empty() && day->current >= day->tasks.size())) {
    return "its tasks do not add up";
  }
  // The "started" line holds only a time; its date is the day's, copied after the loop so that the
  // order of the lines does not matter.
  day->runStart.year = day->date.year;
  day->runStart.month = day->date.month;
  day->runStart.day = day->date.day;
  return "";
}

/// The lines of the day's seconds that the journal does not hold yet.
std::string UnjournaledRecords(const SavedDay& day) {
  std::string records;
  for (const SavedTask& t : day.tasks) {
    if (!JournalsAnything(t.journaled, t.worked, t.extra, t.outcome)) continue;
    // Only the difference goes out: a task with 900 seconds worked and 600 journaled gets a record
    // of 300, and extension minutes likewise.
    records += JournalLine(day.runStart, t.name, t.worked - t.journaled.seconds, t.minMinutes,
                           t.maxMinutes, t.outcome,
                           static_cast<uint16_t>(t.extra - t.journaled.extensions));
  }
  return records;
}

void MarkJournaled(SavedDay* day) {
  // Makes the journal's share equal to the whole, so that the next difference is zero. Call it
  // only once the records are in the journal, or their seconds are lost to it.
  for (SavedTask& t : day->tasks) t.journaled = {true, t.worked, t.extra, t.outcome};
}

// The message puts `what` before `why`, the reverse of the parameters. It is stored, and
// DayFileNotes hands it out later.
void Note(const std::string& path, const std::string& why, const std::string& what) {
  Day.notes.push_back("dutybell: the day file " + path + " " + what + ": " + why);
}

int32_t Worked(const SavedDay& day) {
  int32_t worked = 0;
  for (const SavedTask& t : day.tasks) worked += t.worked;
  return worked;
}

int DoneCount(const SavedDay& day) {
  int done = 0;
  for (const SavedTask& t : day.tasks) done += t.done ? 1 : 0;
  return done;
}

/// Hours and minutes, as 1:12.
std::string HoursMinutes(int32_t seconds) {
  // Whole minutes, the seconds dropped: 4379 seconds give 1:12, as 4320 do.
  return std::to_string(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60);
}

std::string SavedDayText(const SavedDay& day) {
  std::string text(kDayFileVersionLine);
  text += '\n';
  text += "date\t" + DateText(day.date) + '\n';
  text += "first\t" + TimeText(day.date) + '\n';
  text += "started\t" + TimeText(day.runStart) + '\n';
  text += "file\t" + Escaped(day.given) + '\n';
  text += "path\t" + Escaped(day.path) + '\n';
  // ParseDay has no branch for this key and passes over it.
  text += "pid\t" + std::to_string(Host().ProcessId()) + '\n';
  text += "written\t" + std::to_string(day.writtenAt) + '\n';
  text += "elapsed\t" + std::to_string(day.elapsed) + '\n';
  text += "current\t" + std::to_string(day.current) + '\n';
  for (const std::string& line : day.due) text += "due\t" + Escaped(line) + '\n';
  for (const SavedTask& t : day.tasks) text += TaskLine(t);
  // Last, as ParseDay refuses any line after it.
  text += "end\n";
  return text;
}

/// The run as it stands now, in a day file's terms.
SavedDay CurrentDay() {
  SavedDay day;
  // The date the run began on, not the present one: a run past midnight goes on writing the same
  // file, while `writtenAt` below follows the clock.
  day.date = Day.today;
  day.runStart = RunStartedAt;
  day.given = TaskFileName;
  day.path = Day.resolved;
  day.due = Day.due;
  day.writtenAt = LocalSeconds(Host().LocalDateTime());
  day.elapsed = ElapsedSeconds;
  day.current = CurrentTask;
  for (uint8_t slot = 0; slot < TaskCount && slot < kTaskSlots; ++slot) {
    const TaskRecord& r = TaskTable[slot];
    SavedTask t;
    t.name = r.Name.ToString();
    t.minMinutes = r.MinMinutes;
    t.maxMinutes = r.MaxMinutes;
    t.worked = r.SecondsWorked;
    t.left = r.SecondsLeft;
    t.late = r.LateSeconds;
    t.extra = r.ExtraMinutes;
    t.done = r.Done;
    t.paused = r.Paused;
    t.skipped = r.Skipped;
    t.deferred = r.Deferred;
    t.outcome = OutcomeOf(slot);
    // Without the journal's share a later start would journal all the seconds again.
    t.journaled = Journaled[slot];
    day.tasks.push_back(t);
  }
  return day;
}

void WriteDay(bool sync) {
  if (!Day.kept) return;
  std::string error;
  // On failure the two marks below stay as they are, so the interval remains exceeded and
  // KeepTheDay's next call tries again.
  if (!Host().ReplaceSmallFile(Day.dayPath, DayFileText(), sync, &error)) {
    if (Day.writeFailure.empty()) Day.writeFailure = error;
    return;
  }
  Day.writtenElapsed = ElapsedSeconds;
  if (sync) Day.syncedElapsed = ElapsedSeconds;
}

/// The days of this task file before today: their seconds into the journal, then the files
/// removed. One that cannot be read stays, with a note.
void SettlePastDays() {
  const std::string prefix = NameHash(Day.resolved) + "-";
  const std::string todayName = DayNameFor(Day.resolved, Day.today);
  for (const std::string& name : Host().FolderEntries(Day.folder)) {
    // 14 is the date's 10 characters and the 4 of ".day". Lock files and ".new" copies fail on the
    // length, which is tested first so that `size() - 4` cannot wrap.
    if (name.size() != prefix.size() + 14 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".day") != 0 || name == todayName) {
      continue;
    }
    const std::string path = Day.folder + Separator(Day.folder) + name;
    std::string bytes, why;
    SavedDay day;
    if (Host().ReadSmallFile(path, &bytes, &why) != SmallFileRead::kRead) {
      Note(path, why, "of an earlier day is not used");
      continue;
    }
    why = ParseDay(bytes, &day);
    // The name holds only a hash, which two paths could share; the path inside the file decides.
    if (why.empty() && day.path != Day.resolved) why = "it belongs to another task file";
    if (!why.empty()) {
      Note(path, why, "of an earlier day is not used");
      continue;
    }
    // Journal first, removal after: a file removed before a failed append would take its seconds
    // with it.
    const std::string failure = AppendToJournal(UnjournaledRecords(day));
    if (!failure.empty()) {
      Day.notes.push_back(failure);
      continue;  // kept for the next start to try again
    }
    Host().RemoveFile(path);
    Host().RemoveFile(path + ".new");  // the copy a replacement writes over, where one is left
  }
}

/// Today's file of an earlier run: its journal's share settled; kept to offer the resume, unless
/// it cannot be used, when it is left alone and this run keeps no day.
void ReadToday() {
  std::string bytes, why;
  const SmallFileRead read = Host().ReadSmallFile(Day.dayPath, &bytes, &why);
  // The first run of a day: nothing to note, and the day is still kept.
  if (read == SmallFileRead::kMissing) return;
  SavedDay day;
  if (read == SmallFileRead::kRead) why = ParseDay(bytes, &day);
  if (why.empty() && day.path != Day.resolved) why = "it belongs to another task file";
  if (why.empty() && (day.date.year != Day.today.year || day.date.month != Day.today.month ||
                      day.date.day != Day.today.day)) {
    why = "it is of another date (" + DateText(day.date) + ")";
  }
  if (!why.empty()) {
    Note(Day.dayPath, why, "is not used; this run's day is not kept");
    // Stops WriteDay from replacing a file that this run could not make sense of, such as one of
    // another version.
    Day.kept = false;
    return;
  }
  const std::string records = UnjournaledRecords(day);
  const std::string failure = AppendToJournal(records);
  if (!failure.empty()) {
    Day.notes.push_back(failure);
    Day.kept = false;  // the file keeps what the journal lacks, for the next start
    return;
  }
  // The records are in the journal now, so the file must say so before anything else happens;
  // otherwise the next start would add them a second time. With no records the file is already
  // right.
  if (!records.empty()) {
    MarkJournaled(&day);
    std::string error;
    if (!Host().ReplaceSmallFile(Day.dayPath, SavedDayText(day), true, &error)) {
      Note(Day.dayPath, error, "could not be written");
      // Leaves `earlierFound` false as well, so no resume is offered from this file.
      Day.kept = false;
      return;
    }
  }
  Day.earlierFound = true;
  Day.earlier = day;
}

bool WantsResume() {
  bool given = false;
  const std::string_view line = Host().CommandLine();
  for (std::size_t at = line.find("--resume"); at != std::string_view::npos;
       at = line.find("--resume", at + 1)) {
    const std::size_t end = at + 8;
    // Counts only as a word of its own, with a blank, a control character or the line's edge on
    // both sides: "--resumed" does not match. The casts keep bytes above 127 from comparing as
    // negative and passing for blanks.
    if ((at == 0 || static_cast<uint8_t>(line[at - 1]) <= 32) &&
        (end == line.size() || static_cast<uint8_t>(line[end]) <= 32)) {
      given = true;
    }
  }
  return given;
}

/// Why the earlier run of today cannot resume, or "".
std::string WhyNoResume() {
  if (!Day.earlierFound) return "no run of today is kept";
  // Every line has to match, in order, because StartTheDay puts the saved tasks back by slot
  // number alone.
  if (Day.earlier.due != Day.due) return "the tasks due today have changed since";
  // Also true of a day with no tasks, so a day that can resume has at least one and its `current`
  // is a real index.
  if (DoneCount(Day.earlier) == static_cast<int>(Day.earlier.tasks.size())) {
    return "every task of today is done";
  }
  return "";
}

std::string JsonText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 32) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out + '"';
}

// waybar reads a custom module's text and tooltip as Pango markup: a name's "&" or "<" would be
// taken for markup (and an unclosed one hide the text), so they stand as their entities.
std::string MarkupEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

/// The day of a run that holds its lock, by its lock file; false when none does.
bool RunningDay(const std::string& folder, const std::string& lockPath, SavedDay* day) {
  std::string note;
  if (!Host().LockHeld(lockPath, &note)) return false;
  // A variable of its own because the fields are views into it. The line is the one HoldTheDay
  // writes: process number, tab, day file name.
  const std::string firstLine = note.substr(0, note.find('\n'));
  const std::vector<std::string_view> f = Fields(firstLine);
  if (f.size() < 2) return false;
  std::string bytes, why;
  const std::string path = folder + Separator(folder) + std::string(f[1]);
  return Host().ReadSmallFile(path, &bytes, &why) == SmallFileRead::kRead &&
         ParseDay(bytes, day).empty();
}

}  // namespace

void ResetDayFile() { Day = DayKeeping(); }

// Call it once for each task in slot order: the index of a line here is its task's slot.
void NoteDueLine(std::string_view line) { Day.due.emplace_back(line); }

void HoldTheDay() {
  Day.folder = Host().UserFolderPath(UserFolder::kState);
  // `kept` is still false, so the later writes do nothing and the run goes on without a day.
  if (Day.folder.empty()) return;
  // A task file that cannot be read ends the program in a moment: nothing is held for it.
  if (Host().CheckFile(TaskFileName, FileUse::kRead).status != FileCheck::Status::kUsable) return;
  Day.resolved = Host().ResolvedPath(TaskFileName);
  // Read once; the date names the day file for the whole run.
  Day.today = Host().LocalDateTime();
  Day.lockPath = LockPathFor(Day.folder, Day.resolved);
  Day.dayPath = Day.folder + Separator(Day.folder) + DayNameFor(Day.resolved, Day.today);
  // RunningDay takes the file name from the second field, and a second run's message below takes
  // the process number from the first.
  const std::string note =
      std::to_string(Host().ProcessId()) + '\t' + DayNameFor(Day.resolved, Day.today) + '\n';
  std::string holder, error;
  Day.lock = Host().TakeLock(Day.lockPath, note, &holder, &error);
  if (!Day.lock) {
    // With no holder named, the lock failed for some other reason, and the run goes on without
    // keeping its day.
    if (holder.empty()) {
      Note(Day.lockPath, error, "(the lock) could not be taken; this run's day is not kept");
      return;
    }
    Host().SetStream(Stream::kErrors);
    WriteText("Dutybell is already timing \"");
    WriteGiven(TaskFileName);
    WriteLine("\" in another terminal (process " + holder.substr(0, holder.find('\t')) + ").");
    EndProgram(kExitFailed);
  }
  // Set before ReadToday, which may clear it again. Past days are settled first, so their records
  // enter the journal ahead of today's.
  Day.kept = true;
  SettlePastDays();
  ReadToday();
}

void AskAboutTheDay() {
  const std::string why = WhyNoResume();
  // The option answers the question in advance: either the day resumes without a key press, or the
  // program ends with the reason.
  if (WantsResume()) {
    if (why.empty()) {
      Day.resume = true;
      return;
    }
    FatalError({{"dutybell: nothing to resume for \""}, Given(TaskFileName), {"\": "}, {why}});
  }
  bool offered = false;
  if (Day.earlierFound && why.empty()) {
    SetColor(14);
    WriteLine("R = resume (" + std::to_string(DoneCount(Day.earlier)) + " of " +
              std::to_string(Day.earlier.tasks.size()) + " done, " +
              HoursMinutes(Worked(Day.earlier)) + " worked)");
    SetColor(7);
    offered = true;
  } else if (Day.earlierFound && Day.earlier.due != Day.due) {
    SetColor(14);
    // Cut to hours and minutes: 09:30:15 shows as 09:30.
    WriteLine("Tasks changed since " + TimeText(Day.earlier.date).substr(0, 5) + ": no resume.");
    SetColor(7);
  }
  // Waits in every case, offer or not; a key other than R starts the day anew, and so does R when
  // nothing was offered.
  const char32_t key = WaitForKey();
  Day.resume = offered && (key == 'R' || key == 'r');
}

void StartTheDay() {
  if (Day.resume) {
    const SavedDay& day = Day.earlier;
    // The table must already hold today's tasks: only their progress is filled in here, while
    // names, limits and permissions stay as loaded.
    for (uint8_t slot = 0; slot < TaskCount && slot < day.tasks.size(); ++slot) {
      TaskRecord& r = TaskTable[slot];
      const SavedTask& t = day.tasks[slot];
      r.SecondsWorked = t.worked;
      r.SecondsLeft = t.left;
      r.LateSeconds = t.late;
      r.ExtraMinutes = t.extra;
      r.Done = t.done;
      r.Paused = t.paused;
      r.Skipped = t.skipped;
      r.Deferred = t.deferred;
      // Carried over so that the journal gets only the seconds worked from now on.
      Journaled[slot] = t.journaled;
    }
    CurrentTask = day.current;
    ElapsedSeconds = day.elapsed;
    // Keeps the first run's start through any number of resumes, as CurrentDay writes it in the
    // "first" line.
    Day.today.hour = day.date.hour;
    Day.today.minute = day.date.minute;
    Day.today.second = day.date.second;
    // The time away counts as nothing: the first tick is the next change of the second.
    LastSecond = CurrentSecond();
    DrawTaskPanels();
  }
  // Counted from the resumed time, not from 0. The write that follows lets ShowStatus find the day
  // at once; without a resume it replaces the earlier run's file, whose seconds ReadToday has
  // already journaled.
  Day.writtenElapsed = Day.syncedElapsed = ElapsedSeconds;
  WriteDay(true);
}

void KeepTheDay(bool commanded) {
  if (!Day.kept) return;
  // A command is written at once, a plain tick only after 10 counted seconds.
  if (!commanded && ElapsedSeconds - Day.writtenElapsed < 10) return;
  // Most writes leave out the sync: with ticks alone, those at 10 to 50 seconds are not synced and
  // the one at 60 is.
  WriteDay(ElapsedSeconds - Day.syncedElapsed >= 60);
}

void EndTheDay(bool journaled) {
  if (!Day.kept) return;
  // Marked before the last write, so that the next start finds nothing left to journal. When
  // `journaled` is false the file keeps the difference, and that start adds it.
  if (journaled) {
    for (uint8_t slot = 0; slot < TaskCount && slot < kTaskSlots; ++slot) {
      const TaskRecord& r = TaskTable[slot];
      Journaled[slot] = {true, r.SecondsWorked, r.ExtraMinutes, OutcomeOf(slot)};
    }
  }
  WriteDay(true);
  // The earlier copy that each replacement writes over is of no more use.
  Host().RemoveFile(Day.dayPath + ".new");
}

std::vector<std::string> DayFileNotes() {
  std::vector<std::string> notes = Day.notes;
  if (!Day.writeFailure.empty()) {
    notes.push_back("dutybell: the day file " + Day.dayPath +
                    " could not be written: " + Day.writeFailure);
  }
  return notes;
}

std::string DayFileText() { return SavedDayText(CurrentDay()); }

void ShowStatus(std::string_view file, bool json) {
  Host().SetStream(Stream::kOutput);
  const std::string folder = Host().UserFolderPath(UserFolder::kState);
  SavedDay day;
  bool found = false;
  if (!folder.empty() && !file.empty()) {
    found = RunningDay(folder, LockPathFor(folder, Host().ResolvedPath(file)), &day);
  } else if (!folder.empty()) {
    // Whichever run holds a day; the one started last when several do.
    for (const std::string& name : Host().FolderEntries(folder)) {
      SavedDay candidate;
      // The length is tested first, since `size() - 5` would wrap for a shorter name.
      if (name.size() < 5 || name.compare(name.size() - 5, 5, ".lock") != 0) continue;
      std::string lockPath = folder;
      lockPath += Separator(folder);
      lockPath += name;
      if (!RunningDay(folder, lockPath, &candidate)) continue;
      if (!found || LocalSeconds(candidate.runStart) > LocalSeconds(day.runStart)) {
        day = candidate;
        found = true;
      }
    }
  }
  // Past this point there is a task, and ParseDay has checked `current` against the count, so the
  // indexing below holds. The plain form prints nothing here.
  if (!found || day.tasks.empty()) {
    if (json) WriteLine("{\"text\":\"\",\"class\":\"idle\"}");
    EndProgram(1);
  }
  const SavedTask& task = day.tasks[day.current];
  const std::string counts =
      std::to_string(DoneCount(day)) + "/" + std::to_string(day.tasks.size());
  // The seconds since the last write count on as the run counts them.
  int32_t left = task.left;
  if (!task.paused && left > 0) {
    const int64_t since = LocalSeconds(Host().LocalDateTime()) - day.writtenAt;
    // Compared in 64 bits before narrowing, so a long gap gives 0. A clock set back gives a
    // negative `since`, which counts as none.
    left = static_cast<int32_t>(since >= left ? 0 : left - std::max<int64_t>(since, 0));
  }
  // What the time left lost, the time worked gained: written with 90 left and 600 worked, 8
  // seconds later it shows 82 and 608.
  const int32_t worked = task.worked + (task.left - left);
  std::string text, state;
  const bool allDone = DoneCount(day) == static_cast<int>(day.tasks.size());
  // Comes first, because the current task may still be paused or out of time when all are done.
  if (allDone) {
    text = "all tasks done \u00b7 " + counts;
    state = "paused";
  } else if (task.paused) {
    text = task.name + " \u00b7 paused";
    state = "paused";
  } else if (left <= 0) {
    text = task.name + " \u00b7 time is up \u00b7 " + counts;
    state = "alarm";
  } else {
    text = task.name + " \u00b7 " + FormatDuration(left).ToString() + " left \u00b7 " + counts;
    state = "running";
  }
  if (!json) {
    WriteLine(text);
    EndProgram(kExitFinished);
  }
  const int32_t least = MinutesToSeconds(task.minMinutes);
  // A minimum of 0 counts as reached, which also avoids dividing by it. 600 seconds of a 25-minute
  // minimum give 40; the product is 64 bits wide, as 100 times the seconds can exceed 32.
  const int64_t percent = least <= 0 ? 100 : std::min<int64_t>(100, int64_t{worked} * 100 / least);
  // The day file has no comment field of its own; the comment is read from the task's due line.
  std::string comment(FieldOf(day.due[day.current], FieldDelimiter, kCommentField));
  if (comment == MissingField) comment.clear();
  std::string tooltip = task.name;
  if (!comment.empty()) tooltip += "\n" + comment;
  tooltip += "\n" + std::to_string(DoneCount(day)) + " of " + std::to_string(day.tasks.size()) +
             " done, " + HoursMinutes(Worked(day) + (task.left - left)) + " worked";
  // Markup first, JSON around it: JSON is decoded first by the reader, which then finds the
  // entities intact.
  WriteLine("{\"text\":" + JsonText(MarkupEscaped(text)) +
            ",\"tooltip\":" + JsonText(MarkupEscaped(tooltip)) + ",\"class\":\"" + state +
            "\",\"percentage\":" + std::to_string(percent) + "}");
  EndProgram(kExitFinished);
}

}  // namespace dutybell

#include "taskfile/task_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "console/console.h"
#include "platform/platform.h"
#include "taskfile/day_file.h"
#include "taskfile/line_reader.h"
#include "taskfile/task_file_place.h"
#include "taskfile/task_format.h"
#include "taskfile/task_summary.h"
#include "taskfile/text_encoding.h"
#include "text/byte_scan.h"
#include "text/cp437.h"
#include "text/short_string.h"
#include "text/text_utils.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

bool IsYes(std::string_view field) { return UpperCase(field) == "Y"; }

/// A number field as ParseInteger reads it; the usual one, one to five digits, at once.
bool ReadNumber(std::string_view text, int32_t* value) {
  if (text.empty() || text.size() > 5) return ParseInteger(text, value);
  int32_t n = 0;
  for (const char c : text) {
    const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    if (digit > 9) return ParseInteger(text, value);
    n = n * 10 + static_cast<int32_t>(digit);
  }
  *value = n;
  return true;
}

void WriteLeftOutNote(uint32_t leftOut) {
  if (leftOut == 0) return;
  std::string note = std::to_string(leftOut);
  note += leftOut == 1 ? " more task was" : " more tasks were";
  note += " due today and";
  // Broken where a line of 40 columns would break it anyway, but between words.
  if (ScreenCols < 80) {
    WriteLine(note);
    note.clear();
  } else {
    note += ' ';
  }
  note += "left out: at most 32 fit.";
  WriteLine(note);
}

}  // namespace

bool IsDataLine(std::string_view line) { return !line.empty() && line[0] != '#'; }

namespace {

/// A number field of one to five digits, the usual kind, read from the eight bytes at its
/// start (which the line holds) at once: false for a field of any other kind.
inline bool ReadShortNumber(const char* start, std::size_t length, int32_t* value) {
  using namespace byte_scan;
  if (length - 1 > 4) return false;            // none, or more than five
  const std::size_t unused = 64 - 8 * length;  // the bits of the bytes after the field
  const uint64_t digits = Load(start) - kOnes * '0';
  // A digit is at most 9: with 0x76 added it stays below 0x80, as nothing else does. A borrow
  // or a carry flags bytes only above a byte that is no digit, which is flagged itself.
  if (((digits | (digits + kOnes * 0x76)) & kHighs) << unused != 0) return false;
  // The digits to the top, the first the most significant, zeros (as leading zeros) below.
  uint64_t n = digits << unused;
  n = (n & 0x0F0F0F0F0F0F0F0Full) * (10 * 256 + 1) >> 8;                // pairs of digits
  n = (n & 0x00FF00FF00FF00FFull) * (100 * 65536 + 1) >> 16;            // groups of four
  n = (n & 0x0000FFFF0000FFFFull) * (10000 * 4294967296ull + 1) >> 32;  // all eight
  *value = static_cast<int32_t>(n);
  return true;
}

// The parse into a record the caller holds: the loader's loop fills its own in place, which
// spares a line's parse the copy and keeps it in the loop.
inline void ParseInto(std::string_view line, TaskLine& parsed) {
  // A number that is not read stands at 0, whatever the record's last line said.
  parsed.days = parsed.minimum = parsed.maximum = 0;
  const char* p = line.data();
  const std::size_t size = line.size();
  // The usual line at once: short enough that nothing is cut, its first four fields ending in
  // its first 32 bytes, each number's eight bytes within it.
  const uint32_t marks = size >= 32 && size <= 255 ? byte_scan::EachByteOf32(p, FieldDelimiter) : 0;
  uint32_t fourth = marks & (marks - 1);  // the marks from the fourth delimiter on
  fourth &= fourth - 1;
  fourth &= fourth - 1;
  if (fourth != 0) {
    uint32_t left = marks;
    std::size_t start = 0;
    for (std::string_view& field : parsed.fields) {
      const auto end = static_cast<std::size_t>(std::countr_zero(left));
      left &= left - 1;
      field = std::string_view(p + start, end - start);
      start = end + 1;
    }
    parsed.rest = std::string_view(p + start, size - start);
    auto read = [&](TaskField field, int32_t* value) {
      const std::string_view text = parsed.fields[field - 1];
      return (text.data() + 8 <= p + size && ReadShortNumber(text.data(), text.size(), value)) ||
             ReadNumber(text, value);
    };
    parsed.daysRead = read(kDaysField, &parsed.days);
    parsed.minimumRead = read(kMinMinutesField, &parsed.minimum);
    parsed.maximumRead = read(kMaxMinutesField, &parsed.maximum);
  } else {
    parsed.rest = SplitFields(line, FieldDelimiter, parsed.fields, kMaxMinutesField);
    parsed.daysRead = ReadNumber(parsed.fields[kDaysField - 1], &parsed.days);
    parsed.minimumRead = ReadNumber(parsed.fields[kMinMinutesField - 1], &parsed.minimum);
    parsed.maximumRead = ReadNumber(parsed.fields[kMaxMinutesField - 1], &parsed.maximum);
  }
  // The flags first: a number that is not read stands at 0, which every range would pass.
  parsed.usual = (parsed.daysRead & parsed.minimumRead & parsed.maximumRead) &&
                 static_cast<uint32_t>(parsed.days) <= 127 && parsed.minimum >= 0 &&
                 parsed.maximum >= parsed.minimum && parsed.maximum <= 65535 &&
                 parsed.fields[kNameField - 1].size() <= 38;
}

}  // namespace

TaskLine ParseTaskLine(std::string_view line) {
  TaskLine parsed;
  ParseInto(line, parsed);
  return parsed;
}

std::string_view TaskLine::Field(TaskField field) const {
  if (field <= kMaxMinutesField) return fields[field - 1];
  return FieldOf(rest, FieldDelimiter, static_cast<uint8_t>(field - kMaxMinutesField));
}

void LoadLineIntoSlot(const TaskLine& line, TaskRecord* slot) {
  slot->Days = line.DaySet();
  slot->Name = String255(line.Field(kNameField));
  // A control in a name (a backspace) would act wherever the name is written (the report, the
  // journal's week, a warning): it is its glyph from here on, as the grid shows it.
  const std::string_view name = slot->Name;
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return (c != 0 && static_cast<uint8_t>(c) < 32) || c == 127; })) {
    slot->Name.Assign(ControlsAsGlyphs(name));
  }
  slot->MinMinutes = static_cast<uint16_t>(line.minimum);
  slot->MaxMinutes = static_cast<uint16_t>(line.maximum);
  slot->CanPause = IsYes(line.Field(kCanPauseField));
  slot->CanSkip = IsYes(line.Field(kCanSkipField));
  slot->CanDefer = IsYes(line.Field(kCanDeferField));
  slot->Comment = String255(line.Field(kCommentField));
  if (slot->Comment != MissingField && !slot->Comment.Empty()) {
    slot->Comment = WrapText(slot->Comment, ScreenCols);
  } else {
    char filler[199];
    std::memset(filler, 0, sizeof filler);
    slot->Comment.Assign(std::string_view(filler, sizeof filler));
  }
  slot->ExtraMinutes = 0;
  slot->SecondsWorked = 0;
  slot->Done = false;
  if (slot->MinMinutes > slot->MaxMinutes) slot->MinMinutes = slot->MaxMinutes;
  // Counted from the minimum after the lowering, so what counts down is what the summary and
  // the panel show.
  slot->SecondsLeft = MinutesToSeconds(slot->MinMinutes);
  slot->CanExtend = slot->MinMinutes != slot->MaxMinutes;
}

String255 WrapText(std::string_view original, uint8_t width) {
  // Runs of spaces give empty words, which add nothing but use up word positions; without them
  // the words of any comment fit the 127 positions and the code-0 filler always runs to the end.
  // For every other comment the result is the same.
  String255 text;
  for (std::size_t i = 0; i < original.size(); ++i) {
    if (original[i] == ' ' && (text.Empty() || text.View().back() == ' ')) continue;
    std::size_t end = i + 1;  // a character whole, with its continuation bytes
    while (end < original.size() && (static_cast<uint8_t>(original[end]) & 0xC0) == 0x80) ++end;
    text.Append(original.substr(i, end - i));
    i = end - 1;
  }
  // Measured in cells, so a row of wide characters is as wide as the grid allows and no wider.
  String255 result;
  int column = 1;
  String255 next = GetField(text, ' ', 1);
  for (int i = 1; i <= 127; ++i) {
    String255 word = next;
    next = GetField(text, ' ', static_cast<uint8_t>(i + 1));
    if (word != "#0" && !word.Empty()) {
      result.Append(word);
      result.Append(' ');
      column += TextWidth(word) + 1;
    }
    if (next != "#0" && column + TextWidth(next) + 1 > width) {
      result.Append("\r\n");
      column = 1;
    }
  }
  return result;
}

std::string QuotedTaskFileName() {
  // Built piece by piece: GCC 12 warns (wrongly) about the sum of a literal and a string.
  std::string quoted(1, '"');
  quoted.append(TaskFileName);
  quoted.push_back('"');
  return quoted;
}

std::string InstalledFile(std::string_view executable, std::string_view bindir,
                          std::string_view file) {
  auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
  const bool absolute =
      (!file.empty() && isSeparator(file[0])) || (file.size() > 1 && file[1] == ':');
  if (absolute) return std::string(file);
  const std::size_t lastSeparator = executable.find_last_of("/\\");
  if (lastSeparator == std::string_view::npos || executable.empty()) return "";
  const char separator = executable[lastSeparator];
  std::string_view prefix = executable.substr(0, lastSeparator);
  // The program's folder is the prefix followed by `bindir`: take the folder's names off the end.
  while (!bindir.empty()) {
    while (!bindir.empty() && isSeparator(bindir.back())) bindir.remove_suffix(1);
    const std::size_t cut = bindir.find_last_of("/\\");
    const std::string_view name = cut == std::string_view::npos ? bindir : bindir.substr(cut + 1);
    bindir = cut == std::string_view::npos ? std::string_view() : bindir.substr(0, cut);
    if (name.empty() || name == ".") continue;
    const std::size_t at = prefix.find_last_of("/\\");
    if (at == std::string_view::npos || prefix.substr(at + 1) != name) return "";
    prefix = prefix.substr(0, at);
  }
  // A program in the prefix itself (a Windows folder): "." names no folder of its own.
  while (prefix.size() > 2 && prefix[prefix.size() - 1] == '.' &&
         isSeparator(prefix[prefix.size() - 2])) {
    prefix.remove_suffix(2);
  }
  std::string path(prefix);
  path.push_back(separator);
  for (char c : file) path.push_back(isSeparator(c) ? separator : c);
  return path;
}

std::string ExampleTasksPath() {
  const std::string path =
      InstalledFile(Host().ExecutablePath(), DUTYBELL_BINDIR, DUTYBELL_EXAMPLE_TASKS);
  return path.empty() ? std::string(DUTYBELL_EXAMPLE_TASKS) : path;
}

namespace {

/// The example task file where this program is installed, or "" when it is not there.
std::string InstalledExampleTasks() {
  const std::string path =
      InstalledFile(Host().ExecutablePath(), DUTYBELL_BINDIR, DUTYBELL_EXAMPLE_TASKS);
  if (path.empty()) return "";
  return Host().CheckFile(path, FileUse::kRead).status == FileCheck::Status::kUsable ? path : "";
}

/// "Task configuration file ("NAME")" and `rest`, the name shown as the user gave it.
[[noreturn]] void TaskFileError(std::string_view rest, std::string_view detail = "") {
  // The system's reason may be UTF-8 (a translated message, or Windows' own): its characters.
  FatalError({{"Task configuration file (\""}, Given(TaskFileName), {"\")"}, {rest}, {detail}});
}

}  // namespace

void RefuseTaskFile(const FileCheck& check, FileUse use) {
  if (check.status == FileCheck::Status::kMissing) {
    const std::string example = InstalledExampleTasks();
    const std::string start =
        example.empty() ? "To start one, create an empty file" : "To start one, copy the example (";
    const std::string shared = ConfigFolderHint();
    FatalError({{"Task configuration file (\""},
                Given(TaskFileName),
                {"\") not found!\r\n"},
                {start},
                Given(example),
                {example.empty() ? "" : ") or create an empty file"},
                {", then add tasks with: dutybell /a "},
                Given(TaskFileName),
                {shared.empty() ? "" : "\r\n"},
                Given(shared)});
  }
  TaskFileError(use == FileUse::kRead ? " cannot be read: " : " cannot be written: ", check.reason);
}

void RequireTaskFile(FileUse use) {
  const FileCheck check = Host().CheckFile(TaskFileName, use);
  if (check.status != FileCheck::Status::kUsable) RefuseTaskFile(check, use);
}

namespace {

[[noreturn]] void CouldNotRead(std::string_view reason) {
  TaskFileError(" could not be read: ", reason);
}

/// The task file opened for the loader.
std::unique_ptr<ByteSource> OpenTaskFileForReading() {
  std::string error;
  std::unique_ptr<ByteSource> file = Host().OpenForReading(TaskFileName, &error);
  if (!file) CouldNotRead(error);
  return file;
}

void WriteProgress(uint8_t lineNumber) {
  String255 progress("Processing line #");
  progress.Append(IntToStr(lineNumber));
  WriteText(progress);
  // After line 255 the number starts again from 0: what a longer number left goes with it.
  Host().ClearToEndOfRow();
  WriteText("\r");
}

/// The check's listing, gathered and written in large pieces, which keeps a large file's check
/// fast; written out before a warning, so that the two streams keep their order on one screen.
/// Lines of printable ASCII, the usual kind, end as the stream's lines do and go out as they
/// stand; any other is written as text.
class Listing {
 public:
  Listing() {
    const std::string_view end = Host().LineEnd();
    lineEndSize_ = std::min(end.size(), sizeof lineEnd_);
    std::memcpy(lineEnd_, end.data(), lineEndSize_);
  }

  /// `text` as a line; `plain` when it is printable ASCII alone.
  void Add(bool plain, std::string_view text) { EndLine(Put(text, Room(text.size())), plain); }
  /// The days' letters, a space and the task's name, as a line; a control in the name as its
  /// glyph, on a stream too. `name` starts `line`, whose bytes may be copied beyond it.
  void AddEcho(bool plain, std::string_view letters, std::string_view name, std::string_view line) {
    const bool asItStands = plain || !HasControlBytes(name);
    if (asItStands && name.size() <= kEchoCopy && line.size() >= kEchoCopy) {
      // The usual echo in three moves of fixed size: the letters, the space over the eighth
      // byte of their second move, then the line's start, of which the name's bytes count.
      char* to = Room(8 + kEchoCopy);
      std::memcpy(to, letters.data(), 4);
      std::memcpy(to + 3, letters.data() + 3, 4);
      to[7] = ' ';
      std::memcpy(to + 8, line.data(), kEchoCopy);
      EndLine(to + 8 + name.size(), plain);
    } else if (asItStands) {
      AddEchoOf(letters, name, plain);
    } else {
      AddEchoOf(letters, ControlsAsGlyphs(name), false);
    }
  }
  void Flush() {
    const std::string_view text(text_, size_);
    if (plain_) {
      Host().WritePlain(text);
    } else {
      Host().WriteAsRead(text);
    }
    size_ = 0;
    plain_ = true;
  }

 private:
  void AddEchoOf(std::string_view letters, std::string_view name, bool plain) {
    char* to = Put(letters, Room(letters.size() + 1 + name.size()));
    *to++ = ' ';
    EndLine(Put(name, to), plain);
  }
  /// Where a line of `size` bytes and its end go.
  char* Room(std::size_t size) {
    if (size_ + size + sizeof lineEnd_ > sizeof text_) Flush();
    return text_ + size_;
  }
  void EndLine(char* to, bool plain) {
    std::memcpy(to, lineEnd_, sizeof lineEnd_);  // both bytes; the room is there
    size_ = static_cast<std::size_t>(to - text_) + lineEndSize_;
    plain_ = plain_ && plain;
  }
  /// `piece` copied to `to`, a short one, as most are, in two moves that may overlap.
  static char* Put(std::string_view piece, char* to) {
    const char* from = piece.data();
    const std::size_t n = piece.size();
    if (n >= 32 && n <= 64) {  // a task line's usual length
      std::memcpy(to, from, 32);
      std::memcpy(to + n - 32, from + n - 32, 32);
    } else if (n > 16) {
      std::memcpy(to, from, n);
    } else if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
    return to + n;
  }

  static constexpr std::size_t kEchoCopy = 32;
  char lineEnd_[2];
  std::size_t lineEndSize_;
  char text_[1 << 16];  // far more than the longest line takes
  std::size_t size_ = 0;
  bool plain_ = true;
};

/// The days, then the first field (`name`) as it stands, however long it is: into the check's
/// listing when there is one.
void WriteVerboseEcho(std::string_view line, std::string_view name, uint8_t days, bool plain,
                      Listing* listing) {
  if (listing != nullptr) {
    listing->AddEcho(plain, DaysToLetters(days), name, line);
    return;
  }
  WriteText(DaysToLetters(days));
  WriteText(" ");
  WriteLine(plain ? std::string(name) : ControlsAsGlyphs(name));
}

/// The lines read (the progress text's number wraps after 255; a warning's does not) and the
/// tasks due today that the full table cannot take.
struct LoadCounts {
  uint8_t lineNumber = 0;
  uint32_t lines = 0;
  uint32_t markLine = 0;  // the line the end-of-file mark stands on, once met
  uint32_t leftOut = 0;
};

/// On the error stream, as compilers put it: the file (as the user gave its name), the line,
/// what the loader made of it.
void Warn(Listing* listing, uint32_t line, std::string_view what) {
  if (listing != nullptr) listing->Flush();
  std::string text = ":" + std::to_string(line) + ": warning: ";
  text.append(ControlsAsGlyphs(what));  // a field quoted in it acts on nothing
  Host().SetStream(Stream::kErrors);
  WriteGiven(TaskFileName);
  WriteLine(text);
  Host().SetStream(CheckOnly ? Stream::kOutput : Stream::kConsole);
}

std::string Quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

/// A number field as the loader read it (`read` when it is a number, `value` then what it
/// says): a warning when that is not what the field says.
void CheckNumberField(Listing* listing, std::string_view text, bool read, int32_t value,
                      TaskField field, const char* what, int32_t high, uint32_t lineNumber) {
  if (text == MissingField) return;  // the warning about the missing fields says it
  if (!read) {
    Warn(listing, lineNumber,
         std::string(what) + " " + Quoted(text) + " is not a number; read as 0");
    return;
  }
  if (value >= 0 && value <= high) return;
  const std::string shown = field == kDaysField
                                ? std::string(DaysToLetters(static_cast<uint8_t>(value)))
                                : std::to_string(static_cast<uint16_t>(value));
  Warn(listing, lineNumber,
       std::string(what) + " " + std::to_string(value) + " outside 0-" + std::to_string(high) +
           "; read as " + shown);
}

/// Every field of a data line that the loader reads other than it is written.
void CheckDataLine(Listing* listing, std::string_view line, const TaskLine& parsed, bool cut,
                   uint32_t lineNumber) {
  if (cut) Warn(listing, lineNumber, "line longer than 255 characters; the rest of it is not read");
  const std::string_view maximumField = parsed.fields[kMaxMinutesField - 1];
  if (maximumField == MissingField) {
    const auto fields = std::count(line.begin(), line.end(), FieldDelimiter) + 1;
    Warn(listing, lineNumber,
         std::to_string(fields) + (fields == 1 ? " field" : " fields") +
             " where a task has at least 4 (name, days, minimum, maximum); the "
             "missing numbers read as 0");
  }
  if (short_string::CountChars(parsed.fields[kNameField - 1]) > 38) {
    Warn(listing, lineNumber, "name longer than 38 characters; cut at 38");
  }
  CheckNumberField(listing, parsed.fields[kDaysField - 1], parsed.daysRead, parsed.days, kDaysField,
                   "days", 127, lineNumber);
  CheckNumberField(listing, parsed.fields[kMinMinutesField - 1], parsed.minimumRead, parsed.minimum,
                   kMinMinutesField, "minimum", 65535, lineNumber);
  CheckNumberField(listing, maximumField, parsed.maximumRead, parsed.maximum, kMaxMinutesField,
                   "maximum", 65535, lineNumber);
  const auto minimum = static_cast<uint16_t>(parsed.minimum);
  const auto maximum = static_cast<uint16_t>(parsed.maximum);
  if (maximumField != MissingField && maximum < minimum) {
    Warn(listing, lineNumber,
         "maximum " + std::to_string(maximum) + " below the minimum " + std::to_string(minimum) +
             "; the minimum is lowered to " + std::to_string(maximum));
  }
}

/// One line as the loader takes it: progress or echo, a task when due today, the check's listing.
/// `parsed` is the loop's own record, which each data line is parsed into.
void LoadLine(std::string_view line, bool cut, bool plain, uint8_t todayBit, LoadCounts* counts,
              TaskLine& parsed, Listing* listing) {
  ++counts->lineNumber;
  ++counts->lines;
  if (!Verbose) WriteProgress(counts->lineNumber);
  const bool dataLine = IsDataLine(line);
  if (!dataLine) {
    if (listing != nullptr) listing->Add(plain, line);
    return;
  }
  ParseInto(line, parsed);
  const uint8_t days = parsed.DaySet();
  if (Verbose) {
    WriteVerboseEcho(line, parsed.fields[kNameField - 1], days, plain, listing);
    // A line read as it is written has nothing to warn about.
    if (!parsed.usual || cut) CheckDataLine(listing, line, parsed, cut, counts->lines);
  }
  const bool due = (days & todayBit) != 0;
  // Once the table is full, as it soon is in a large file, no line asks which way to go.
  if (TaskCount < kTaskSlots && due) {
    LoadLineIntoSlot(parsed, &TaskTable[TaskCount]);
    ++TaskCount;
    NoteDueLine(line);
    return;
  }
  counts->leftOut += due ? 1 : 0;  // the table is full: the task is due today but cannot be timed
  if (listing != nullptr) listing->Add(plain, line);
}

}  // namespace

void LoadTaskFile() {
  const uint8_t todayBit = DayBits[Host().DayOfWeek() % 7];
  RequireTaskFile(FileUse::kRead);
  if (CheckOnly) Host().SetStream(Stream::kOutput);  // the listing can be kept or piped
  std::unique_ptr<ByteSource> file = OpenTaskFileForReading();
  // Read as UTF-8 text whatever the encoding: a file of valid UTF-8 as the characters it holds,
  // any other as code page 437 bytes, as a DOS editor wrote them. (A pipe cannot be read twice:
  // it is judged as it comes, from what has come so far.)
  JudgedText judged(file.get());
  DecodedText coming = DecodedText::JudgedAsItComes(file.get());
  LineReader reader(file->SeekTo(0) ? static_cast<ByteSource*>(&judged) : &coming);
  std::string_view line;
  TaskLine parsed;  // made once, not for each line
  LoadCounts counts;
  Listing checkListing;
  Listing* listing = CheckOnly ? &checkListing : nullptr;
  for (;;) {
    const LineReader::Result result = reader.ReadLine(&line);
    if (result == LineReader::Result::kEnd) break;
    if (result == LineReader::Result::kError) {
      checkListing.Flush();  // what was read is listed all the same
      CouldNotRead(file->ErrorText());
    }
    LoadLine(line, reader.LineWasCut(), reader.LineIsPlain(), todayBit, &counts, parsed, listing);
    if (reader.MetMark() && counts.markLine == 0) counts.markLine = counts.lines;
  }
  if (Verbose && reader.MetMark() && reader.BytesAfterMark()) {
    // A mark that starts a line stands on the line after the last one read.
    Warn(listing, counts.markLine != 0 ? counts.markLine : counts.lines + 1,
         "end-of-file mark (code 26); what follows it is not read");
  }
  file.reset();
  if (CheckOnly) {
    checkListing.Flush();
    WriteLeftOutNote(counts.leftOut);
    return;
  }
  ShowTaskSummary();
  WriteLeftOutNote(counts.leftOut);
  DrawRule();
  AskAboutTheDay();
}

}  // namespace dutybell

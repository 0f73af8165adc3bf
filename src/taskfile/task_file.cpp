#include "taskfile/task_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/console.h"
#include "platform/platform.h"
#include "taskfile/line_reader.h"
#include "taskfile/task_file_place.h"
#include "taskfile/task_format.h"
#include "taskfile/task_summary.h"
#include "taskfile/text_encoding.h"
#include "text/text_utils.h"

namespace dutybell {
namespace {

bool IsYes(std::string_view field) { return UpperCase(field) == "Y"; }

std::string ConfigFolderHintLine() {
  const std::string hint = ConfigFolderHint();
  return hint.empty() ? hint : "\r\n" + hint;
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

uint8_t ParseDaySet(std::string_view line) {
  return static_cast<uint8_t>(StrToInt(GetField(line, FieldDelimiter, kDaysField)));
}

void LoadLineIntoSlot(std::string_view line, uint8_t days, TaskRecord* slot) {
  slot->Days = days;
  slot->Name = GetField(line, FieldDelimiter, kNameField);
  slot->MinMinutes =
      static_cast<uint16_t>(StrToInt(GetField(line, FieldDelimiter, kMinMinutesField)));
  slot->MaxMinutes =
      static_cast<uint16_t>(StrToInt(GetField(line, FieldDelimiter, kMaxMinutesField)));
  slot->CanPause = IsYes(GetField(line, FieldDelimiter, kCanPauseField));
  slot->CanSkip = IsYes(GetField(line, FieldDelimiter, kCanSkipField));
  slot->CanDefer = IsYes(GetField(line, FieldDelimiter, kCanDeferField));
  slot->Comment = GetField(line, FieldDelimiter, kCommentField);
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
  for (std::size_t i = 0; i < original.size() && i < 255; ++i) {
    if (original[i] == ' ' && (text.Empty() || text[text.Length() - 1] == ' ')) continue;
    text.Append(original[i]);
  }
  String255 result;
  uint8_t column = 1;
  String255 next = GetField(text, ' ', 1);
  for (int i = 1; i <= 127; ++i) {
    String255 word = next;
    next = GetField(text, ' ', static_cast<uint8_t>(i + 1));
    if (word != "#0" && !word.Empty()) {
      result.Append(word);
      result.Append(' ');
      column = static_cast<uint8_t>(column + word.Length() + 1);
    }
    if (next != "#0" && column + next.Length() + 1 > width) {
      result.Append("\r\n");
      column = 1;
    }
  }
  return result;
}

std::string QuotedTaskFileName() {
  // Built piece by piece: GCC 12 warns (wrongly) about the sum of a literal and a string.
  std::string quoted(1, '"');
  quoted.append(TaskFileName.View());
  quoted.push_back('"');
  return quoted;
}

void RefuseTaskFile(const FileCheck& check, FileUse use) {
  const std::string file = "Task configuration file (" + QuotedTaskFileName() + ")";
  if (check.status == FileCheck::Status::kMissing) {
    FatalError(file +
               " not found!\r\nTo start one, copy the example (" DUTYBELL_EXAMPLE_TASKS
               ") or create an empty file, then add tasks with: dutybell /a " +
               TaskFileName.ToString() + ConfigFolderHintLine());
  }
  FatalError(file + (use == FileUse::kRead ? " cannot be read: " : " cannot be written: ") +
             check.reason);
}

void RequireTaskFile(FileUse use) {
  const FileCheck check = Host().CheckFile(TaskFileName, use);
  if (check.status != FileCheck::Status::kUsable) RefuseTaskFile(check, use);
}

namespace {

[[noreturn]] void CouldNotRead(std::string_view reason) {
  FatalError("Task configuration file (" + QuotedTaskFileName() +
             ") could not be read: " + std::string(reason));
}

/// The task file opened for the loader, and how its bytes are to be read.
std::unique_ptr<ByteSource> OpenTaskFileForReading(TextEncoding* encoding) {
  std::string error;
  std::unique_ptr<ByteSource> file = Host().OpenForReading(TaskFileName, &error);
  if (!file) CouldNotRead(error);
  // A file of valid UTF-8 is read as the characters it holds; any other as code page 437 bytes,
  // as a DOS editor wrote them. (A FIFO cannot be read twice: it is read as it comes.)
  *encoding = TextEncoding::kDos;
  if (file->Rewind() && (!JudgeEncoding(file.get(), encoding) || !file->Rewind())) {
    CouldNotRead(file->ErrorText());
  }
  return file;
}

void WriteProgress(uint8_t lineNumber) {
  String255 progress("Processing line #");
  progress.Append(IntToStr(lineNumber));
  progress.Append('\r');
  WriteText(progress);
}

/// The days, then the first field as it stands, however long it is.
void WriteVerboseEcho(std::string_view line, uint8_t days) {
  ShortString<8> echo(DaysToLetters(days));
  echo.Append(' ');
  WriteText(echo);
  WriteLine(GetField(line, FieldDelimiter, kNameField));
}

/// The lines read (the progress text's number wraps after 255; a warning's does not) and the
/// tasks due today that the full table cannot take.
struct LoadCounts {
  uint8_t lineNumber = 0;
  uint32_t lines = 0;
  uint32_t markLine = 0;  // the line the end-of-file mark stands on, once met
  uint32_t leftOut = 0;
};

/// On the error stream, as compilers put it: the file, the line, what the loader made of it.
void Warn(uint32_t line, std::string_view what) {
  std::string text = TaskFileName.ToString() + ":" + std::to_string(line) + ": warning: ";
  text.append(what);
  Host().SetStream(Stream::kErrors);
  WriteLine(text);
  Host().SetStream(CheckOnly ? Stream::kOutput : Stream::kConsole);
}

std::string Quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

/// A number field as the loader reads it: a warning when that is not what the field says.
void CheckNumberField(std::string_view line, TaskField field, const char* what, int32_t high,
                      uint32_t lineNumber) {
  const String255 text = GetField(line, FieldDelimiter, field);
  if (text == MissingField) return;  // the warning about the missing fields says it
  int32_t value = 0;
  if (!ParseInteger(text, &value)) {
    Warn(lineNumber, std::string(what) + " " + Quoted(text) + " is not a number; read as 0");
    return;
  }
  if (value >= 0 && value <= high) return;
  const std::string read = field == kDaysField
                               ? std::string(DaysToLetters(static_cast<uint8_t>(value)).View())
                               : std::to_string(static_cast<uint16_t>(value));
  Warn(lineNumber, std::string(what) + " " + std::to_string(value) + " outside 0-" +
                       std::to_string(high) + "; read as " + read);
}

/// Every field of a data line that the loader reads other than it is written.
void CheckDataLine(std::string_view line, bool cut, uint32_t lineNumber) {
  if (cut) Warn(lineNumber, "line longer than 255 characters; the rest of it is not read");
  if (GetField(line, FieldDelimiter, kMaxMinutesField) == MissingField) {
    const auto fields = std::count(line.begin(), line.end(), FieldDelimiter) + 1;
    Warn(lineNumber, std::to_string(fields) + (fields == 1 ? " field" : " fields") +
                         " where a task has at least 4 (name, days, minimum, maximum); the "
                         "missing numbers read as 0");
  }
  const String255 name = GetField(line, FieldDelimiter, kNameField);
  if (name.Length() > 38) Warn(lineNumber, "name longer than 38 characters; cut at 38");
  CheckNumberField(line, kDaysField, "days", 127, lineNumber);
  CheckNumberField(line, kMinMinutesField, "minimum", 65535, lineNumber);
  CheckNumberField(line, kMaxMinutesField, "maximum", 65535, lineNumber);
  const String255 maximumField = GetField(line, FieldDelimiter, kMaxMinutesField);
  const auto minimum =
      static_cast<uint16_t>(StrToInt(GetField(line, FieldDelimiter, kMinMinutesField)));
  const auto maximum = static_cast<uint16_t>(StrToInt(maximumField));
  if (maximumField != MissingField && maximum < minimum) {
    Warn(lineNumber, "maximum " + std::to_string(maximum) + " below the minimum " +
                         std::to_string(minimum) + "; the minimum is lowered to " +
                         std::to_string(maximum));
  }
}

/// One line as the loader takes it: progress or echo, a task when due today, the check's listing.
void LoadLine(std::string_view line, bool cut, uint8_t todayBit, LoadCounts* counts) {
  ++counts->lineNumber;
  ++counts->lines;
  if (!Verbose) WriteProgress(counts->lineNumber);
  const uint8_t days = ParseDaySet(line);
  const bool dataLine = IsDataLine(line);
  if (Verbose && dataLine) {
    WriteVerboseEcho(line, days);
    CheckDataLine(line, cut, counts->lines);
  }
  if (dataLine && (days & todayBit)) {
    if (TaskCount < kTaskSlots) {
      LoadLineIntoSlot(line, days, &TaskTable[TaskCount]);
      ++TaskCount;
      return;
    }
    ++counts->leftOut;  // the table is full: the task is due today but cannot be timed
  }
  if (CheckOnly) WriteLine(line);
}

}  // namespace

void LoadTaskFile() {
  const uint8_t todayBit = DayBits[Host().DayOfWeek() % 7];
  RequireTaskFile(FileUse::kRead);
  if (CheckOnly) Host().SetStream(Stream::kOutput);  // the listing can be kept or piped
  TextEncoding encoding;
  std::unique_ptr<ByteSource> file = OpenTaskFileForReading(&encoding);
  Utf8AsCp437 decoded(file.get());
  LineReader reader(encoding == TextEncoding::kUtf8 ? static_cast<ByteSource*>(&decoded)
                                                    : file.get());
  String255 line;
  LoadCounts counts;
  for (;;) {
    const LineReader::Result result = reader.ReadLine(&line);
    if (result == LineReader::Result::kEnd) break;
    if (result == LineReader::Result::kError) CouldNotRead(file->ErrorText());
    LoadLine(line, reader.LineWasCut(), todayBit, &counts);
    if (reader.MetMark() && counts.markLine == 0) counts.markLine = counts.lines;
  }
  if (Verbose && reader.MetMark() && reader.BytesAfterMark()) {
    // A mark that starts a line stands on the line after the last one read.
    Warn(counts.markLine != 0 ? counts.markLine : counts.lines + 1,
         "end-of-file mark (code 26); what follows it is not read");
  }
  file.reset();
  if (CheckOnly) {
    WriteLeftOutNote(counts.leftOut);
    return;
  }
  ShowTaskSummary();
  WriteLeftOutNote(counts.leftOut);
  DrawRule();
  WaitForKey();
}

}  // namespace dutybell

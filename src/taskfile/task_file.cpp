#include "taskfile/task_file.h"

#include <cstring>
#include <string>

#include "console/console.h"
#include "platform/platform.h"
#include "taskfile/line_reader.h"
#include "taskfile/task_file_place.h"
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
  return static_cast<uint8_t>(StrToInt(GetField(line, FieldDelimiter, 2)));
}

void LoadLineIntoSlot(std::string_view line, uint8_t days, TaskRecord* slot) {
  slot->Days = days;
  slot->Name = GetField(line, FieldDelimiter, 1);
  slot->MinMinutes = static_cast<uint16_t>(StrToInt(GetField(line, FieldDelimiter, 3)));
  slot->MaxMinutes = static_cast<uint16_t>(StrToInt(GetField(line, FieldDelimiter, 4)));
  slot->CanPause = IsYes(GetField(line, FieldDelimiter, 5));
  slot->CanSkip = IsYes(GetField(line, FieldDelimiter, 6));
  slot->CanDefer = IsYes(GetField(line, FieldDelimiter, 7));
  slot->Comment = GetField(line, FieldDelimiter, 8);
  if (slot->Comment != MissingField && !slot->Comment.Empty()) {
    slot->Comment = WrapText(slot->Comment);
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

String255 WrapText(std::string_view original) {
  // Runs of spaces give empty words, which add nothing but use up word positions; without them
  // the words of any comment fit the 127 positions and the code-0 filler always runs to the end.
  // For every other comment the result is the same.
  String255 text;
  for (std::size_t i = 0; i < original.size() && i < 255; ++i) {
    if (original[i] == ' ' && (text.Empty() || text[text.Length() - 1] == ' ')) continue;
    text.Append(original[i]);
  }
  const uint8_t width = ScreenCols;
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

void RequireTaskFile(FileUse use) {
  const FileCheck check = Host().CheckFile(TaskFileName, use);
  const std::string file = "Task configuration file (" + QuotedTaskFileName() + ")";
  switch (check.status) {
    case FileCheck::Status::kUsable:
      return;
    case FileCheck::Status::kMissing:
      FatalError(file +
                 " not found!\r\nTo start one, copy the example (" DUTYBELL_EXAMPLE_TASKS
                 ") or create an empty file, then add tasks with: dutybell /a " +
                 TaskFileName.ToString() + ConfigFolderHintLine());
    case FileCheck::Status::kUnusable:
      FatalError(file + (use == FileUse::kRead ? " cannot be read: " : " cannot be written: ") +
                 check.reason);
  }
}

void LoadTaskFile() {
  const uint8_t todayBit = DayBits[Host().DayOfWeek() % 7];
  RequireTaskFile(FileUse::kRead);
  if (CheckOnly) Host().SetStream(Stream::kOutput);  // the listing can be kept or piped
  std::string error;
  std::unique_ptr<ByteSource> file = Host().OpenForReading(TaskFileName, &error);
  if (!file) {
    FatalError("Task configuration file (" + QuotedTaskFileName() +
               ") could not be read: " + error);
  }
  // A file of valid UTF-8 is read as the characters it holds; any other as code page 437 bytes,
  // as a DOS editor wrote them. (A FIFO cannot be read twice: it is read as it comes.)
  TextEncoding encoding = TextEncoding::kDos;
  if (file->Rewind()) {
    if (!JudgeEncoding(file.get(), &encoding) || !file->Rewind()) {
      FatalError("Task configuration file (" + QuotedTaskFileName() +
                 ") could not be read: " + file->ErrorText());
    }
  }
  Utf8AsCp437 decoded(file.get());
  LineReader reader(encoding == TextEncoding::kUtf8 ? static_cast<ByteSource*>(&decoded)
                                                    : file.get());
  String255 line;
  uint8_t lineNumber = 0;
  uint32_t leftOut = 0;
  for (;;) {
    LineReader::Result result = reader.ReadLine(&line);
    if (result == LineReader::Result::kEnd) break;
    if (result == LineReader::Result::kError) {
      FatalError("Task configuration file (" + QuotedTaskFileName() +
                 ") could not be read: " + file->ErrorText());
    }
    ++lineNumber;
    if (!Verbose) {
      String255 progress("Processing line #");
      progress.Append(IntToStr(lineNumber));
      progress.Append('\r');
      WriteText(progress);
    }
    const uint8_t days = ParseDaySet(line);
    const bool dataLine = IsDataLine(line);
    if (Verbose && dataLine) {
      // The days, then the first field as it stands, however long it is.
      ShortString<8> days7;
      for (int d = 0; d < 7; ++d) days7.Append((days & (1 << d)) ? DayLetters[d] : '-');
      days7.Append(' ');
      WriteText(days7);
      WriteLine(GetField(line, FieldDelimiter, 1));
    }
    if (dataLine && (days & todayBit)) {
      if (TaskCount < kTaskSlots) {
        LoadLineIntoSlot(line, days, &TaskTable[TaskCount]);
        ++TaskCount;
        continue;
      }
      ++leftOut;  // the table is full: the task is due today but cannot be timed
    }
    if (CheckOnly) WriteLine(line);
  }
  file.reset();
  if (CheckOnly) {
    WriteLeftOutNote(leftOut);
    return;
  }
  ShowTaskSummary();
  WriteLeftOutNote(leftOut);
  DrawRule();
  WaitForKey();
}

}  // namespace dutybell

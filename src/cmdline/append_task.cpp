#include "cmdline/append_task.h"

#include <string>

#include "cmdline/command_line.h"
#include "cmdline/line_input.h"
#include "console/console.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "taskfile/task_file.h"
#include "taskfile/text_encoding.h"
#include "tasks/exit_codes.h"
#include "tasks/task_table.h"
#include "text/text_utils.h"

namespace dutybell {
namespace {

constexpr int32_t kAllDays = 127;       // every day of the week; bit 7 is no day
constexpr int32_t kMaxMinutes = 65535;  // what a task line's minutes hold, and a task can run

String255 TaskLine;  // the task line as the answers build it

[[noreturn]] void Abandon() {
  Host().Write("\r\n");
  FatalError("Task entry abandoned; nothing was added to " + QuotedTaskFileName() + ".");
}

void AppendField(std::string_view text) {
  TaskLine.Append(text);
  TaskLine.Append(FieldDelimiter);
}

ShortString<126> ReadReplyLine() {
  ShortString<126> line;
  if (ReadInputLine(&line) != InputResult::kLine) Abandon();
  return line;
}

/// A name or a comment: the field delimiter would end the field where the user did not, so it
/// is refused. `prompt` is written again after the hint.
ShortString<126> ReadTextReply(std::string_view prompt) {
  ShortString<126> line;
  auto hint = [prompt] {
    WriteText("\r\n(The ");
    WriteText(std::string_view(&FieldDelimiter, 1));
    WriteLine(" separates a task's fields, so it cannot be part of the answer.)");
    WriteText(prompt);
  };
  if (ReadInputLine(&line, FieldDelimiter, hint) != InputResult::kLine) Abandon();
  return line;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// One integer from `low` to `high` from typed lines: blank lines are passed over, the first
/// word is the number, and a word that is not a number, or a number out of the range the field
/// can hold, asks again.
int32_t ReadNumberReply(int32_t low, int32_t high) {
  for (;;) {
    ShortString<126> line = ReadReplyLine();
    std::string_view text = line;
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    if (start == text.size()) continue;
    std::size_t end = start;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    int32_t value = 0;
    const bool number = ParseInteger(text.substr(start, end - start), &value);
    if (number && value >= low && value <= high) return value;
    WriteText("Please type a whole number from " + std::to_string(low) + " to " +
              std::to_string(high) + ", such as 30 or $1E: ");
  }
}

}  // namespace

void ResetTaskEntry() { TaskLine.Clear(); }

ShortString<7> DaysToLetters(uint8_t days) {
  ShortString<7> letters;
  for (int d = 0; d < 7; ++d) letters.Append((days & DayBits[d]) ? DayLetters[d] : '-');
  return letters;
}

void ShowDaysRow(uint8_t days) {
  String255 row(DaysToLetters(days));
  row.Append(" ... ");
  ShortString<11> number = IntToStr(days);
  for (std::size_t i = number.Length(); i < 3; ++i) row.Append(' ');
  row.Append(number);
  WriteLine(row);
}

bool AskYesNo() {
  WriteText("(Y/N) ");
  int key = ReadKey();
  if (key == kEndOfInput || key == kKeyCtrlC) Abandon();
  char c = static_cast<char>(key);
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  WriteLine(std::string_view(&c, 1));
  return c == 'Y';
}

void AppendTaskInteractive() {
  InterruptMeaning = InterruptKey::kIsAKey;
  ChooseTaskFileName();
  RequireTaskFile(FileUse::kAppend);
  WriteText("What is the name of the new task? \r\n");
  const std::string namePrompt = std::string(39, ' ') + "]\r[";
  WriteText(namePrompt);
  ShortString<38> name = ReadTextReply(namePrompt);
  TaskLine.Assign(name);
  TaskLine.Append(FieldDelimiter);

  WriteLine("   Days ... BVal");
  WriteLine("   ~~~~     ~~~~");
  static constexpr uint8_t kShownDays[] = {1, 2, 4, 8, 16, 32, 64, 127, 65, 62, 42, 20};
  for (uint8_t value : kShownDays) ShowDaysRow(value);
  WriteText("On what days should this task should run?  (enter numeric bitfield value) ");
  const uint8_t days = static_cast<uint8_t>(ReadNumberReply(0, kAllDays));
  AppendField(IntToStr(days));

  WriteText("What's the minimum number of minutes to spend on this task? ");
  const uint16_t minimum = static_cast<uint16_t>(ReadNumberReply(0, kMaxMinutes));
  AppendField(IntToStr(minimum));

  WriteLine("Is this task: ");
  WriteText("  Pausable? ");
  const bool pausable = AskYesNo();
  WriteText("  Skippable? ");
  const bool skippable = AskYesNo();
  WriteText("  Deferrable? ");
  const bool deferrable = AskYesNo();
  WriteText("  Extendable? ");
  const bool extendable = AskYesNo();

  uint16_t maximum = minimum;
  if (extendable) {
    WriteText("How many minutes can this task be extended to? ");
    maximum = static_cast<uint16_t>(ReadNumberReply(0, kMaxMinutes));
  }
  AppendField(IntToStr(maximum));
  AppendField(pausable ? "y" : "n");
  AppendField(skippable ? "y" : "n");
  AppendField(deferrable ? "y" : "n");

  WriteLine("Enter a comment for this task (127 chars maximum) or <ENTER> for none:");
  ShortString<199> comment = ReadTextReply("");
  TaskLine.Append(comment);

  WriteLine("Adding this task to " + TaskFileName.ToString() + ":");
  WriteLine(TaskLine);

  // The file is touched only now, after the last answer, and in one write.
  std::string lines = "# ";
  lines += DaysToLetters(days).View();
  lines += "\r\n";
  lines += TaskLine.View();
  lines += "\r\n\r\n";
  // In the file's own encoding: a DOS file keeps code page 437, any other is UTF-8.
  std::string error;
  std::unique_ptr<ByteSource> existing = Host().OpenForReading(TaskFileName, &error);
  TextEncoding encoding = TextEncoding::kAscii;
  if (existing && existing->Rewind() && JudgeEncoding(existing.get(), &encoding) &&
      encoding != TextEncoding::kDos) {
    lines = Cp437ToUtf8(lines);
  }
  existing.reset();
  auto waiting = [] {
    WriteLine("Another program is writing to " + QuotedTaskFileName() + "; waiting for it...");
  };
  if (!Host().AppendToTextFile(TaskFileName, lines, &error, waiting)) {
    FatalError("The task could not be added to " + QuotedTaskFileName() + ": " + error);
  }
  WriteLine("Done.");
  EndProgram(kExitAppended);
}

}  // namespace dutybell

#include "cmdline/append_dialogue.h"

#include <functional>
#include <string>

#include "cmdline/command_line.h"
#include "cmdline/day_names.h"
#include "cmdline/line_input.h"
#include "console/console.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "taskfile/task_file.h"
#include "taskfile/task_file_append.h"
#include "taskfile/task_format.h"
#include "tasks/exit_codes.h"
#include "tasks/task_table.h"
#include "text/cp437.h"
#include "text/text_utils.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

constexpr int32_t kAllDays = 127;       // every day of the week; bit 7 is no day
constexpr int32_t kMaxMinutes = 65535;  // what a task line's minutes hold, and a task can run

[[noreturn]] void Abandon() {
  Host().Write("\r\n");
  FatalError({{"Task entry abandoned; nothing was added to \""}, Given(TaskFileName), {"\"."}});
}

ShortString<126> ReadReplyLine() {
  ShortString<126> line;
  if (ReadInputLine(&line) != InputResult::kLine) Abandon();
  return line;
}

/// A piped answer cannot be typed again: the character the file cannot take ends the dialogue,
/// with nothing written.
[[noreturn]] void RefusePipedAnswer(char32_t c) {
  std::string shown;
  AppendUtf8(c, &shown);
  Host().Write("\r\n");
  const std::string why = c == static_cast<char32_t>(FieldDelimiter)
                              ? std::string(
                                    " separates a task's fields, so it cannot be part of "
                                    "an answer")
                              : " " + DosFileLacks(QuotedTaskFileName());
  FatalError({{"The answer holds "},
              {CodePointName(c) + " \"" + shown + "\""},
              {why},
              {"; nothing was added to \""},
              Given(TaskFileName),
              {"\"."}});
}

/// A name or a comment: the field delimiter would end the field where the user did not, and a
/// DOS file cannot hold a character that code page 437 lacks, so both are refused as they are
/// typed. `prompt` is written again after the hint.
ShortString<126> ReadTextReply(std::string_view prompt, TextEncoding encoding) {
  ShortString<126> line;
  auto refuses = [encoding](char32_t c) {
    return c == static_cast<char32_t>(FieldDelimiter) ||
           (encoding == TextEncoding::kDos && UnicodeToCp437(c) < 0);
  };
  auto hint = [prompt](char32_t c) {
    if (!Host().KeysAreTyped()) RefusePipedAnswer(c);
    if (c == static_cast<char32_t>(FieldDelimiter)) {
      WriteText("\r\n(The ");
      WriteText(std::string_view(&FieldDelimiter, 1));
      WriteLine(" separates a task's fields, so it cannot be part of the answer.)");
    } else {
      std::string shown;
      AppendUtf8(c, &shown);
      WriteText("\r\n(");
      WriteText(CodePointName(c) + " \"" + shown + "\" ");
      WriteLine(DosFileLacks(QuotedTaskFileName()) + ")");
    }
    WriteText(prompt);
  };
  if (ReadInputLine(&line, refuses, hint) != InputResult::kLine) Abandon();
  return line;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// The first word of a line as an integer from `low` to `high`.
bool FirstWordInRange(std::string_view text, int32_t low, int32_t high, int32_t* value) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  return ParseInteger(text.substr(start, end - start), value) && *value >= low && *value <= high;
}

std::string NumberHint(int32_t low, int32_t high) {
  return "Please type a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
         ", such as 30 or $1E";
}

/// One answer from typed lines: blank lines are passed over, and a line that `parse` cannot
/// read asks again with `hint`.
int32_t ReadReply(const std::function<bool(std::string_view, int32_t*)>& parse,
                  const std::string& hint) {
  for (;;) {
    ShortString<126> line = ReadReplyLine();
    std::string_view text = line;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) continue;
    int32_t value = 0;
    if (parse(text, &value)) return value;
    WriteText(hint);
  }
}

/// One integer from `low` to `high`: the first word is the number, and a word that is not a
/// number, or a number out of the range the field can hold, asks again.
int32_t ReadNumberReply(int32_t low, int32_t high) {
  return ReadReply([=](std::string_view text,
                       int32_t* value) { return FirstWordInRange(text, low, high, value); },
                   NumberHint(low, high) + ": ");
}

/// The days: their bit sum as a number, or the days by name.
uint8_t ReadDaysReply() {
  return static_cast<uint8_t>(ReadReply(
      [](std::string_view text, int32_t* value) {
        uint8_t named = 0;
        if (FirstWordInRange(text, 0, kAllDays, value)) return true;
        if (!ParseDayNames(text, &named)) return false;
        *value = named;
        return true;
      },
      NumberHint(0, kAllDays) +
          ", or the days by name, such as Mon-Fri, weekend or Mon Wed Fri: "));
}

}  // namespace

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
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  std::string shown;  // the answer as typed, a key without a character as nothing
  if (key >= 32 && key != 127) AppendUtf8(static_cast<char32_t>(key), &shown);
  WriteLine(shown);
  return key == 'Y';
}

namespace {

ShortString<38> AskName(TextEncoding encoding) {
  WriteText("What is the name of the new task? \r\n");
  const std::string namePrompt = std::string(39, ' ') + "]\r[";
  WriteText(namePrompt);
  return ReadTextReply(namePrompt, encoding);
}

uint8_t AskDays() {
  WriteLine("   Days ... BVal");
  WriteLine("   ~~~~     ~~~~");
  static constexpr uint8_t kShownDays[] = {1, 2, 4, 8, 16, 32, 64, 127, 65, 62, 42, 20};
  for (uint8_t value : kShownDays) ShowDaysRow(value);
  WriteText("On what days should this task should run?  (enter numeric bitfield value) ");
  return ReadDaysReply();
}

uint16_t AskMinutes(std::string_view question) {
  WriteText(question);
  return static_cast<uint16_t>(ReadNumberReply(0, kMaxMinutes));
}

bool AskFlag(std::string_view question) {
  WriteText(question);
  return AskYesNo();
}

/// Every question in its order: the task as the answers make it, in what a file of `encoding`
/// can hold.
TaskRecord AskForTask(TextEncoding encoding) {
  TaskRecord task;
  task.Name = AskName(encoding);
  task.Days = AskDays();
  task.MinMinutes = AskMinutes("What's the minimum number of minutes to spend on this task? ");
  WriteLine("Is this task: ");
  task.CanPause = AskFlag("  Pausable? ");
  task.CanSkip = AskFlag("  Skippable? ");
  task.CanDefer = AskFlag("  Deferrable? ");
  const bool extendable = AskFlag("  Extendable? ");
  task.MaxMinutes =
      extendable ? AskMinutes("How many minutes can this task be extended to? ") : task.MinMinutes;
  WriteLine("Enter a comment for this task (127 chars maximum) or <ENTER> for none:");
  task.Comment = ReadTextReply("", encoding);
  return task;
}

}  // namespace

void AppendTaskInteractive() {
  InterruptMeaning = InterruptKey::kIsAKey;
  TakeTerminal(TerminalUse::kKeys);
  ChooseTaskFileName();
  // Opened and checked before the first question; touched only after the last answer.
  TextEncoding encoding = TextEncoding::kAscii;
  std::unique_ptr<AppendFile> file = OpenTaskFileForAppend(&encoding);
  const TaskRecord task = AskForTask(encoding);
  WriteText("Adding this task to ");
  WriteGiven(TaskFileName);
  WriteLine(":");
  WriteLine(FormatTaskLine(task));
  if (AppendTask(std::move(file), task) == AppendOutcome::kInterrupted) Abandon();
  WriteLine("Done.");
  EndProgram(kExitAppended);
}

}  // namespace dutybell

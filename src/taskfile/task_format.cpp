/*
 * Joins a task's fields into one delimited line, each turned to text by a single switch, and looks
 * day letters up in a table built at compile time.
 */
#include "taskfile/task_format.h"

#include "text/text_utils.h"

namespace dutybell {
namespace {

const char* Flag(bool yes) { return yes ? "y" : "n"; }

String255 FieldText(const TaskRecord& task, TaskField field) {
  switch (field) {
    case kNameField:
      return String255(task.Name);
    case kDaysField:
      return String255(IntToStr(task.Days));
    case kMinMinutesField:
      return String255(IntToStr(task.MinMinutes));
    case kMaxMinutesField:
      return String255(IntToStr(task.MaxMinutes));
    case kCanPauseField:
      return String255(Flag(task.CanPause));
    case kCanSkipField:
      return String255(Flag(task.CanSkip));
    case kCanDeferField:
      return String255(Flag(task.CanDefer));
    case kCommentField:
      return String255(task.Comment);
  }
  return String255();
}

}  // namespace

namespace {

/// The letters of every day set, made once: a check of a large file looks up one for each line.
struct DayLetterTable {
  char letters[128][7];
  constexpr DayLetterTable() : letters() {
    for (int days = 0; days < 128; ++days) {
      // Bit d fills column d: 42 has bits 1, 3 and 5 set, giving "-M-W-F-".
      for (int d = 0; d < 7; ++d) letters[days][d] = (days >> d) & 1 ? DayLetters[d] : '-';
    }
  }
};
constexpr DayLetterTable kDayLetterTable;

}  // namespace

std::string_view DaysToLetters(uint8_t days) {
  // The mask keeps the index within the 128 rows, so 128 reads row 0. Rows have no terminating
  // null, hence the explicit 7; the view stays valid because the table is static.
  return std::string_view(kDayLetterTable.letters[days & 127], 7);
}

String255 FormatTaskLine(const TaskRecord& task) {
  String255 line;
  for (int field = kNameField; field <= kCommentField; ++field) {
    if (field != kNameField) line.Append(FieldDelimiter);
    // The comment goes last so that the cut falls on it: a 38-character name with the longest
    // numbers takes 61 characters, delimiters included, leaving it 194.
    line.Append(FieldText(task, static_cast<TaskField>(field)));
  }
  return line;
}

}  // namespace dutybell

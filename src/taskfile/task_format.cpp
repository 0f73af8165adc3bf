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

ShortString<7> DaysToLetters(uint8_t days) {
  // Without a branch a day: a check of a large file meets every day set, in no order.
  char letters[7];
  for (int d = 0; d < 7; ++d) {
    const char set = static_cast<char>(-((days >> d) & 1));  // all ones where the day is set
    letters[d] = static_cast<char>((DayLetters[d] & set) | ('-' & ~set));
  }
  return ShortString<7>(std::string_view(letters, 7));
}

String255 FormatTaskLine(const TaskRecord& task) {
  String255 line;
  for (int field = kNameField; field <= kCommentField; ++field) {
    if (field != kNameField) line.Append(FieldDelimiter);
    line.Append(FieldText(task, static_cast<TaskField>(field)));
  }
  return line;
}

}  // namespace dutybell

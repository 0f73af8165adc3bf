#ifndef DUTYBELL_CMDLINE_WEEK_VIEW_H_
#define DUTYBELL_CMDLINE_WEEK_VIEW_H_

namespace dutybell {

/// --week: from the journal, each task's time worked on each of the last 7 days (today the
/// last) and in all, and each day's total; then the program ends with exit code 0 (3 when the
/// journal cannot be read). A missing journal is said so; a damaged line is a warning.
[[noreturn]] void ShowWeek();

}  // namespace dutybell

#endif  // DUTYBELL_CMDLINE_WEEK_VIEW_H_

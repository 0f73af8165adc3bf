#ifndef DUTYBELL_CMDLINE_DAY_NAMES_H_
#define DUTYBELL_CMDLINE_DAY_NAMES_H_

#include <cstdint>
#include <string_view>

namespace dutybell {

/// The week days an answer names, as a day bit set: `Mon-Fri`, `weekdays`, `weekend`, `daily`
/// or `every day`, lists such as `Mon Wed Fri` or `mo,we,fr`, ranges such as `Tue-Thu` (a range
/// may run over the week's end: `Fri-Mon`), and the seven places of the days' letters
/// (`-MTWTF-`). English names, whole or in their first two or three letters, in any case.
/// False when the answer is none of these, or names no day.
bool ParseDayNames(std::string_view answer, uint8_t* days);

}  // namespace dutybell

#endif  // DUTYBELL_CMDLINE_DAY_NAMES_H_

#ifndef DUTYBELL_CMDLINE_COMMAND_LINE_H_
#define DUTYBELL_CMDLINE_COMMAND_LINE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "text/short_string.h"

namespace dutybell {

/// The number of parameters: each argument is one (a name may hold blanks), but an argument
/// that is a list of switches ("/c /v") gives each of them.
int ParamCount();
/// Parameter `n` (from 1), or the empty text.
std::string_view Param(int n);
/// True when the parameter is a switch: it begins with "-" or "/", unless it is an absolute
/// path (a "/" first and another "/" later) or holds a blank, which names a task file.
bool IsSwitchParam(std::string_view param);

char LowerChar(char c);
/// The number of the first parameter that is this switch, or 0.
int16_t FindSwitch(char letter);
bool SwitchGiven(char letter);
/// The n-th parameter that is not a switch, or the empty text.
std::string PlainParam(int16_t n);
/// TaskFileName becomes the first plain parameter, when there is one.
void ChooseTaskFileName();
/// The six usage lines, then the program ends with exit code 1.
[[noreturn]] void ShowUsage();
/// Acts on /?, /a, /v and /c in that order (--check, --list, --verbose and --append are theirs;
/// any other switch beginning with "--" ends the program with the usage on the error stream),
/// enters 40-column mode unless only checking, and clears the task slots.
void ProcessSwitches();

}  // namespace dutybell

#endif  // DUTYBELL_CMDLINE_COMMAND_LINE_H_

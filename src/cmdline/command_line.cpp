#include "cmdline/command_line.h"

#include "cmdline/append_task.h"
#include "cmdline/week_view.h"
#include "console/console.h"
#include "platform/platform.h"
#include "taskfile/task_file_place.h"
#include "tasks/exit_codes.h"
#include "tasks/task_table.h"

namespace dutybell {
namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsSwitchChar(char c) { return c == SwitchChars[0] || c == SwitchChars[1]; }

struct Switch {
  char letter;
  void (*action)();
};

void SetVerbose() { Verbose = true; }
void SetCheckOnly() {
  CheckOnly = true;
  Verbose = true;
}

// Tested in this order: the usage text wins over everything, task entry over loading.
constexpr Switch kSwitches[] = {
    {'?', ShowUsage},
    {'a', AppendTaskInteractive},
    {'v', SetVerbose},
    {'c', SetCheckOnly},
};

}  // namespace

namespace {

/// The parameter that starts at or after `*at`, moving `*at` past it; empty when none is left.
std::string_view NextParam(std::string_view line, std::size_t* at) {
  std::size_t i = *at;
  while (i < line.size() && IsSeparator(line[i])) ++i;
  std::size_t start = i;
  while (i < line.size() && !IsSeparator(line[i])) ++i;
  *at = i;
  return line.substr(start, i - start);
}

}  // namespace

int ParamCount() {
  std::string_view line = Host().CommandLine();
  std::size_t at = 0;
  int count = 0;
  while (!NextParam(line, &at).empty()) ++count;
  return count;
}

std::string_view Param(int n) {
  std::string_view line = Host().CommandLine();
  std::size_t at = 0;
  for (int i = 1;; ++i) {
    std::string_view param = NextParam(line, &at);
    if (param.empty() || i == n) return param;
  }
}

bool IsSwitchParam(std::string_view param) {
  if (param.empty() || !IsSwitchChar(param[0])) return false;
  bool absolutePath = param[0] == '/' && param.find('/', 1) != std::string_view::npos;
  return !absolutePath;
}

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int16_t FindSwitch(char letter) {
  char folded = LowerChar(letter);
  int count = ParamCount();
  for (int n = 1; n <= count; ++n) {
    std::string_view param = Param(n);
    if (param.size() >= 2 && IsSwitchParam(param) && LowerChar(param[1]) == folded) {
      return static_cast<int16_t>(n);
    }
  }
  return 0;
}

bool SwitchGiven(char letter) { return FindSwitch(letter) != 0; }

String255 PlainParam(int16_t n) {
  if (n <= 0) return String255();
  int count = ParamCount();
  int plain = 0;
  for (int i = 1; i <= count; ++i) {
    std::string_view param = Param(i);
    if (IsSwitchParam(param)) continue;
    if (++plain == n) return String255(param);
  }
  return String255();
}

void ChooseTaskFileName() {
  String255 name = PlainParam(1);
  if (!name.Empty()) {
    TaskFileName = name;
  } else {
    UseConfigFolderUnlessHere();
  }
}

namespace {

void WriteUsage() {
  Host().SetStream(Stream::kOutput);
  WriteLine("Dutybell Usage:   DUTYBELL <switches> <task file> <switches>");
  WriteLine("<task file> defaults to tasks.ini if omitted.  Switches are:");
  WriteLine("/?  Prints this help");
  WriteLine("/a  Appends a new task to <task file> (interactive)");
  WriteLine("/v  Verbose mode (small debug messages)");
  WriteLine("/c  Checks <task file> syntax");
}

bool ParamGiven(std::string_view wanted) {
  for (int i = 1; i <= ParamCount(); ++i) {
    if (Param(i) == wanted) return true;
  }
  return false;
}

/// --help and -h: the usage lines; --version: the program's version; either ends the program
/// with exit code 0. Nothing when neither is given.
void ProcessUnixSwitches() {
  // What a Unix user tries first; as DOS switches their second letter would mean nothing.
  if (ParamGiven("--help") || ParamGiven("-h")) {
    WriteUsage();
    EndProgram(kExitFinished);
  }
  if (ParamGiven("--week")) ShowWeek();
  if (ParamGiven("--version")) {
    Host().SetStream(Stream::kOutput);
    WriteLine("dutybell " DUTYBELL_VERSION);
    EndProgram(kExitFinished);
  }
}

}  // namespace

void ShowUsage() {
  WriteUsage();
  EndProgram(kExitUsage);
}

void ProcessSwitches() {
  ProcessUnixSwitches();
  for (const Switch& s : kSwitches) {
    if (SwitchGiven(s.letter)) s.action();
  }
  if (!CheckOnly) EnterNarrowMode();
  ClearTaskSlots();
}

}  // namespace dutybell

#include "cmdline/command_line.h"

#include <algorithm>
#include <string>
#include <utility>

#include "cmdline/append_dialogue.h"
#include "cmdline/history_view.h"
#include "cmdline/week_view.h"
#include "console/console.h"
#include "platform/platform.h"
#include "taskfile/day_file.h"
#include "taskfile/task_file.h"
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

/// The long switches a Unix user tries, each the DOS switch of its letter.
struct LongSwitch {
  std::string_view name;
  char letter;
};
constexpr LongSwitch kLongSwitches[] = {
    {"--check", 'c'},
    {"--list", 'c'},
    {"--verbose", 'v'},
    {"--append", 'a'},
};

/// The letter of a long switch, or 0.
char LongSwitchLetter(std::string_view param) {
  for (const LongSwitch& s : kLongSwitches) {
    if (param == s.name) return s.letter;
  }
  return 0;
}

}  // namespace

namespace {

/// The switch list's word that starts at or after `*at`, moving `*at` past it; empty when none
/// is left.
std::string_view NextWord(std::string_view list, std::size_t* at) {
  std::size_t i = *at;
  while (i < list.size() && IsSeparator(list[i])) ++i;
  std::size_t start = i;
  while (i < list.size() && !IsSeparator(list[i])) ++i;
  *at = i;
  return list.substr(start, i - start);
}

/// An argument holding blanks in which every word is a switch ("/c /v", as a shortcut or an
/// old script gives them): it stands for those switches. Any other argument holding a blank is
/// one name: folders such as "My Documents" hold blanks.
bool IsSwitchList(std::string_view argument) {
  std::size_t at = 0;
  for (std::string_view word = NextWord(argument, &at); !word.empty();
       word = NextWord(argument, &at)) {
    if (!IsSwitchParam(word)) return false;
  }
  return true;
}

/// Calls `visit` with each parameter and its number, in order, until it gives true: one walk
/// along the arguments, however many they are.
template <typename Visit>
void ForEachParam(Visit visit) {
  std::string_view arguments = Host().CommandLine();
  int n = 0;
  while (!arguments.empty()) {
    const std::size_t end = std::min(arguments.find('\0'), arguments.size());
    const std::string_view argument = arguments.substr(0, end);
    arguments.remove_prefix(end == arguments.size() ? end : end + 1);
    if (std::find_if(argument.begin(), argument.end(), IsSeparator) == argument.end()) {
      if (!argument.empty() && visit(argument, ++n)) return;
      continue;
    }
    if (!IsSwitchList(argument)) {
      if (visit(argument, ++n)) return;
      continue;
    }
    std::size_t at = 0;
    for (std::string_view word = NextWord(argument, &at); !word.empty();
         word = NextWord(argument, &at)) {
      if (visit(word, ++n)) return;
    }
  }
}

}  // namespace

int ParamCount() {
  int count = 0;
  ForEachParam([&](std::string_view, int n) {
    count = n;
    return false;
  });
  return count;
}

std::string_view Param(int n) {
  std::string_view found;
  ForEachParam([&](std::string_view param, int i) {
    if (i == n) found = param;
    return i == n;
  });
  return found;
}

bool IsSwitchParam(std::string_view param) {
  if (param.empty() || !IsSwitchChar(param[0])) return false;
  // What holds a blank is a name; a list of switches was split into its words.
  if (std::find_if(param.begin(), param.end(), IsSeparator) != param.end()) return false;
  bool absolutePath = param[0] == '/' && param.find('/', 1) != std::string_view::npos;
  return !absolutePath;
}

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int16_t FindSwitch(char letter) {
  const char folded = LowerChar(letter);
  int16_t found = 0;
  ForEachParam([&](std::string_view param, int n) {
    if (!IsSwitchParam(param)) return false;
    const char given = param.rfind("--", 0) == 0 ? LongSwitchLetter(param)
                       : param.size() >= 2       ? LowerChar(param[1])
                                                 : 0;
    if (given != 0 && given == folded) {
      found = static_cast<int16_t>(n);
    }
    return found != 0;
  });
  return found;
}

bool SwitchGiven(char letter) { return FindSwitch(letter) != 0; }

std::string PlainParam(int16_t n) {
  std::string found;
  if (n <= 0) return found;
  int plain = 0;
  ForEachParam([&](std::string_view param, int) {
    if (IsSwitchParam(param) || ++plain != n) return false;
    found = param;
    return true;
  });
  return found;
}

void ChooseTaskFileName() {
  std::string name = PlainParam(1);
  if (!name.empty()) {
    TaskFileName = std::move(name);
    TaskFileNamed = true;
  } else {
    UseConfigFolderUnlessHere();
  }
}

namespace {

void WriteUsage(Stream stream = Stream::kOutput) {
  Host().SetStream(stream);
  WriteLine("Dutybell Usage:   DUTYBELL <switches> <task file> <switches>");
  WriteLine("<task file> defaults to tasks.ini if omitted.  Switches are:");
  WriteLine("/?  Prints this help");
  WriteLine("/a  Appends a new task to <task file> (interactive)");
  WriteLine("/v  Verbose mode (small debug messages)");
  WriteLine("/c  Checks <task file> syntax");
}

bool ParamGiven(std::string_view wanted) {
  bool given = false;
  ForEachParam([&](std::string_view param, int) { return given = param == wanted; });
  return given;
}

/// The usage lines, then everything else a user may set or meet: the other switches, the keys
/// of a run, the variables read, the exit codes and where the example task file is.
void WriteHelp() {
  WriteUsage();
  // At most 24 lines with the usage: all of it stays on a terminal of the usual size.
  static constexpr const char* kRest[] = {
      "-h, --help  Prints this help    --version  Prints the version",
      "--week      Prints the time worked on each task in the last 7 days",
      "--days N, --from DATE [--to DATE]  Longer spans; --format=csv or json",
      "--status[=json]  The day being timed, for status bars   --resume  Goes on",
      "--check, --list = /c   --verbose = /v   --append = /a",
      "Keys in a run: P pause or resume, S skip, D defer, E extend by a minute,",
      "  SPACE acknowledge a time-up, ESC or Ctrl-C end the run, Ctrl-Z suspend",
      "Variables:",
      "  DUTYBELL_SOUND     auto, bell or off: how the alarm sounds",
      "  DUTYBELL_NOTIFY    the time-up's notice (dbus: the desktop's; off: none)",
      "  DUTYBELL_PROGRESS  the task's progress in the tab or taskbar (off: none)",
      "  DUTYBELL_ON_ALARM  a command run beside the timer at each time-up",
      "  DUTYBELL_JOURNAL   off, or the file that keeps each run's tasks",
      "  NO_COLOR           no colours; the layout and the blink stay",
      "Exit codes: 0 a run or a check finished, 1 the usage text (/?) was shown,",
      "  2 a task was appended, 3 the job could not be done, 130 Ctrl-C before a run",
  };
  for (const char* line : kRest) WriteLine(line);
  // The one mention of the example's place in the help.
  WriteLine("An example task file: " + ExampleTasksPath());
}

/// --help and -h: the help; --version: the program's version; either ends the program with
/// exit code 0. Nothing when neither is given.
void ProcessUnixSwitches() {
  // What a Unix user tries first; as DOS switches their second letter would mean nothing.
  if (ParamGiven("--help") || ParamGiven("-h")) {
    WriteHelp();
    EndProgram(kExitFinished);
  }
  if (HistoryAsked()) ShowHistory();
  if (ParamGiven("--week")) ShowWeek();
  if (ParamGiven("--status") || ParamGiven("--status=json")) {
    ShowStatus(PlainParam(1), ParamGiven("--status=json"));
  }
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

namespace {

// The switches as Unix programs spell them, whole.
constexpr std::string_view kUnixSwitches[] = {"--help", "-h",     "--version", "--week",
                                              "--days", "--from", "--to",      "--format"};
// The day kept on disk: a line for status bars, and the day resumed without asking.
constexpr std::string_view kDaySwitches[] = {"--status", "--status=json", "--resume"};

bool KnownSwitch(std::string_view param) {
  for (std::string_view known : kUnixSwitches) {
    if (param == known) return true;
  }
  for (std::string_view known : kDaySwitches) {
    if (param == known) return true;
  }
  if (IsHistorySwitch(param)) return true;  // --days=N and the like
  if (param.rfind("--", 0) == 0) return LongSwitchLetter(param) != 0;
  for (const Switch& s : kSwitches) {
    if (param.size() >= 2 && LowerChar(param[1]) == s.letter) return true;
  }
  return false;
}

/// A long switch that means nothing is a mistake the user wants to hear of before anything
/// runs: its name and the usage on the error stream, then the program ends as /? ends it.
void RefuseUnknownLongSwitch() {
  std::string_view unknown;
  ForEachParam([&](std::string_view param, int) {
    if (param.rfind("--", 0) == 0 && param.size() > 2 && !KnownSwitch(param)) unknown = param;
    return !unknown.empty();
  });
  if (unknown.empty()) return;
  Host().SetStream(Stream::kErrors);
  WriteText("dutybell: unknown switch ");
  WriteGiven(unknown);
  WriteLine("");
  WriteUsage(Stream::kErrors);
  EndProgram(kExitUsage);
}

/// On the error stream, a word for each switch that means nothing, which is ignored as ever.
void WarnAboutUnknownSwitches() {
  bool isValue = false;  // the parameter after --days and the like is its value
  ForEachParam([&](std::string_view param, int) {
    const bool value = std::exchange(isValue, TakesNextParam(param));
    if (value || !IsSwitchParam(param) || KnownSwitch(param)) return false;
    std::string warning = "dutybell: unknown switch " + std::string(param) + " ignored";
    // A name such as /tmp is a switch by its first character; /./tmp names the same file
    // (not ./tmp, which is another one), with the second "/" of an absolute path.
    if (param[0] == '/' && param.size() > 2) {
      warning += "; as a file name, write it /." + std::string(param);
    }
    Host().SetStream(Stream::kErrors);
    WriteLine(warning);
    Host().SetStream(Stream::kConsole);
    return false;
  });
}

}  // namespace

void ProcessSwitches() {
  // The usage text wins over every other switch, the long ones too.
  if (SwitchGiven('?')) ShowUsage();
  RefuseUnknownLongSwitch();
  WarnAboutUnknownSwitches();
  ProcessUnixSwitches();
  for (const Switch& s : kSwitches) {
    if (SwitchGiven(s.letter)) s.action();
  }
  if (!CheckOnly) {
    // The day's lock before the terminal's modes: a second run on the task file touches nothing.
    ChooseTaskFileName();
    HoldTheDay();
    EnterNarrowMode();
  }
  ClearTaskSlots();
}

}  // namespace dutybell

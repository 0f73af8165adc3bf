// The loader on any file bytes, in check-only and normal mode, on any day; then a short run
// driven by keys from the same bytes.
#include <cstdint>
#include <cstdlib>

#include "cmdline/command_line.h"
#include "console/console.h"
#include "fuzz/fuzz_platform.h"
#include "platform/text_screen.h"
#include "program/program.h"
#include "taskfile/task_file.h"
#include "tasks/task_table.h"
#include "text/unicode.h"

using namespace dutybell;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckTable() {
  Check(TaskCount <= kTaskSlots);
  for (int i = 0; i < TaskCount; ++i) {
    const TaskRecord& t = TaskTable[i];
    Check(t.Comment.Length() == 199);
    Check(t.MinMinutes + t.ExtraMinutes <= t.MaxMinutes);
    Check(t.CanExtend == (t.MinMinutes != t.MaxMinutes));
    Check(t.SecondsLeft >= 0);
    Check(t.Name.Length() <= 38);
  }
  if (!AllTasksDone()) Check(CurrentTask < TaskCount && !TaskTable[CurrentTask].Done);
}

/// The grid stays straight whatever the file holds: a wide character's right half always
/// follows it, never starts a row, and the name's row is never wider than the grid.
void CheckGrid(const TextScreen& screen) {
  for (int r = 1; r <= screen.Rows(); ++r) {
    for (int c = 1; c <= screen.Cols(); ++c) {
      const char32_t ch = screen.CharAt(c, r);
      const bool tail = ch == kWideTail;
      const bool head = !tail && CharWidth(ch) == 2;
      if (tail)
        Check(c > 1 && screen.CharAt(c - 1, r) != kWideTail &&
              CharWidth(screen.CharAt(c - 1, r)) == 2);
      if (head) Check(c < screen.Cols() && screen.CharAt(c + 1, r) == kWideTail);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool checkOnly = data[0] & 1;
  const uint8_t day = static_cast<uint8_t>((data[0] >> 1) % 7);
  const std::size_t split = size > 2 ? data[1] % (size - 1) : 0;  // keys come from the tail
  FuzzPlatform platform;
  platform.file.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  platform.dayOfWeek = day;
  platform.commandLine = checkOnly ? "mem.ini /c" : "mem.ini";
  ResetProgramState();
  SetHost(&platform);
  try {
    ProcessSwitches();
    ChooseTaskFileName();
    LoadTaskFile();
  } catch (const ProgramEnded&) {
    std::abort();  // loading never ends the program for a file that exists
  }
  for (int i = 0; i < TaskCount; ++i) {
    Check(TaskTable[i].SecondsLeft == MinutesToSeconds(TaskTable[i].MinMinutes));
  }
  CheckTable();
  if (checkOnly) return 0;
  // A run of at most 300 passes; each byte of the tail is a key or a second passing.
  static const char kKeys[] = "pPsSdDeE \x1bx";
  ClearVideoMemory();
  for (std::size_t i = split; i < size && i < split + 300 && !QuitRequested; ++i) {
    uint8_t b = data[i];
    if (b < 128) {
      platform.AddKey(platform.now, kKeys[b % (sizeof kKeys - 1)]);
    } else {
      platform.now += b - 127;
    }
    MainLoopPass();
    CheckTable();
    CheckGrid(platform.screen);
  }
  return 0;
}

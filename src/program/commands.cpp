/*
 * Turns key presses into commands and applies them to the current task in the shared task table.
 * ReadCommand looks a key up in a fixed map; ApplyCommand checks the task's permissions, changes
 * its record and may move CurrentTask. Finishing a task goes to the lowest open slot, while
 * deferring goes on to the next open one.
 */
#include "program/commands.h"

#include "console/console.h"
#include "platform/key_codes.h"

namespace dutybell {
namespace {

struct KeyBinding {
  char32_t key;
  Command command;
};

constexpr KeyBinding kKeyMap[] = {
    {'P', Command::CmdPause},  {'S', Command::CmdSkip},        {'D', Command::CmdDefer},
    {'E', Command::CmdExtend}, {' ', Command::CmdAcknowledge}, {kKeyEscape, Command::CmdQuit},
};

void MoveToFirstOpenTaskUnlessAllDone() {
  // When everything is done CurrentTask stays put, since there is no open slot to find.
  if (!AllTasksDone()) CurrentTask = static_cast<uint8_t>(FirstOpenTask());
}

void DeferCurrentTask() {
  ++CurrentTask;
  if (CurrentTask >= TaskCount) CurrentTask = 0;
  while (CurrentTask < TaskCount && TaskTable[CurrentTask].Done) ++CurrentTask;
  if (CurrentTask >= TaskCount) CurrentTask = static_cast<uint8_t>(FirstOpenTask());
}

}  // namespace

Command ReadCommand() {
  if (!KeyWaiting()) return Command::CmdNone;
  char32_t key = GetKey();
  // The map holds capitals only, so 'p' is folded to 'P'.
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  for (const KeyBinding& binding : kKeyMap) {
    if (binding.key == key) return binding.command;
  }
  return Command::CmdNone;
}

void ApplyCommand(Command command) {
  TaskRecord& task = TaskTable[CurrentTask];
  switch (command) {
    case Command::CmdNone:
      break;
    case Command::CmdPause:
      if (task.CanPause) task.Paused = !task.Paused;
      break;
    case Command::CmdSkip:
      if (task.CanSkip) {
        // Done is set before the move, or the search could pick this same task again.
        task.Done = true;
        task.Skipped = true;
        MoveToFirstOpenTaskUnlessAllDone();
      }
      break;
    case Command::CmdDefer:
      if (task.CanDefer) {
        task.Deferred = true;
        DeferCurrentTask();
      }
      break;
    case Command::CmdExtend:
      if (ExtensionAvailable(task) && !ExtensionExhausted(task)) {
        task.SecondsLeft += MinutesToSeconds(1);
        ++task.ExtraMinutes;
        task.LateSeconds = 0;  // its time runs again: lateness counts from when it is up again
      }
      break;
    case Command::CmdAcknowledge:
      if (TimeIsUp(task)) {
        task.Done = true;
        MoveToFirstOpenTaskUnlessAllDone();
      }
      break;
    case Command::CmdQuit:
      QuitRequested = true;
      break;
  }
  // Checked after every command, CmdNone included, so an empty table also ends the run.
  if (AllTasksDone()) QuitRequested = true;
}

}  // namespace dutybell

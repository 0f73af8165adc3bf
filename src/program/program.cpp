#include "program/program.h"

#include "cmdline/append_task.h"
#include "cmdline/command_line.h"
#include "console/console.h"
#include "platform/platform.h"
#include "program/clock_tick.h"
#include "program/commands.h"
#include "screen/final_report.h"
#include "screen/timer_screen.h"
#include "taskfile/task_file.h"
#include "tasks/task_table.h"

namespace dutybell {

void ResetProgramState() {
  ResetTaskTable();
  ResetClockTick();
  ResetConsole();
  ResetTimerScreen();
  ResetTaskEntry();
}

bool MainLoopPass() {
  ClockTick();
  DrawActionBar();
  const Command command = ReadCommand();
  ApplyCommand(command);
  return command != Command::CmdNone;
}

void RunMainLoop() {
  for (;;) {
    const bool tookCommand = MainLoopPass();
    if (QuitRequested) break;
    if (tookCommand) {
      // The key's whole effect belongs in the frame it makes: the panels now, and the action
      // bar in the pass that follows at once, as a loop that never waits would give it.
      DrawTaskPanels();
      continue;
    }
    // Nothing can change before a key arrives or the seconds value moves on, so wait for
    // either instead of passing again at once.
    Host().IdleUntilKeyOrNextSecond();
  }
}

void FinishRun() {
  Host().ShowProgress(Progress::kCleared, 0);
  GotoCell(1, static_cast<uint8_t>(ScreenRows - 1));
  InterruptMeaning = InterruptKey::kIsAKey;
  WaitForKey();
  RestoreTextMode();
  Host().SetStream(Stream::kOutput);  // the report can be kept, piped or redirected
  ShowFinalReport();
}

int RunProgram() {
  ResetProgramState();
  StartConsole();
  ProcessSwitches();
  ChooseTaskFileName();
  LoadTaskFile();
  if (CheckOnly) return kExitFinished;
  ClearVideoMemory();
  InterruptMeaning = InterruptKey::kActsAsEscape;
  RunMainLoop();
  FinishRun();
  return kExitFinished;
}

}  // namespace dutybell

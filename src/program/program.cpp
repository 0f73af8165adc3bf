#include "program/program.h"

#include <string>

#include "cmdline/command_line.h"
#include "console/console.h"
#include "platform/platform.h"
#include "program/clock_tick.h"
#include "program/commands.h"
#include "screen/final_report.h"
#include "screen/timer_screen.h"
#include "taskfile/day_file.h"
#include "taskfile/journal.h"
#include "taskfile/task_file.h"
#include "tasks/task_table.h"

namespace dutybell {

void ResetProgramState() {
  ResetTaskTable();
  ResetClockTick();
  ResetConsole();
  ResetJournal();
  ResetTimerScreen();
  ResetDayFile();
}

bool MainLoopPass() {
  ClockTick();
  DrawActionBar();
  const Command command = ReadCommand();
  ApplyCommand(command);
  return command != Command::CmdNone;
}

void RunMainLoop() {
  bool commanded = false;  // since the day was last kept
  for (;;) {
    const bool tookCommand = MainLoopPass();
    commanded = commanded || tookCommand;
    // The key's whole effect belongs in the frame it makes: the panels now, and the action bar
    // in the pass that follows at once, as a loop that never waits would give it. The command
    // that finishes the last task is no exception: the final screen shows nothing left.
    if (tookCommand) DrawTaskPanels();
    if (QuitRequested || Host().EndRequested()) break;
    if (tookCommand) continue;
    // The frame goes out before the day is kept on disk, which may wait for the disk.
    Host().SendFrame();
    KeepTheDay(commanded);
    commanded = false;
    // Nothing can change before a key arrives or the seconds value moves on, so wait for
    // either instead of passing again at once; while the alarm sounds, for its blink's half
    // second too.
    const bool blinkDue = AlarmSounds(TaskTable[CurrentTask]) && !AlarmBlinkBlank;
    if (Host().IdleUntilKeyOrNextSecond(blinkDue)) {
      AlarmBlinkBlank = true;
      DrawCurrentTask();
    }
  }
}

void FinishRun() {
  Host().ShowProgress(Progress::kCleared, 0);
  GotoCell(1, kScreenRows - 1);
  InterruptMeaning = InterruptKey::kIsAKey;
  WaitForKey();
  RestoreTextMode();
  Host().SetStream(Stream::kOutput);  // the report can be kept, piped or redirected
  ShowFinalReport();
}

void ReportJournalFailure(const std::string& failure) {
  if (!failure.empty()) {
    Host().SetStream(Stream::kErrors);
    WriteLine(failure);
  }
  for (const std::string& note : DayFileNotes()) {
    Host().SetStream(Stream::kErrors);
    WriteLine(note);
  }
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
  NoteRunStart();
  // From here on a SIGTERM or SIGHUP waits until what the run counted is in the journal.
  Host().HoldEndRequests(true);
  StartTheDay();
  RunMainLoop();
  const std::string journalFailure = AppendRunToJournal();
  EndTheDay(journalFailure.empty());
  Host().HoldEndRequests(false);
  if (Host().EndRequested()) {
    RestoreTextMode();
    ReportJournalFailure(journalFailure);
    EndProgram(kExitFinished);  // as the request ends it
  }
  FinishRun();
  ReportJournalFailure(journalFailure);
  return kExitFinished;
}

}  // namespace dutybell

#ifndef DUTYBELL_PROGRAM_PROGRAM_H_
#define DUTYBELL_PROGRAM_PROGRAM_H_

#include <string>
#include <string_view>

#include "tasks/exit_codes.h"

namespace dutybell {

/// The whole program on the installed platform: start-up, the run, the final report.
/// Gives the exit code, or ends the program itself (usage, task entry, FatalError).
int RunProgram();

/// One pass of the main loop: tick, action bar, at most one key. True when a key gave a command.
bool MainLoopPass();
/// Passes until QuitRequested, idling between them.
void RunMainLoop();
/// "Hit a key to continue." on row 24, the key wait, the restored mode and the final report.
void FinishRun();

/// The journal's failure, when there was one, as a line on the error stream.
void ReportJournalFailure(const std::string& failure);

/// Puts every global of the program back to its start-up value (for tests).
void ResetProgramState();

}  // namespace dutybell

#endif  // DUTYBELL_PROGRAM_PROGRAM_H_

#ifndef DUTYBELL_PROGRAM_COMMANDS_H_
#define DUTYBELL_PROGRAM_COMMANDS_H_

#include "tasks/task_table.h"

namespace dutybell {

/// Takes at most one waiting key, without waiting, and gives its command.
Command ReadCommand();

/// Carries the command out on the current task, then ends the run when every task is done.
void ApplyCommand(Command command);

}  // namespace dutybell

#endif  // DUTYBELL_PROGRAM_COMMANDS_H_

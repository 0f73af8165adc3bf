#ifndef DUTYBELL_TASKS_EXIT_CODES_H_
#define DUTYBELL_TASKS_EXIT_CODES_H_

namespace dutybell {

// The program's exit codes, whoever ends it.
inline constexpr int kExitFinished = 0;       // a timed run or a check has finished
inline constexpr int kExitUsage = 1;          // the usage text was shown
inline constexpr int kExitAppended = 2;       // a task was appended
inline constexpr int kExitFailed = 3;         // the job could not be done
inline constexpr int kExitInterrupted = 130;  // Ctrl-C before the run, as a shell counts SIGINT

}  // namespace dutybell

#endif  // DUTYBELL_TASKS_EXIT_CODES_H_

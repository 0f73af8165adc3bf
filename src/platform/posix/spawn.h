#ifndef DUTYBELL_PLATFORM_POSIX_SPAWN_H_
#define DUTYBELL_PLATFORM_POSIX_SPAWN_H_

#include <sys/types.h>

#include <string>

namespace dutybell {

/// How a child the program starts beside itself is set up. Its standard descriptors are the
/// ones named here, /dev/null where none is (-1); every other descriptor of the program is
/// closed in it, as all are opened close-on-exec.
struct SpawnPlan {
  int input = -1;
  int output = -1;
  int extra = -1;  // given to the child as descriptor 3, when not -1
  /// A process group of its own: a stop or an interrupt typed at the terminal is the
  /// program's, not the child's.
  bool ownGroup = false;
  /// The signals the program ignores (SIGPIPE, SIGXFSZ) back to their defaults.
  bool defaultSignals = false;
  /// `path` is a name looked for in PATH, as a shell would.
  bool searchPath = false;
};

/// Starts `path` with `argv` and `envp` (null: the program's own environment) as `plan` says,
/// without waiting for it; every step of the set-up is checked. The child's pid, or -1 when it
/// could not be started.
pid_t Spawn(const char* path, char* const argv[], char* const envp[], const SpawnPlan& plan);

/// The program's own file, to be started again as one of its helpers; "" when the system
/// cannot name it.
std::string OwnExecutable();

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_POSIX_SPAWN_H_

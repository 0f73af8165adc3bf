/*
 * Starts child processes through posix_spawn and finds the path by which the program can start
 * itself again. Spawn gathers descriptor actions and attributes first, carrying any failure in
 * `ready`, and starts the child only if every step succeeded. Both set-up objects are then
 * released whatever the outcome.
 */
#include "platform/posix/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include <vector>

extern char** environ;

namespace dutybell {
namespace {

// The descriptor `child` of the child: `fd` of the program, or /dev/null opened so.
int Give(posix_spawn_file_actions_t* actions, int fd, int child, int nullFlags) {
  // The copy made by dup2 does not carry close-on-exec, so it stays open in the child while the
  // original closes.
  if (fd < 0) return posix_spawn_file_actions_addopen(actions, child, "/dev/null", nullFlags, 0);
  return posix_spawn_file_actions_adddup2(actions, fd, child);
}

}  // namespace

pid_t Spawn(const char* path, char* const argv[], char* const envp[], const SpawnPlan& plan) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  // These calls return an error number instead of setting errno, hence the comparisons with 0; the
  // first failure skips the rest.
  bool ready = Give(&actions, plan.input, STDIN_FILENO, O_RDONLY) == 0 &&
               Give(&actions, plan.output, STDOUT_FILENO, O_WRONLY) == 0 &&
               Give(&actions, -1, STDERR_FILENO, O_WRONLY) == 0 &&
               (plan.extra < 0 || posix_spawn_file_actions_adddup2(&actions, plan.extra, 3) == 0);
  // The program blocks no signal for long, but a child starts with none blocked whatever the
  // moment.
  sigset_t none;
  sigemptyset(&none);
  short flags = POSIX_SPAWN_SETSIGMASK;
  ready = ready && posix_spawnattr_setsigmask(&attributes, &none) == 0;
  if (plan.defaultSignals) {
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so it has to be reset explicitly.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    ready = ready && posix_spawnattr_setsigdefault(&attributes, &defaults) == 0;
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  if (plan.ownGroup) {
    // Group 0 means a new group numbered by the child's own pid.
    ready = ready && posix_spawnattr_setpgroup(&attributes, 0) == 0;
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  // The mask, defaults and group set above take effect only through their flags here.
  ready = ready && posix_spawnattr_setflags(&attributes, flags) == 0;
  pid_t pid = -1;
  char* const* environment = envp != nullptr ? envp : environ;
  if (ready &&
      (plan.searchPath ? posix_spawnp(&pid, path, &actions, &attributes, argv, environment)
                       : posix_spawn(&pid, path, &actions, &attributes, argv, environment)) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return ready ? pid : -1;
}

std::string OwnExecutable() {
#ifdef __APPLE__
  uint32_t size = 0;
  // With no room given, this call fails and stores the needed size.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> path(size + 1, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return "";
  return path.data();
#else
  // The file itself, even when its name has changed since it started.
  const char kSelf[] = "/proc/self/exe";
  // The link is returned unresolved: the child follows it while still running this program's
  // image, so it leads to the same file.
  return access(kSelf, X_OK) == 0 ? kSelf : "";
#endif
}

}  // namespace dutybell

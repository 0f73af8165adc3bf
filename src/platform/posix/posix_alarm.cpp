// What reaches the person when a task's time comes up, besides the sound: the terminal's own
// sequences and the user's command.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/posix/posix_platform.h"

extern char** environ;

namespace dutybell {

void PosixPlatform::SendToTerminal(std::string_view sequence) {
  if (sequence.empty() || !outIsTty_) return;
  if (OnGrid()) {
    screen_.Output().append(sequence);  // out with the next frame, on the terminal
    return;
  }
  Flush();
  while (!sequence.empty()) {
    const ssize_t n = write(outFd_, sequence.data(), sequence.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sequence.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PosixPlatform::RunAlarmCommand(std::string_view taskName) {
  const char* command = std::getenv("DUTYBELL_ON_ALARM");
  if (command == nullptr || *command == '\0') return;
  // The task's name reaches the command in its environment, never in its text.
  std::string task = "DUTYBELL_TASK=";
  AppendGlyphs(taskName, true, &task);
  std::string event = "DUTYBELL_EVENT=alarm";
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "DUTYBELL_TASK=", 14) == 0) continue;
    if (std::strncmp(*entry, "DUTYBELL_EVENT=", 15) == 0) continue;
    environment.push_back(*entry);
  }
  environment.push_back(event.data());
  environment.push_back(task.data());
  environment.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // What the timer ignores, the command does not.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A group of its own: a stop or an interrupt at the terminal is the timer's, not the command's.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char shell[] = "sh";
  char dashC[] = "-c";
  std::string text(command);
  char* argv[] = {shell, dashC, text.data(), nullptr};
  pid_t pid = -1;
  // A command that cannot start changes nothing in the run.
  posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
}

void PosixPlatform::ReapChildren() {
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return;
    speaker_.Reaped(pid);
  }
}

}  // namespace dutybell

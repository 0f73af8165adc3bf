// What reaches the person when a task's time comes up, besides the sound: the terminal's own
// sequences and the user's command.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "platform/posix/spawn.h"
#include "text/cp437.h"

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

  SpawnPlan plan;
  plan.ownGroup = true;        // a stop or an interrupt at the terminal is the timer's
  plan.defaultSignals = true;  // what the timer ignores, the command does not
  char shell[] = "sh";
  char dashC[] = "-c";
  std::string text(command);
  char* argv[] = {shell, dashC, text.data(), nullptr};
  // A command that cannot start changes nothing in the run.
  Spawn("/bin/sh", argv, environment.data(), plan);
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

namespace dutybell {

void PosixPlatform::AskTmux() {
  if (!attention_.askTmux || tmuxAnswerFd_ >= 0) return;
  int answer[2];
  if (pipe(answer) != 0) return;
  for (int fd : answer) fcntl(fd, F_SETFD, FD_CLOEXEC);
  fcntl(answer[0], F_SETFL, O_NONBLOCK);
  char tmux[] = "tmux";
  char command[] = "display-message";
  char print[] = "-p";
  char format[] = "#{client_termname}\t#{allow-passthrough}";
  char* argv[] = {tmux, command, print, format, nullptr};
  SpawnPlan plan;
  plan.output = answer[1];
  plan.ownGroup = true;
  plan.searchPath = true;
  const pid_t pid = Spawn("tmux", argv, nullptr, plan);
  close(answer[1]);
  if (pid < 0) {
    close(answer[0]);
    return;
  }
  tmuxAnswerFd_ = answer[0];
}

void PosixPlatform::TakeTmuxAnswer() {
  // tmux answers in a few milliseconds and the first time-up comes a second after the start at
  // the soonest; what has not come by then is no answer, and the desktop is told.
  std::string answer;
  if (tmuxAnswerFd_ >= 0) {
    char buffer[256];
    for (;;) {
      const ssize_t n = read(tmuxAnswerFd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(tmuxAnswerFd_);
    tmuxAnswerFd_ = -1;
  }
  answer = answer.substr(0, answer.find('\n'));
  const std::size_t tab = answer.find('\t');
  const std::string_view clientTerm = std::string_view(answer).substr(0, tab);
  // No answer at all counts as a tmux that lets nothing through.
  const std::string_view passthrough =
      tab == std::string::npos ? std::string_view("0") : std::string_view(answer).substr(tab + 1);
  attention_.notify = ChooseTmuxNotification(attention_, clientTerm, passthrough);
  attention_.askTmux = false;
}

}  // namespace dutybell

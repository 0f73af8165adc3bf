/*
 * Runs a program on a pseudo-terminal and plays the terminal for it, so a test can type keys and
 * inspect what a person would see. Start forks the program. From then on, Pump and ReadAvailable
 * copy what it writes into both the raw output log and a libvterm emulator. The screen queries
 * read the emulator alone, so they show only what has been pumped so far, which is why the waiting
 * methods pump between checks. Another group of methods looks at the live process through /proc.
 * Finish collects the exit status, and the destructor kills a program that was not collected.
 */
#include "tests/vterm_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dutybell {
namespace {

// Monotonic, so a change of the system's date cannot stretch or cut a deadline. 3 s and 250000000
// ns give 3250.
int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The lead byte carries the length and the top bits, each later byte six more bits. U+2014 takes
// the three-byte branch: E2, 80, 94.
void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// libvterm calls this while it parses input, so these fields change only during a pump. A null
// title becomes an empty one. Returning 1 tells libvterm the property was handled.
int SetProp(VTermProp prop, VTermValue* value, void* user) {
  Terminal* t = static_cast<Terminal*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) t->altScreen = value->boolean;
  if (prop == VTERM_PROP_CURSORVISIBLE) t->cursorVisible = value->boolean;
  if (prop == VTERM_PROP_TITLE) t->title = value->string ? value->string : "";
  return 1;
}

int Bell(void* user) {
  ++static_cast<Terminal*>(user)->bells;
  return 1;
}

// Filled by position: the fourth member is the property callback and the fifth the bell. The
// emulator keeps a pointer to this table, so it must outlive every Terminal.
VTermScreenCallbacks kCallbacks = {nullptr, nullptr, nullptr, SetProp,
                                   Bell,    nullptr, nullptr, nullptr};

/// A descriptor that becomes readable when the child ends, or -1 where the kernel has none.
int OpenPidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

std::string ReadProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Gives the raw wait status, not the exit code, or -1 on a timeout or error. A timeout neither
// kills nor collects the child.
int WaitForChild(pid_t pid, int ms) {
  const int pidFd = OpenPidFd(pid);
  const int64_t deadline = NowMs() + ms;
  int status = 0;
  for (;;) {
    // Asked before the deadline is checked, so a child that has already ended is collected even
    // with no time left.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    const int64_t left = deadline - NowMs();
    if (left <= 0) {
      status = -1;
      break;
    }
    if (pidFd >= 0) {
      pollfd fd = {pidFd, POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
    } else {
      // With no pid descriptor to wake it, the loop sleeps at most 10 ms between looks.
      poll(nullptr, 0, left < 10 ? static_cast<int>(left) : 10);
    }
  }
  if (pidFd >= 0) close(pidFd);
  return status;
}

Terminal::Terminal(int cols, int rows) : cols_(cols), rows_(rows) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  // The callbacks receive this object's address, so a Terminal must stay where it was built.
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

Terminal::~Terminal() {
  // Finish stores a status of zero or more once it has collected the child. Signalling after that
  // could hit another process that was given the same pid.
  if (pid_ > 0 && status_ < 0) {
    // The job is killed by its own pid, because killing the session's leader alone need not end
    // it.
    if (jobPid_ > 0) kill(jobPid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

void Terminal::Start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const std::string& cwd, const std::string& stdinPath) {
  winsize size = {};
  size.ws_col = static_cast<unsigned short>(cols_);
  size.ws_row = static_cast<unsigned short>(rows_);
  int jobPipe[2] = {-1, -1};
  if (asJob_ && pipe(jobPipe) != 0) return;
  // The size is set at creation, so the program finds it right from its first query.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (asJob_ && pid_ > 0) {
    // Closed before the read: if the child exits without sending a pid, the read then sees the end
    // of the pipe instead of blocking for ever.
    close(jobPipe[1]);
    if (read(jobPipe[0], &jobPid_, sizeof jobPid_) != sizeof jobPid_) jobPid_ = -1;
    close(jobPipe[0]);
  }
  if (pid_ == 0) {
    // Setup failures have exit codes of their own, 120 for the folder and 121 for the input file,
    // which Finish passes on.
    if (chdir(cwd.c_str()) != 0) _exit(120);
    if (!stdinPath.empty()) {
      int in = open(stdinPath.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(121);
      close(in);
    }
    if (asJob_) {
      // The session's leader, as a shell would be: the job runs below it in a group of its own.
      pid_t job = fork();
      if (job > 0) {
        ssize_t ignored = write(jobPipe[1], &job, sizeof job);
        (void)ignored;
        // Without WUNTRACED, a job that is merely stopped does not wake the leader. The leader
        // ends with the job's own result, as a shell reports it: death by signal 9 gives 137.
        int status = 0;
        while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      }
      setpgid(0, 0);
      // Taking the terminal from a background group raises SIGTTOU, which would stop the job here.
      // The default is restored afterwards because an ignored signal stays ignored across exec.
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
    }
    // All defaults are set before ExecInChild applies the test's own variables, so a test can
    // still override any of them.
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);  // the emulator reads UTF-8, as a user's terminal does
    // Both of these outrank LANG and would undo the UTF-8 setting.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("NO_COLOR");
    unsetenv("DUTYBELL_SOUND");
    // What the terminal outside says of itself, and the alarm's channels, as a test sets them.
    for (const char* name : {"TMUX", "STY", "TERM_PROGRAM", "TERM_PROGRAM_VERSION", "LC_TERMINAL",
                             "KITTY_WINDOW_ID", "WT_SESSION", "VTE_VERSION", "KONSOLE_VERSION",
                             "ConEmuPID", "DUTYBELL_NOTIFY", "DUTYBELL_PROGRESS",
                             "DUTYBELL_ON_ALARM", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
      unsetenv(name);  // no desktop of the user's is told of a test's alarm
    }
    // The user's folders inside the test's own, so that no run touches the real home.
    unsetenv("DUTYBELL_JOURNAL");
    // Drops one trailing slash, so "/tmp/t/" gives "/tmp/t/.config" and not a doubled slash.
    const std::string own = cwd.empty() || cwd.back() != '/' ? cwd : cwd.substr(0, cwd.size() - 1);
    setenv("XDG_CONFIG_HOME", (own + "/.config").c_str(), 1);
    setenv("XDG_STATE_HOME", (own + "/.state").c_str(), 1);
    ExecInChild(args, env);
  }
}

// For a forked child only, since it never returns: it becomes the program or exits with 127. The
// first argument must be a path, as PATH is not searched.
void ExecInChild(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  // putenv keeps the pointer instead of copying, so the strings must live until the exec.
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

void Terminal::Type(const std::string& bytes) {
  // Bytes written to the master side reach the program as keyboard input, subject to the
  // terminal's current modes.
  ssize_t ignored = write(master_, bytes.data(), bytes.size());
  (void)ignored;
}

void Terminal::StartAsJob(const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const std::string& cwd) {
  asJob_ = true;
  Start(args, env, cwd);
}

void Terminal::Signal(int sig) { kill(Pid(), sig); }

void Terminal::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_, rows, cols);
  winsize size = {};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  // When the size changes, the kernel also sends SIGWINCH to the terminal's foreground group.
  ioctl(master_, TIOCSWINSZ, &size);
}

// Handles one chunk at most. False means nothing came in time or the terminal can no longer be
// read.
bool Terminal::Pump(int ms) {
  pollfd fd = {master_, POLLIN, 0};
  if (poll(&fd, 1, ms) <= 0) return false;
  char buffer[8192];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output.append(buffer, static_cast<size_t>(n));
  vterm_input_write(vt_, buffer, static_cast<size_t>(n));
  return true;
}

// The condition is tested before any reading, so one that already holds succeeds at once.
bool Terminal::WaitFor(const std::function<bool()>& condition, int ms) {
  int64_t deadline = NowMs() + ms;
  while (!condition()) {
    int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    // Waits in slices of at most 50 ms, so conditions on something other than the screen, such as
    // a log file or the process list, are checked again even while the program is silent.
    Pump(static_cast<int>(left < 50 ? left : 50));
  }
  return true;
}

// Text already on the screen counts, and a text that wraps over two rows is not found.
bool Terminal::WaitForText(const std::string& text, int ms) {
  return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, ms);
}

int Terminal::ElapsedOnScreen() const {
  for (int r = 1; r <= rows_; ++r) {
    const int shown = ElapsedShown(Row(r));
    if (shown >= 0) return shown;
  }
  return -1;
}

// Counts from the time shown now: at 5 with two seconds asked, it waits for 7 or more, so a
// skipped value does no harm. It fails at once when no elapsed time is on the screen.
bool Terminal::WaitForSeconds(int seconds, int ms) {
  const int from = ElapsedOnScreen();
  return from >= 0 && WaitFor([&] { return ElapsedOnScreen() >= from + seconds; }, ms);
}

// Reading must go on during the wait, because a program blocked on a full terminal buffer would
// never reach its end. On a timeout it gives -1 and leaves the child for the destructor.
int Terminal::Finish(int ms) {
  // Reads what the program writes while waiting for its end, woken by either.
  const int pidFd = OpenPidFd(pid_);
  const int64_t deadline = NowMs() + ms;
  bool masterOpen = true;
  int status = 0;
  for (;;) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) break;
    const int64_t left = deadline - NowMs();
    if (left <= 0) {
      if (pidFd >= 0) close(pidFd);
      return -1;
    }
    // poll skips an entry with a negative descriptor, which covers both a missing pid descriptor
    // and a closed terminal.
    pollfd fds[2] = {{pidFd, POLLIN, 0}, {masterOpen ? master_ : -1, POLLIN, 0}};
    // Without a pid descriptor, a look at the child every 20 ms.
    const int wait =
        pidFd >= 0 ? static_cast<int>(left) : (left < 20 ? static_cast<int>(left) : 20);
    if (poll(fds, 2, wait) > 0 && fds[1].revents != 0) {
      masterOpen = ReadAvailable();  // a closed terminal would wake the poll at once for ever
    }
  }
  if (pidFd >= 0) close(pidFd);
  // What it wrote last: the terminal reports its end once every holder has let go of it.
  const int64_t drainEnd = NowMs() + 200;
  // Bounded, since a process left behind by the program may keep the terminal open.
  while (masterOpen && NowMs() < drainEnd) {
    pollfd fd = {master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(drainEnd - NowMs())) <= 0) break;
    masterOpen = ReadAvailable();
  }
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

bool Terminal::ReadAvailable() {
  char buffer[8192];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  // True means the terminal is still open and worth polling. Linux reports EIO here once the other
  // side is closed, which gives false.
  if (n <= 0) return n < 0 && (errno == EINTR || errno == EAGAIN);
  output.append(buffer, static_cast<size_t>(n));
  vterm_input_write(vt_, buffer, static_cast<size_t>(n));
  return true;
}

bool Terminal::Cooked() const {
  // The master side reports the modes the program set on its own side.
  termios modes;
  if (tcgetattr(master_, &modes) != 0) return false;
  return (modes.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
}

char Terminal::ProcessState() const {
  const std::string stat = ReadProcFile(Pid(), "stat");
  // The command name stands in parentheses and may itself hold spaces or a ")", so the search is
  // for the last one. The state letter follows after one space.
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

std::string Terminal::Wchan() const { return ReadProcFile(Pid(), "wchan"); }

bool Terminal::IdleInPoll() const {
  // Both are needed: 'S' alone would also match a sleep in a read or a timer.
  return ProcessState() == 'S' && Wchan().find("poll") != std::string::npos;
}

int Terminal::UnreadInput() const {
  char name[64];
  if (ptsname_r(master_, name, sizeof name) != 0) return -1;
  // O_NOCTTY keeps the test process from taking this as its controlling terminal.
  const int slave = open(name, O_RDWR | O_NOCTTY);
  if (slave < 0) return -1;
  int count = -1;
  if (ioctl(slave, FIONREAD, &count) != 0) count = -1;
  close(slave);
  return count;
}

// A running total since the process began, so only the difference between two calls tells what
// happened in between.
long Terminal::ReadCalls() const {
  std::istringstream io(ReadProcFile(Pid(), "io"));
  std::string line;
  while (std::getline(io, line)) {
    if (line.rfind("syscr:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

long Terminal::CpuMs() const {
  std::ifstream in("/proc/" + std::to_string(Pid()) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Counting starts at 3, the first field after the name; 14 and 15 are user and system time in
  // clock ticks. At 100 ticks a second, 7 ticks make 70 ms.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

int Terminal::Threads() const {
  std::ifstream in("/proc/" + std::to_string(Pid()) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// Direct children only, with zombies included, so an empty result also shows that the ended ones
// were collected.
std::vector<Terminal::Child> Terminal::Children() const {
  std::vector<Child> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    // A process may end while it is read: plain reads, which just fail then.
    const int fd = open((std::string("/proc/") + entry->d_name + "/stat").c_str(), O_RDONLY);
    if (fd < 0) continue;
    // The name, state and parent stand at the start of the line, so a cut-off tail does not
    // matter.
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) continue;
    const std::string stat(buffer, static_cast<std::size_t>(n));
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    char state = '?';
    long parent = 0;
    fields >> state >> parent;
    if (parent == Pid()) children.push_back({static_cast<pid_t>(std::stol(entry->d_name)), state});
  }
  closedir(proc);
  return children;
}

std::string Terminal::Maps() const {
  std::ifstream in("/proc/" + std::to_string(Pid()) + "/maps");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "Total time elapsed: 00:01:05" gives 65. A row without the label, or with fewer than eight
// characters after it, gives -1.
int ElapsedShown(const std::string& gridRow) {
  const std::string prefix = "Total time elapsed: ";
  const std::size_t at = gridRow.find(prefix);
  if (at == std::string::npos || gridRow.size() < at + prefix.size() + 8) return -1;
  const std::string hms = gridRow.substr(at + prefix.size(), 8);
  if (hms[2] != ':' || hms[5] != ':') return -1;
  return std::stoi(hms.substr(0, 2)) * 3600 + std::stoi(hms.substr(3, 2)) * 60 +
         std::stoi(hms.substr(6, 2));
}

// The row is counted from 1. A byte offset in the result matches a column only as long as the
// characters before it are ASCII.
std::string Terminal::Row(int row) const {
  std::string text;
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // the right half of a wide one
    if (cell.chars[0] == 0) {
      text.push_back(' ');
    } else {
      // A cell may hold a base character followed by combining ones; all of them are kept.
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
        AppendUtf8(cell.chars[i], &text);
      }
    }
  }
  return text;
}

std::string Terminal::Cell(int column, int row) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  // An empty string marks the right half of a wide character, and a blank cell gives a space.
  if (cell.chars[0] == static_cast<uint32_t>(-1)) return "";
  if (cell.chars[0] == 0) return " ";
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
    AppendUtf8(cell.chars[i], &text);
  return text;
}

int Terminal::Width(int column, int row) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  // The right half reports 0, so the widths along a row add up to its columns.
  return cell.chars[0] == static_cast<uint32_t>(-1) ? 0 : cell.width;
}

std::string Terminal::ScreenText() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) text += Row(r) + "\n";
  return text;
}

int Terminal::Foreground(int column, int row) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  // -1 stands for the default colour and also for a direct RGB colour, which has no palette index.
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_INDEXED(&cell.fg)) return -1;
  return cell.fg.indexed.idx;
}

int Terminal::Background(int column, int row) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || !VTERM_COLOR_IS_INDEXED(&cell.bg)) return -1;
  return cell.bg.indexed.idx;
}

bool Terminal::Blinks(int column, int row) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  // The attribute alone: a blink made by redrawing the row shows up in its text instead.
  return cell.attrs.blink;
}

}  // namespace dutybell

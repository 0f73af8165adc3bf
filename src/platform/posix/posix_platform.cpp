#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/key_codes.h"
#include "platform/posix/desktop_notice.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/wall_wake.h"
#include "platform/user_files.h"

namespace dutybell {
namespace {

constexpr int kEscapeWaitMs = 25;  // a lone ESC: nothing else followed it within this time
// How often what the loader writes is shown while a file loads, or while a FIFO is slow to give
// more: a person notices a wait from about this long.
constexpr int kLoadingShownEveryMs = 250;

// What a signal handler needs to give the terminal back; set by the one platform instance.
int gOutFd = -1;
int gInFd = -1;
int gWakeRead = -1;
int gWakeWrite = -1;
bool gRawSet = false;
termios gSavedTermios;
termios gRawTermios;
volatile sig_atomic_t gOnAlternateScreen = 0;
volatile sig_atomic_t gTouchedTerminal = 0;  // colours, cursor or title were changed
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gResumed = 0;
volatile sig_atomic_t gChildEnded = 0;    // a child has ended and waits to be collected
volatile sig_atomic_t gSuspended = 0;     // the terminal was given back for a stop
volatile sig_atomic_t gHoldEnd = 0;       // SIGTERM and SIGHUP wait for the program
volatile sig_atomic_t gEndSignal = 0;     // the one that came while they waited
std::atomic<int> gInterrupts{0};          // lock-free, so a signal handler may count
volatile sig_atomic_t gEndRequested = 0;  // SIGTERM or SIGHUP while the append waits for its lock
// In a process group of its own, as a job-control shell runs a job, a stop can be undone by the
// shell; in the session leader's group nothing could continue it. Neither changes while it runs.
volatile sig_atomic_t gShellCanContinue = 0;

// What clears the tab's progress, once progress has been shown.
const char* volatile gProgressClear = nullptr;

void WriteRaw(const char* text) {
  if (gOutFd < 0) return;
  std::size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = write(gOutFd, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void Wake() {
  if (gWakeWrite < 0) return;
  int saved = errno;
  char byte = 1;
  ssize_t ignored = write(gWakeWrite, &byte, 1);
  (void)ignored;
  errno = saved;
}

// Async-signal-safe: only write() and tcsetattr().
void RestoreTerminal() {
  if (gProgressClear != nullptr) WriteRaw(gProgressClear);
  if (gTouchedTerminal) WriteRaw(TerminalScreen::kResetLook);
  if (gOnAlternateScreen) WriteRaw(TerminalScreen::kLeaveGrid);
  if (gRawSet) tcsetattr(gInFd, TCSAFLUSH, &gSavedTermios);
}

// After a stop: raw mode again (the shell may have reset it), and the timer screen again if it
// was given back for the stop.
void ReenterTerminal() {
  if (gRawSet) tcsetattr(gInFd, TCSAFLUSH, &gRawTermios);
  if (gSuspended && gOnAlternateScreen) WriteRaw(TerminalScreen::kEnterGrid);
  gSuspended = 0;
  gResumed = 1;
}

void OnFatalSignal(int sig) {
  RestoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// While the run counts, what it counted is kept first: the main loop notices the request at
// once and ends the program from there, as the signal would. A second one does not wait.
void OnEndSignal(int sig) {
  if (gHoldEnd && gEndSignal == 0) {
    gEndSignal = sig;
    Wake();
    return;
  }
  OnFatalSignal(sig);
}

void OnStop(int) {
  if (!gShellCanContinue) return;  // a stop would be for good: the run goes on
  int saved = errno;
  RestoreTerminal();
  gSuspended = 1;
  // SIGSTOP, not SIGTSTP: it cannot be blocked (SIGTSTP is, inside this handler), and it stops
  // a process whose group the kernel counts as orphaned too.
  raise(SIGSTOP);
  if (gSuspended) ReenterTerminal();  // unless the SIGCONT handler already did
  Wake();
  errno = saved;
}

void OnContinue(int) {
  int saved = errno;
  ReenterTerminal();
  Wake();
  errno = saved;
}

void OnResize(int) {
  gResized = 1;
  Wake();
}

void OnChild(int) {
  gChildEnded = 1;
  Wake();
}

void OnInterrupt(int) {
  ++gInterrupts;
  Wake();
}

void OnEndRequest(int) {
  gEndRequested = 1;
  Wake();
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a signal wakes the poll in the idle
  sigaction(sig, &action, nullptr);
}

// Whether `a` is the shorter of two waits.
bool Shorter(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// poll with a wait to the nanosecond where the system has it.
int WaitForAny(pollfd* fds, int count, const timespec* timeout) {
#ifdef __APPLE__
  int ms = -1;
  if (timeout != nullptr) {
    ms = static_cast<int>(timeout->tv_sec * 1000 + (timeout->tv_nsec + 999999) / 1000000);
  }
  return poll(fds, static_cast<nfds_t>(count), ms);
#else
  return ppoll(fds, static_cast<nfds_t>(count), timeout, nullptr);
#endif
}

// A signal that a fault of the program itself raises (a breakpoint, a refused system call)
// ends it at once; sent by another program (kill), it ends the program as SIGTERM does.
void OnTrapOrSystemCall(int sig, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code <= 0) {
    OnEndSignal(sig);
  } else {
    OnFatalSignal(sig);
  }
}

// Every other signal whose default ends the program ends it as SIGTERM does: the terminal given
// back and the day kept. One ignored from the start (nohup, a shell's trap), or handled already
// (a profiler's SIGPROF), stays so.
void HandleEndingSignals() {
  const int ending[] = {
      SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
      SIGPWR,
#endif
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGLOST
      SIGLOST,
#endif
#ifdef SIGEMT
      SIGEMT,
#endif
  };
  auto taken = [](int sig) {
    struct sigaction now = {};
    return sigaction(sig, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 ||
           now.sa_handler != SIG_DFL;
  };
  for (const int sig : ending) {
    if (!taken(sig)) Handle(sig, OnEndSignal);
  }
#ifdef SIGRTMIN
  // The real-time signals end a program too.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    if (!taken(sig)) Handle(sig, OnEndSignal);
  }
#endif
  for (const int sig : {SIGTRAP, SIGSYS}) {
    if (taken(sig)) continue;
    struct sigaction action = {};
    action.sa_sigaction = OnTrapOrSystemCall;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(sig, &action, nullptr);
  }
}

// The precise wall clock, the one the idle's deadline is set by: time() reads the kernel's
// coarse clock, which turns to the next second some milliseconds late, so a wake just after
// the second would still see the old one.
tm LocalNow() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local = {};
  localtime_r(&now.tv_sec, &local);
  return local;
}

// Descriptors 0, 1 and 2 are on /dev/null where they were closed, so that no file the program
// opens takes their place (a wake-up pipe read as the keyboard, a task file as the output).
// Gives the set of those that were closed, bit by descriptor.
unsigned OpenClosedStandardDescriptors() {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed |= 1u << fd;
    int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  return closed;
}

// What TERM says of placing the cursor: "" when it can, else why not.
std::string CursorPlacementProblem() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    return "dutybell: needs a terminal that can place the cursor (TERM is not set)";
  }
  if (std::strcmp(term, "dumb") == 0) {
    return "dutybell: needs a terminal that can place the cursor (TERM=dumb cannot)";
  }
  return "";
}

// Whether the terminal shows UTF-8, as the user's locale says.
bool Utf8Locale() {
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv)
    : ConsolePlatform(&screen_),
      screen_(TerminalScreen::NoColorWanted(), Utf8Locale()),
      speaker_(SoundModeFromEnvironment(), [this] {
        screen_.Output().append("\a");
        Flush();
      }) {
  closedAtStart_ = OpenClosedStandardDescriptors();
  commandLine_ = JoinArguments(argc, argv);
  // The grid and the dialogue are on the controlling terminal, whatever the streams are; without
  // one, on standard output.
  int tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  outFd_ = tty >= 0 ? tty : STDOUT_FILENO;
  outIsTty_ = isatty(outFd_);
  streamFd_ = outFd_;
  screen_.SetConsoleIsTerminal(outIsTty_);
  screen_.SetStreamIsTerminal(outIsTty_);
  inIsTty_ = isatty(STDIN_FILENO);
  gOutFd = outFd_;
  gShellCanContinue = getpgrp() != getsid(0);
  int wake[2];
  if (pipe(wake) == 0) {  // pipe2 would do it in one call, but macOS has none
    for (int fd : wake) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    gWakeRead = wake[0];
    gWakeWrite = wake[1];
  }
  // The terminal's modes are left as they are until a job needs keys or the grid.
  UpdateLineEnd();
  Handle(SIGTERM, OnEndSignal);
  Handle(SIGHUP, OnEndSignal);
  Handle(SIGQUIT, OnFatalSignal);
  Handle(SIGSEGV, OnFatalSignal);
  Handle(SIGBUS, OnFatalSignal);
  Handle(SIGFPE, OnFatalSignal);
  Handle(SIGILL, OnFatalSignal);
  Handle(SIGABRT, OnFatalSignal);
  Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
  Handle(SIGWINCH, OnResize);
  Handle(SIGINT, OnInterrupt);
  HandleEndingSignals();
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write instead of ending the program
  StartAlarmChannels();
}

PosixPlatform::~PosixPlatform() {
  ShowProgress(Progress::kCleared, 0);
  Flush();
  speaker_.Close();
  RestoreTerminal();
}

std::string PosixPlatform::TakeTerminal(TerminalUse use) {
  if (use == TerminalUse::kGrid) gridTaken_ = true;
  if (use == TerminalUse::kGrid || inIsTty_) {
    if (!outIsTty_) {
      return "dutybell: needs a terminal, and there is none (/c checks a file without one)";
    }
    std::string problem = CursorPlacementProblem();
    if (!problem.empty()) return problem;
  }
  TakeTerminalModes();
  if (use == TerminalUse::kGrid) AskTmux();
  return "";
}

void PosixPlatform::TakeTerminalModes() {
  if (keysTaken_) return;
  keysTaken_ = true;
  // Answers from a pipe need nothing of the terminal: its modes stay as they are, and a
  // background job is never stopped for setting them.
  if (!inIsTty_ && !gridTaken_) return;
  // On the terminal the keys come from or, where they come from a pipe or a file, on the
  // terminal that shows the grid, so that keys typed there do not echo into it.
  gInFd = inIsTty_ ? keyFd_ : (outIsTty_ ? outFd_ : -1);
  if (gInFd >= 0 && tcgetattr(gInFd, &gSavedTermios) == 0) {
    SetRawMode();
  } else {
    gInFd = -1;
  }
}

void PosixPlatform::SetRawMode() {
  gRawTermios = gSavedTermios;
  // Keys one at a time, no echo, Ctrl-C and Ctrl-Z as keys; output untouched, so a line
  // feed moves down only, as on the PC. Where the keys come from elsewhere, Ctrl-C and
  // Ctrl-Z typed on the terminal keep their signals, which reach the program all the same.
  const tcflag_t off = inIsTty_ ? (ICANON | ECHO | ISIG | IEXTEN) : (ICANON | ECHO | IEXTEN);
  gRawTermios.c_lflag &= static_cast<tcflag_t>(~off);
  gRawTermios.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
  gRawTermios.c_oflag &= static_cast<tcflag_t>(~OPOST);
  gRawTermios.c_cc[VMIN] = 1;
  gRawTermios.c_cc[VTIME] = 0;
  gRawSet = tcsetattr(gInFd, TCSAFLUSH, &gRawTermios) == 0;
  UpdateLineEnd();
}

void PosixPlatform::UpdateLineEnd() {
  // A terminal in raw mode moves down on LF and no more; everything else takes LF alone.
  screen_.SetLineEndIsLf(!(gRawSet && isatty(streamFd_)));
}

void PosixPlatform::KeysFromTerminalIf(const struct stat& file) {
  struct stat in;
  if (keyFd_ != STDIN_FILENO || fstat(STDIN_FILENO, &in) != 0) return;
  if (in.st_dev != file.st_dev || in.st_ino != file.st_ino) return;
  // The task file is standard input: its bytes are the file's, and the keys come from the
  // terminal alone (none at all without one).
  keyFd_ = outIsTty_ ? outFd_ : -1;
  inIsTty_ = keyFd_ >= 0;
  if (keyFd_ < 0) inputEnded_ = true;
  if (gRawSet) SetRawMode();  // now Ctrl-C and Ctrl-Z typed there are keys
}

std::string PosixPlatform::ExecutablePath() { return PosixExecutablePath(); }

void PosixPlatform::ReadWindowSize() {
  winsize size;
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    screen_.SetWindowSize(size.ws_col, size.ws_row);
  }
}

namespace {

/// The reader of the output has gone (`head` has what it wanted): the job ends at once and
/// quietly, as the tools of a pipeline do, by the signal a broken pipe sends; a shell counts
/// it as 141.
[[noreturn]] void EndByBrokenPipe() {
  RestoreTerminal();
  signal(SIGPIPE, SIG_DFL);
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &brokenPipe, nullptr);
  raise(SIGPIPE);
  std::_Exit(128 + SIGPIPE);  // the signal's own status, where something held it off
}

}  // namespace

int PosixPlatform::OutputColumns() {
  winsize size;
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}

void PosixPlatform::Flush() {
  if (OnGrid() && (gResized || gResumed || !gOnAlternateScreen)) {
    // The size can only have changed with a resize or while stopped; the grid just entered
    // asks for it first.
    gResized = 0;
    // The stop cleared the tab's progress: the next tick shows it again.
    if (gResumed) shownProgress_ = -1;
    gResumed = 0;
    ReadWindowSize();
    screen_.Invalidate();
  }
  gOnAlternateScreen = OnGrid();
  ShowGrid();
  gTouchedTerminal = screen_.Touched();
  std::string& out = screen_.Output();
  const int fd = OnGrid() ? outFd_ : streamFd_;
  if (fd == STDOUT_FILENO && (closedAtStart_ & 2u) && !out.empty() && outputError_ == 0) {
    outputError_ = EBADF;  // written to no one
  }
  const char* data = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    ssize_t n = write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) {
      speaker_.Close();
      EndByBrokenPipe();
    }
    if (n <= 0) {  // the terminal or the file is gone, or full: nothing more can be shown
      if (outputError_ == 0) outputError_ = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  out.clear();
}

void PosixPlatform::SetStream(Stream stream) {
  Flush();
  streamFd_ = stream == Stream::kOutput   ? STDOUT_FILENO
              : stream == Stream::kErrors ? STDERR_FILENO
                                          : outFd_;
  screen_.SetStreamIsTerminal(isatty(streamFd_));
  UpdateLineEnd();
}

void PosixPlatform::TakeBytes(const char* bytes, std::size_t size) {
  if (!inIsTty_) {
    decoder_.FeedPiped(bytes, size);
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<uint8_t>(bytes[i]) != kKeyCtrlZ) continue;
    decoder_.Feed(bytes + start, i - start);
    start = i + 1;
    if (!gShellCanContinue) continue;
    Flush();
    raise(SIGTSTP);  // the handler gives the terminal back, stops, and takes it again
  }
  bool wasUndecided = decoder_.Undecided();
  decoder_.Feed(bytes + start, size - start);
  if (decoder_.Undecided() && !wasUndecided) escapeSince_ = MonotonicMs();
}

bool PosixPlatform::PumpInput(int timeoutMs, int alsoFd) {
  if (timeoutMs < 0) return PumpWait(nullptr, alsoFd);
  const timespec timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  return PumpWait(&timeout, alsoFd);
}

bool PosixPlatform::PumpWait(const timespec* timeout, int alsoFd) {
  pollfd fds[4];
  int count = 0;
  if (gWakeRead >= 0) fds[count++] = {gWakeRead, POLLIN, 0};
  const int statusAt = count;
  const int statusFd = speaker_.StatusFd();
  if (statusFd >= 0) fds[count++] = {statusFd, POLLIN, 0};
  const int inputAt = count;
  // Keys are watched once a job has asked for them; before, a wait is for the file alone.
  if (!inputEnded_ && keysTaken_) fds[count++] = {keyFd_, POLLIN, 0};
  const int alsoAt = count;
  if (alsoFd >= 0) fds[count++] = {alsoFd, POLLIN, 0};
  // A quiet audio device is closed in whatever wait the program is in.
  timespec wait = timeout != nullptr ? *timeout : timespec{-1, 0};
  const int closeIn = speaker_.MsUntilQuietClose(MonotonicMs());
  if (closeIn >= 0) {
    const timespec close = {closeIn / 1000, (closeIn % 1000) * 1000000L};
    if (wait.tv_sec < 0 || Shorter(close, wait)) wait = close;
  }
  const int ready = WaitForAny(fds, count, wait.tv_sec < 0 ? nullptr : &wait);
  // A wait that ended with nothing from the keys says that none waits: the pass that follows
  // need not ask again.
  keysQuiet_ =
      ready >= 0 && !inputEnded_ && keysTaken_ && (ready == 0 || fds[inputAt].revents == 0);
  speaker_.CloseWhenQuiet(MonotonicMs());
  if (ready > 0 && statusFd >= 0 && (fds[statusAt].revents & (POLLIN | POLLHUP | POLLERR))) {
    speaker_.TakeStatus();
  }
  if (gChildEnded) {
    gChildEnded = 0;  // before the collecting: one that ends meanwhile is seen next time
    ReapChildren();
  }
  if (ready > 0 && gWakeRead >= 0 && (fds[0].revents & POLLIN)) {
    char drain[64];
    while (read(gWakeRead, drain, sizeof drain) > 0) {
    }
  }
  while (gInterrupts.load() > 0) {
    gInterrupts.fetch_sub(1);
    decoder_.Push(kKeyCtrlC);  // Ctrl-C from a signal acts as the key would
  }
  if (ready > 0 && !inputEnded_ && keysTaken_ &&
      (fds[inputAt].revents & (POLLIN | POLLHUP | POLLERR))) {
    // No more than the keys waiting leave room for: a key is never dropped for want of it.
    char buffer[KeyDecoder::kQueue];
    const std::size_t room = static_cast<std::size_t>(decoder_.Room());
    ssize_t n = room == 0 ? -1 : read(keyFd_, buffer, room < sizeof buffer ? room : sizeof buffer);
    if (room == 0) errno = EAGAIN;
    if (n > 0) {
      TakeBytes(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      inputEnded_ = true;  // end of input or hang-up: never polled again, so no spinning
      if (decoder_.Undecided()) decoder_.Timeout();
      if (!inIsTty_) decoder_.EndPiped();
    }
  }
  DecideLoneEscape();
  return ready > 0 && alsoFd >= 0 && (fds[alsoAt].revents & (POLLIN | POLLHUP | POLLERR));
}

int PosixPlatform::EscapeTimeout() const {
  if (!decoder_.Undecided()) return -1;
  int64_t left = escapeSince_ + kEscapeWaitMs - MonotonicMs();
  return left < 0 ? 0 : static_cast<int>(left);
}

void PosixPlatform::DecideLoneEscape() {
  if (decoder_.Undecided() && EscapeTimeout() == 0) decoder_.Timeout();
}

int PosixPlatform::TakeKey() { return decoder_.Next(); }

bool PosixPlatform::KeyWaiting() {
  TakeTerminalModes();
  if (!decoder_.Pending() && !keysQuiet_) PumpInput(0);
  keysQuiet_ = false;  // told once: from the next ask on, the terminal is asked again
  return decoder_.Pending();
}

int PosixPlatform::ReadKey() {
  TakeTerminalModes();
  Flush();
  for (;;) {
    if (decoder_.Pending()) return TakeKey();
    if (inputEnded_ && !decoder_.Undecided() && gInterrupts.load() == 0) return kEndOfInput;
    PumpInput(EscapeTimeout());
    if (OnGrid() && (gResized || gResumed)) Flush();
  }
}

void PosixPlatform::SendFrame() {
  TakeTerminalModes();
  Flush();
}

bool PosixPlatform::IdleUntilKeyOrNextSecond(bool alsoAtHalfSecond) {
  SendFrame();
  keysQuiet_ = false;
  if (decoder_.Pending()) return false;
  // The wake comes at the instant itself, on the clock the seconds are read from, with no
  // margin: the next whole second, or the half of this one while the blink needs it (a second
  // begun after its half keeps its frame to its end).
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  WallWake wake;
  wake.Begin(now, alsoAtHalfSecond);
  bool early = false;  // the timer went off before the instant
  for (;;) {
    // After a timer that went off early (a clock that barely moves, or one set meanwhile) the
    // rest is waited relatively, so that nothing spins.
    const bool timed = !early && wallTimer_.Arm(wake.At());
    timespec rest = Until(now, wake.At());
    const int escape = EscapeTimeout();
    bool limited = !timed;
    if (escape >= 0) {
      const timespec escapeIn = {escape / 1000, (escape % 1000) * 1000000L};
      if (!limited || Shorter(escapeIn, rest)) rest = escapeIn;
      limited = true;
    }
    const bool rang = PumpWait(limited ? &rest : nullptr, timed ? wallTimer_.Fd() : -1);
    if (decoder_.Pending() || gEndSignal != 0) {
      keysQuiet_ = false;
      return false;
    }
    if (gResized || gResumed) Flush();
    clock_gettime(CLOCK_REALTIME, &now);
    const bool half = wake.AtHalf();
    if (wake.Reached(now)) return half;
    if (rang) early = true;
  }
}

uint8_t PosixPlatform::CurrentSecond() {
  int second = LocalNow().tm_sec;
  return static_cast<uint8_t>(second > 59 ? 59 : second);  // a leap second is still second 59
}

uint8_t PosixPlatform::DayOfWeek() { return static_cast<uint8_t>(LocalNow().tm_wday); }

FileCheck PosixPlatform::CheckFile(std::string_view name, FileUse use) {
  FileCheck check = CheckPortFile(name, use);
  struct stat file;
  if (check.status == FileCheck::Status::kUsable && stat(std::string(name).c_str(), &file) == 0) {
    KeysFromTerminalIf(file);
  }
  return check;
}

std::unique_ptr<ByteSource> PosixPlatform::OpenForReading(std::string_view name,
                                                          std::string* error) {
  struct stat file;
  if (stat(std::string(name).c_str(), &file) == 0) KeysFromTerminalIf(file);
  return PosixOpenForReading(name, error, [this](int fd) { AwaitFileData(fd); });
}

void PosixPlatform::ShowLoadingWhenDue() {
  if (!OnGrid()) return;
  const int64_t now = MonotonicMs();
  if (loadingShownAt_ < 0) loadingShownAt_ = now;
  if (now - loadingShownAt_ < kLoadingShownEveryMs) return;
  loadingShownAt_ = now;
  Flush();
}

void PosixPlatform::AwaitFileData(int fd) {
  ShowLoadingWhenDue();
  if (fd < 0 && !keysTaken_) {
    // A file that is there to be read, and no keys watched yet: only a signal's Ctrl-C can
    // come, and it is counted without a call to the system.
    if (gInterrupts.load() == 0) return;
  }
  for (;;) {
    const bool ready = PumpInput(fd < 0 ? 0 : (OnGrid() ? kLoadingShownEveryMs : -1), fd);
    // Keys typed while the file loads are typed ahead of the summary, whose wait would pass
    // them over: taking them now lets Ctrl-C end the load however long it takes.
    bool interrupted = false;
    while (decoder_.Pending()) interrupted |= decoder_.Next() == kKeyCtrlC;
    if (interrupted && onInterrupt_) onInterrupt_();
    if (fd < 0 || ready) return;
    ShowLoadingWhenDue();
  }
}

std::unique_ptr<AppendFile> PosixPlatform::OpenForAppend(std::string_view name, FileCheck* check) {
  struct stat file;
  if (stat(std::string(name).c_str(), &file) == 0) KeysFromTerminalIf(file);
  return OpenPortFileForAppend(name, check);
}

bool PosixPlatform::PauseUnlessInterrupted(int ms) {
  if (inIsTty_) {
    PumpInput(ms);  // Ctrl-C typed on the terminal is a key
  } else {
    // Keys from a pipe are all answered: only a signal can end the wait, and a pipe that never
    // ends must not keep the wait busy.
    pollfd wake = {gWakeRead, POLLIN, 0};
    if (poll(&wake, gWakeRead >= 0 ? 1 : 0, ms) > 0) {
      char drain[64];
      while (read(gWakeRead, drain, sizeof drain) > 0) {
      }
    }
  }
  bool interrupted = gEndRequested != 0 || gInterrupts.exchange(0) > 0;
  while (decoder_.Pending()) interrupted |= decoder_.Next() == kKeyCtrlC;
  return !interrupted;
}

LockResult PosixPlatform::LockForAppend(AppendFile* file, const std::function<void()>& waiting,
                                        std::string* error) {
  // While the lock is waited for nothing is written yet: SIGTERM and SIGHUP end the wait as
  // Ctrl-C does, and the dialogue ends as abandoned.
  gEndRequested = 0;
  Handle(SIGTERM, OnEndRequest);
  Handle(SIGHUP, OnEndRequest);
  const LockResult result = WaitForAppendLock(
      *file,
      [&] {
        if (waiting) waiting();
        Flush();
      },
      [this](int ms) { return PauseUnlessInterrupted(ms); }, error);
  Handle(SIGTERM, OnEndSignal);
  Handle(SIGHUP, OnEndSignal);
  if (gEndRequested) return LockResult::kInterrupted;  // came as the lock was taken
  return result;
}

LocalTime PosixPlatform::LocalDateTime() {
  const tm now = LocalNow();
  return {now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
          now.tm_hour,        now.tm_min,     now.tm_sec > 59 ? 59 : now.tm_sec};
}

void PosixPlatform::HoldEndRequests(bool hold) { gHoldEnd = hold; }

bool PosixPlatform::EndRequested() { return gEndSignal != 0; }

std::string PosixPlatform::OutputFailure() {
  Flush();
  return outputError_ == 0 ? "" : std::strerror(outputError_);
}

std::unique_ptr<Platform> MakePlatform(int argc, char** argv) {
  if (IsSoundHelper(argc, argv)) RunSoundHelper();
  if (IsNoticeHelper(argc, argv)) RunNoticeHelper(argv);
  return std::make_unique<PosixPlatform>(argc, argv);
}

void PosixPlatform::EndProgram(int code) {
  ShowProgress(Progress::kCleared, 0);
  Flush();
  speaker_.Close();
  RestoreTerminal();
  if (gEndSignal != 0) {
    signal(gEndSignal, SIG_DFL);  // ended as the request would have ended it
    raise(gEndSignal);
  }
  std::exit(code);
}

}  // namespace dutybell

namespace dutybell {

void PosixPlatform::StartAlarmChannels() {
  utf8_ = screen_.Utf8();  // as the locale said at the start
  attention_ = ChooseAttention([](const char* name) { return std::getenv(name); });
  screen_.SetOscText(OscTakesUtf8(utf8_, attention_.multiplexer), attention_.titleStack);
  progressClear_ = ProgressSequence(Progress::kCleared, 0, attention_.multiplexer);
  struct sigaction action = {};
  action.sa_handler = OnChild;
  sigemptyset(&action.sa_mask);
  // Restarted: an ended helper or command must not fail a read or a write on its way.
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &action, nullptr);
}

void PosixPlatform::ShowProgress(Progress state, uint8_t percent) {
  if (!attention_.progress || !outIsTty_) return;
  const int shown = static_cast<int>(state) * 1000 + percent;
  if (state == Progress::kCleared && gProgressClear == nullptr) return;  // nothing to clear
  if (shown == shownProgress_) return;
  shownProgress_ = shown;
  SendToTerminal(ProgressSequence(state, percent, attention_.multiplexer));
  // From now on every way out clears it, a signal's included.
  gProgressClear = state == Progress::kCleared ? nullptr : progressClear_.c_str();
}

void PosixPlatform::AnnounceTimeUp(std::string_view taskName) {
  if (attention_.askTmux) TakeTmuxAnswer();
  if (attention_.notify == NotifyForm::kBus) {
    SendDesktopNotice(taskName);
  } else if (outIsTty_) {
    SendToTerminal(
        NotificationSequence(attention_.notify, taskName, utf8_, attention_.multiplexer));
  }
  RunAlarmCommand(taskName);
}

}  // namespace dutybell

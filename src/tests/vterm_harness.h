#ifndef DUTYBELL_TESTS_VTERM_HARNESS_H_
#define DUTYBELL_TESTS_VTERM_HARNESS_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace dutybell {

/// The built program in a pseudo-terminal, read by a real terminal emulator (libvterm), as a
/// user's terminal would show it.
class Terminal {
 public:
  Terminal(int cols = 80, int rows = 25);
  ~Terminal();

  /// Starts the program with these arguments and extra environment ("NAME=value") in `cwd`.
  void Start(const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& cwd, const std::string& stdinPath = "");
  /// Starts the program the way a job-control shell runs a job: in a process group of its
  /// own, in the terminal's foreground, below a parent that leads the session.
  void StartAsJob(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const std::string& cwd);
  pid_t Pid() const { return jobPid_ > 0 ? jobPid_ : pid_; }
  /// The process's state letter from /proc (R, S, T, ...).
  char ProcessState() const;
  /// The kernel routine the process sleeps in, from /proc; "0" while it runs.
  std::string Wchan() const;
  /// Asleep in poll(): waiting for a key, the clock or a file, and not running.
  bool IdleInPoll() const;
  /// How many typed bytes wait in the terminal for the program to read them.
  int UnreadInput() const;
  /// How many read calls the process has made (from /proc): one more once it took a key.
  long ReadCalls() const;
  /// True when the terminal's line discipline is back to line editing with echo.
  bool Cooked() const;
  /// User and system CPU time the process has used, in milliseconds.
  long CpuMs() const;
  /// The number of threads the process runs.
  int Threads() const;
  /// The process's children, each with its state letter (Z for one not collected).
  struct Child {
    pid_t pid;
    char state;
  };
  std::vector<Child> Children() const;
  /// What the process has mapped, as /proc shows it.
  std::string Maps() const;
  void Type(const std::string& bytes);
  void Signal(int sig);
  void Resize(int cols, int rows);
  /// Reads what the program wrote, waiting at most `ms` for it; true when something came.
  bool Pump(int ms);
  /// The terminal's side of the pseudo-terminal, to wait on beside others.
  int Fd() const { return master_; }
  /// Reads output until the condition holds or `ms` pass; true when it held.
  bool WaitFor(const std::function<bool()>& condition, int ms = 5000);
  bool WaitForText(const std::string& text, int ms = 5000);
  /// The seconds the timer screen's "Total time elapsed" shows, wherever the grid stands; -1
  /// while it shows none.
  int ElapsedOnScreen() const;
  /// Waits until the timer screen has counted `seconds` more than it shows now.
  bool WaitForSeconds(int seconds, int ms = 5000);
  /// Waits for the program to end: its exit code, 128 + the signal, or -1 on a time-out.
  int Finish(int ms = 10000);

  /// Row `row` (1-based) as UTF-8 text, trailing blanks kept, a wide character once.
  std::string Row(int row) const;
  /// One cell (1-based) as UTF-8 text with its marks: "" for the right half of a wide character.
  std::string Cell(int column, int row) const;
  /// The cells the character there takes: 1, 2 for a wide one, 0 for the right half of one.
  int Width(int column, int row) const;
  std::string ScreenText() const;
  /// The colour index (0-15) of a cell's foreground, -1 for the default.
  int Foreground(int column, int row) const;
  int Background(int column, int row) const;
  bool Blinks(int column, int row) const;

  bool altScreen = false;
  bool cursorVisible = true;
  std::string title;
  int bells = 0;
  std::string output;  // every byte the program sent

 private:
  /// Reads what is there to read; false once the terminal has ended (every holder let go).
  bool ReadAvailable();

  int cols_;
  int rows_;
  VTerm* vt_;
  VTermScreen* screen_;
  int master_ = -1;
  pid_t pid_ = -1;
  pid_t jobPid_ = -1;
  bool asJob_ = false;
  int status_ = -1;
};

/// In a forked child: `env` put into the environment, then `args` run, the first the program's
/// path; the child ends with 127 when it cannot be run.
[[noreturn]] void ExecInChild(const std::vector<std::string>& args,
                              const std::vector<std::string>& env);

/// Waits at most `ms` for the child `pid` to end: its wait status, or -1 if it still runs.
int WaitForChild(pid_t pid, int ms);

/// The seconds that a grid row holding "Total time elapsed: HH:MM:SS" shows, or -1.
int ElapsedShown(const std::string& gridRow);

}  // namespace dutybell

#endif  // DUTYBELL_TESTS_VTERM_HARNESS_H_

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
  /// Waits for the program to end: its exit code, 128 + the signal, or -1 on a time-out.
  int Finish(int ms = 10000);

  /// Row `row` (1-based) as UTF-8 text, trailing blanks kept.
  std::string Row(int row) const;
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

/// The seconds that a grid row holding "Total time elapsed: HH:MM:SS" shows, or -1.
int ElapsedShown(const std::string& gridRow);

}  // namespace dutybell

#endif  // DUTYBELL_TESTS_VTERM_HARNESS_H_

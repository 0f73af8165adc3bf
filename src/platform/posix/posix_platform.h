#ifndef DUTYBELL_PLATFORM_POSIX_POSIX_PLATFORM_H_
#define DUTYBELL_PLATFORM_POSIX_POSIX_PLATFORM_H_

#include <string>

#include "devices/key_decoder.h"
#include "platform/platform.h"
#include "platform/posix/speaker.h"
#include "platform/posix/wall_wake.h"
#include "platform/terminal/attention.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/text_screen.h"

struct stat;

namespace dutybell {

/// The real platform: the controlling terminal (or standard output) and standard input, the
/// wall clock, an audio device, real files. The start-up mode is the terminal's normal screen
/// used as a stream; the 40 x 25 mode is an emulated grid shown on the alternate screen.
/// The terminal is given back as it was found on every way out.
class PosixPlatform : public ConsolePlatform {
 public:
  PosixPlatform(int argc, char** argv);
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  void SetStream(Stream stream) override;
  std::string TakeTerminal(TerminalUse use) override;
  bool KeysAreTyped() const override { return inIsTty_; }
  bool KeyWaiting() override;
  int ReadKey() override;
  void SetInterruptHandler(std::function<void()> handler) override {
    onInterrupt_ = std::move(handler);
  }
  uint8_t CurrentSecond() override;
  uint8_t DayOfWeek() override;
  bool IdleUntilKeyOrNextSecond(bool alsoAtHalfSecond) override;
  void SendFrame() override;
  void PlayTones(std::span<const ToneStep> tones) override { speaker_.Play(tones); }
  void AnnounceTimeUp(std::string_view taskName) override;
  void ShowProgress(Progress state, uint8_t percent) override;
  FileCheck CheckFile(std::string_view name, FileUse use) override;
  std::unique_ptr<ByteSource> OpenForReading(std::string_view name, std::string* error) override;
  std::unique_ptr<AppendFile> OpenForAppend(std::string_view name, FileCheck* check) override;
  LockResult LockForAppend(AppendFile* file, const std::function<void()>& waiting,
                           std::string* error) override;
  LocalTime LocalDateTime() override;
  int OutputColumns() override;
  void HoldEndRequests(bool hold) override;
  bool EndRequested() override;
  std::string_view CommandLine() const override { return commandLine_; }
  std::string ExecutablePath() override;
  std::string OutputFailure() override;
  [[noreturn]] void EndProgram(int code) override;

 private:
  /// The terminal's raw mode, once: on the terminal the keys come from, or the one that shows
  /// the grid where they come from a pipe or a file.
  void TakeTerminalModes();
  void SetRawMode();
  /// CR LF for a terminal in raw mode, LF alone for every other stream.
  void UpdateLineEnd();
  /// Where `file` is standard input, the keys come from the terminal from now on.
  void KeysFromTerminalIf(const struct stat& file);
  /// Shows the grid's changes (in the 40 x 25 mode) and writes out what is waiting.
  void Flush() override;
  /// Waits at most `timeoutMs` (-1: no limit) for input or a signal, then takes what came;
  /// true when `alsoFd` (when not -1) has become readable or hung up.
  bool PumpInput(int timeoutMs, int alsoFd = -1);
  /// The same, for a wait given to the nanosecond (null: no limit).
  bool PumpWait(const timespec* timeout, int alsoFd);
  /// Until `fd` can be read (-1: not at all), taking the keys that come meanwhile.
  void AwaitFileData(int fd);
  /// On the grid, what the loader has written (its progress) is shown when a quarter second has
  /// passed since the file's first read or the last time it was shown.
  void ShowLoadingWhenDue();
  /// Waits at most `ms` for input or a signal; false when Ctrl-C was typed, or SIGINT, SIGTERM
  /// or SIGHUP came (the keys typed meanwhile are passed over).
  bool PauseUnlessInterrupted(int ms);
  void TakeBytes(const char* bytes, std::size_t size);
  int TakeKey();
  void DecideLoneEscape();
  /// Milliseconds until the pending ESC counts as a key of its own, or -1.
  int EscapeTimeout() const;

  /// The terminal's size for the renderer (80 x 25 when it cannot be asked).
  void ReadWindowSize();

  /// How the alarm reaches the person, from the environment; the children are collected.
  void StartAlarmChannels();
  /// A sequence for the terminal itself (a notification, the progress), never for a stream.
  void SendToTerminal(std::string_view sequence);
  /// Starts DUTYBELL_ON_ALARM beside the timer, for the task whose time came up.
  void RunAlarmCommand(std::string_view taskName);
  /// Collects the children that have ended (the sound helper, the user's commands).
  void ReapChildren();
  /// Inside tmux, asks it which terminal its client is, beside the start; TakeTmuxAnswer then
  /// chooses the notification's form from the answer, at the first time-up.
  void AskTmux();
  void TakeTmuxAnswer();

  std::string commandLine_;
  int outFd_ = 1;
  bool outIsTty_ = false;
  int outputError_ = 0;         // why the output could not be written, when it could not
  int streamFd_ = 1;            // where the start-up mode's text goes now
  unsigned closedAtStart_ = 0;  // standard descriptors that were closed, bit by descriptor
  bool inIsTty_ = false;        // the keys come from a terminal
  int keyFd_ = 0;               // where they come from: standard input, or the terminal
  bool keysTaken_ = false;
  bool gridTaken_ = false;  // a run's grid, on the terminal whatever the keys come from
  TerminalScreen screen_;
  KeyDecoder decoder_;
  int64_t escapeSince_ = 0;
  bool inputEnded_ = false;
  bool keysQuiet_ = false;  // the last wait ended with no key to read
  WallTimer wallTimer_;
  std::function<void()> onInterrupt_;
  int64_t loadingShownAt_ = -1;  // monotonic ms; -1 before the first read of a file
  Speaker speaker_;
  Attention attention_;
  bool utf8_ = false;
  int tmuxAnswerFd_ = -1;   // where tmux's answer comes, while it is awaited
  int shownProgress_ = -1;  // the state and percent last sent, as state * 1000 + percent
  std::string progressClear_;
};

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_POSIX_POSIX_PLATFORM_H_

// The Windows console: the text console through the console buffer API (WindowsConsole); console
// input records as keys; the precise system clock and a waitable timer on it; the wave-out
// speaker; files through the wide API; the command line as wide text.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "devices/key_decoder.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/port_files.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/text_screen.h"
#include "platform/user_files.h"
#include "platform/windows/windows_alarm.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_speaker.h"
#include "platform/windows/windows_text.h"
#include "text/cp437.h"

namespace dutybell {
namespace {

constexpr DWORD kPipePollMs = 20;     // a pipe cannot be waited on: it is looked at this often
constexpr int kBrokenPipeExit = 141;  // 128 + SIGPIPE, as POSIX shells and MSYS count it
constexpr int kBlinkMs = 500;         // each half of a blink
// How often what the loader writes is shown while a file loads: a person notices a wait from
// about this long.
constexpr ULONGLONG kLoadingShownEveryMs = 250;
constexpr int64_t kTicksPerSecond = 10'000'000;  // the system clock counts 100 ns ticks
// CreateWaitableTimerExW's flag for a timer that keeps to the tick's fraction (Windows 10 1803
// and later; older systems refuse it).
constexpr DWORD kHighResolutionTimer = 0x00000002;
// In test builds only, DUTYBELL_TEST_CRASH=access makes a run raise an access violation at its
// fifth idle wait on the grid, a few seconds into the timer, so that the tests can see the run
// and then the console given back after a crash.
constexpr bool kTestBuild = DUTYBELL_TEST_BUILD;

// What the console handler tells the main thread, which alone touches the console.
HANDLE gWake = nullptr;             // set when there is news
std::atomic<int> gInterrupts{0};    // Ctrl-C typed where it is no key
std::atomic<int> gEndCode{0};       // the console is closing or Ctrl-Break: end with this code
std::atomic<bool> gHoldEnd{false};  // while the run counts, the ending waits for the program

// Ctrl-C reaches this handler only where the keys do not come from the console (its processed
// input is off otherwise, and Ctrl-C is a key); Ctrl-Break and closing the window end the
// program, as SIGINT and SIGHUP do on POSIX. The main thread keeps the run and gives the console
// back: on a close it has the console host's limit for that (5 seconds), then it is ended.
// Logging off and shutting down reach an interactive program only as that close (the logoff and
// shutdown events go to services alone), and only while the console's window still stands.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      ++gInterrupts;
      SetEvent(gWake);
      return TRUE;
    case CTRL_BREAK_EVENT:
      gEndCode = 128 + 2;
      SetEvent(gWake);
      return TRUE;
    default:
      gEndCode = 128 + 1;
      SetEvent(gWake);
      // Returning would end the process here; the main thread ends it once the console is back.
      Sleep(INFINITE);
      return TRUE;
  }
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

/// The console as found, given back on the way out however the program ends: set by the
/// platform once it exists.
std::atomic<void (*)()> gGiveConsoleBack{nullptr};

void GiveConsoleBackInHaste() {
  void (*const giveBack)() = gGiveConsoleBack.exchange(nullptr);
  if (giveBack != nullptr) giveBack();
}

/// A fault nothing caught: the console given back, a line on the error stream, and the process
/// ended with the exception's code.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  GiveConsoleBackInHaste();
  char line[96];
  const int length = std::snprintf(line, sizeof line, "dutybell: ended by exception 0x%08lX\r\n",
                                   exception->ExceptionRecord->ExceptionCode);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
  return EXCEPTION_EXECUTE_HANDLER;
}

/// abort(), std::terminate and a failed check of the C runtime: the console given back first.
void OnAbort(int) { GiveConsoleBackInHaste(); }

void OnInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
  GiveConsoleBackInHaste();
  std::abort();
}

/// The system clock: the precise one where Windows has it (8 and later), otherwise the one that
/// moves with the timer tick, which Windows 7 has.
void SystemNow(FILETIME* now) {
  using Reader = void(WINAPI*)(FILETIME*);
  static const Reader precise = [] {
    const FARPROC found =
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime");
    return reinterpret_cast<Reader>(reinterpret_cast<void*>(found));
  }();
  if (precise != nullptr) {
    precise(now);
  } else {
    GetSystemTimeAsFileTime(now);
  }
}

/// The local time of day now.
SYSTEMTIME LocalNow() {
  FILETIME utc, local;
  SystemNow(&utc);
  FileTimeToLocalFileTime(&utc, &local);
  SYSTEMTIME now;
  FileTimeToSystemTime(&local, &now);
  return now;
}

int64_t MonotonicMs() { return static_cast<int64_t>(GetTickCount64()); }

/// The system clock in its own 100 ns ticks, as a waitable timer's absolute due time counts.
int64_t SystemTicks() {
  FILETIME now;
  SystemNow(&now);
  return static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) |
                              now.dwLowDateTime);
}

/// The next half or whole second of the wall clock after `ticks`, where the blink changes.
int64_t NextHalfSecond(int64_t ticks) {
  const int64_t half = kTicksPerSecond / 2;
  return ticks - ticks % half + half;
}

/// A timer that signals at a moment of the wall clock, so that a wait among other handles ends
/// on the second itself: high-resolution where the system has such timers, otherwise the
/// ordinary one at the timer tick. An absolute due time follows a change of the system clock.
class DeadlineTimer {
 public:
  DeadlineTimer() {
    handle_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    highResolution_ = handle_ != nullptr;
    if (handle_ == nullptr) handle_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  }
  ~DeadlineTimer() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  HANDLE Handle() const { return handle_; }
  /// Sets the timer for the moment `due` of the system clock, now `now`: at that moment itself,
  /// or, when the last wake for it came a hair early, after the rest of the time, so that the
  /// wait never comes round at once again.
  bool Arm(int64_t due, int64_t now) {
    if (handle_ == nullptr) return false;
    LARGE_INTEGER at;
    at.QuadPart = due == armedFor_ ? -(due - now) : due;  // negative: relative
    armedFor_ = due;
    if (SetWaitableTimer(handle_, &at, 0, nullptr, nullptr, FALSE)) return true;
    if (!highResolution_) return false;
    // A high-resolution timer that refuses the due time: the ordinary one takes it.
    CloseHandle(handle_);
    highResolution_ = false;
    handle_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    return handle_ != nullptr && SetWaitableTimer(handle_, &at, 0, nullptr, nullptr, FALSE);
  }

 private:
  HANDLE handle_ = nullptr;
  bool highResolution_ = false;
  int64_t armedFor_ = 0;
};

/// The parameters after the program's name, from the wide command line, split as Windows splits
/// it into arguments, so that the program sees what a POSIX shell would have given it.
std::string WideCommandLine() {
  int argc = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (wide == nullptr) return "";
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(Utf8Text(wide[i]));
  LocalFree(wide);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return JoinArguments(argc, argv.data());
}

HANDLE OpenConsoleOutput() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

class WindowsPlatform : public ConsolePlatform {
 public:
  WindowsPlatform()
      : ConsolePlatform(&console_),
        consoleHandle_(OpenConsoleOutput()),
        console_(consoleHandle_, TerminalScreen::NoColorWanted()),
        speaker_(SoundModeFromEnvironment(), [] { MessageBeep(MB_OK); }) {
    commandLine_ = WideCommandLine();
    // Without a console, what the console would show goes to standard output.
    if (!console_.HasConsole()) console_.SetStream(GetStdHandle(STD_OUTPUT_HANDLE));
    gWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    if (IsConsole(input_)) {
      inputIsConsole_ = true;  // its modes are taken only by a job that reads keys
    } else {
      inputIsPipe_ = GetFileType(input_) == FILE_TYPE_PIPE;
      if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) inputEnded_ = true;
    }
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    // However the program ends, the console is given back as it was found: on a fault nothing
    // caught, on abort() and on the C runtime's failed checks too.
    gPlatform = this;
    gGiveConsoleBack = [] { gPlatform->RestoreConsoleInHaste(); };
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::signal(SIGABRT, OnAbort);
    _set_invalid_parameter_handler(OnInvalidParameter);
    const char* crash = std::getenv("DUTYBELL_TEST_CRASH");
    crashAtIdle_ = kTestBuild && crash != nullptr && std::string_view(crash) == "access" ? 5 : 0;
  }

  ~WindowsPlatform() override {
    Flush();
    speaker_.Close();
    RestoreConsole();
    gGiveConsoleBack = nullptr;
  }
  WindowsPlatform(const WindowsPlatform&) = delete;
  WindowsPlatform& operator=(const WindowsPlatform&) = delete;

  void SetStream(Stream stream) override {
    Flush();
    const bool toOutput =
        stream == Stream::kOutput || (stream == Stream::kConsole && !console_.HasConsole());
    console_.SetStream(toOutput                    ? GetStdHandle(STD_OUTPUT_HANDLE)
                       : stream == Stream::kErrors ? GetStdHandle(STD_ERROR_HANDLE)
                                                   : consoleHandle_);
  }
  std::string TakeTerminal(TerminalUse use) override {
    // The grid needs a console to be shown in.
    if (use == TerminalUse::kGrid && !console_.HasConsole()) {
      return "Dutybell needs a console to show its timer in.";
    }
    TakeKeys();
    return "";
  }

  bool KeysAreTyped() const override { return inputIsConsole_; }
  bool KeyWaiting() override {
    TakeKeys();
    // Where the wait has just found no input, nothing more is asked of the console.
    if (!decoder_.Pending() && !inputSeenEmpty_) PumpInput(0);
    inputSeenEmpty_ = false;
    return decoder_.Pending();
  }
  int ReadKey() override {
    TakeKeys();
    Flush();
    for (;;) {
      if (decoder_.Pending()) return TakeKey();
      if (inputEnded_ && gInterrupts == 0) return kEndOfInput;
      // On the grid, a wake each second to look at the window, and each half while cells blink.
      const int64_t now = SystemTicks();
      const int64_t nextSecond = now - now % kTicksPerSecond + kTicksPerSecond;
      PumpInput(INFINITE, console_.Blinking() ? NextHalfSecond(now) : OnGrid() ? nextSecond : 0);
      if (resized_ || BlinkDue() || WindowCheckDue()) Flush();
    }
  }
  void SetInterruptHandler(std::function<void()> handler) override {
    onInterrupt_ = std::move(handler);
  }

  uint8_t CurrentSecond() override {
    const int second = LocalNow().wSecond;
    return static_cast<uint8_t>(second > 59 ? 59 : second);
  }
  uint8_t DayOfWeek() override { return static_cast<uint8_t>(LocalNow().wDayOfWeek); }
  void SendFrame() override {
    TakeKeys();
    Flush();
  }
  bool IdleUntilKeyOrNextSecond(bool alsoAtHalfSecond) override {
    TakeKeys();
    if (crashAtIdle_ > 0 && OnGrid() && --crashAtIdle_ == 0) RaiseTestCrash();
    Flush();
    if (decoder_.Pending()) return false;
    // On the next whole second of the clock the seconds value is read from, as an absolute
    // time, and at the half before it unless that has passed.
    int64_t now = SystemTicks();
    const int64_t second = now - now % kTicksPerSecond;
    const bool toHalf = alsoAtHalfSecond && now < second + kTicksPerSecond / 2;
    const int64_t until = second + (toHalf ? kTicksPerSecond / 2 : kTicksPerSecond);
    for (;;) {
      // The blink's second half falls within the second: a wake for it only while a cell blinks.
      const int64_t due = console_.Blinking() ? std::min(until, NextHalfSecond(now)) : until;
      PumpInput(INFINITE, due);
      if (decoder_.Pending() || gEndCode != 0) return false;
      const int64_t before = now;
      now = SystemTicks();
      if (now >= until) {
        inputSeenEmpty_ = true;  // the wait ended on its time with no input waiting
        return toHalf;
      }
      if (now < before) return false;  // the clock was set back: the second is another
      if (resized_ || BlinkDue() || WindowCheckDue()) Flush();
    }
  }

  void PlayTones(std::span<const ToneStep> tones) override { speaker_.Play(tones); }
  void AnnounceTimeUp(std::string_view taskName) override {
    FlashConsoleWindow();
    StartAlarmCommand(taskName);
  }
  void ShowProgress(Progress state, uint8_t percent) override {
    const std::string sequence = ConsoleProgressSequence(state, percent);
    if (sequence.empty()) return;
    Flush();
    if (console_.SendSequence(sequence)) progressShown_ = state != Progress::kCleared;
  }

  FileCheck CheckFile(std::string_view name, FileUse use) override {
    return CheckPortFile(name, use);
  }
  std::unique_ptr<ByteSource> OpenForReading(std::string_view name, std::string* error) override {
    std::unique_ptr<ByteSource> file = OpenPortFileForReading(name, error);
    if (!file) return file;
    return std::make_unique<WatchedSource>(std::move(file), this);
  }
  std::unique_ptr<AppendFile> OpenForAppend(std::string_view name, FileCheck* check) override {
    return OpenPortFileForAppend(name, check);
  }
  LockResult LockForAppend(AppendFile* file, const std::function<void()>& waiting,
                           std::string* error) override {
    return WaitForAppendLock(
        *file,
        [&] {
          if (waiting) waiting();
          Flush();
        },
        [this](int ms) {
          PumpInput(static_cast<DWORD>(ms));
          bool interrupted = gEndCode != 0;
          while (decoder_.Pending()) interrupted |= TakeKey() == kKeyCtrlC;
          return !interrupted;
        },
        error);
  }

  LocalTime LocalDateTime() override {
    const SYSTEMTIME now = LocalNow();
    return {now.wYear, now.wMonth,  now.wDay,
            now.wHour, now.wMinute, now.wSecond > 59 ? 59 : now.wSecond};
  }
  void HoldEndRequests(bool hold) override { gHoldEnd = hold; }
  bool EndRequested() override { return gEndCode != 0; }

  std::string_view CommandLine() const override { return commandLine_; }
  std::string ExecutablePath() override {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (n == 0) return "";
      if (n < path.size()) return Utf8Text(std::wstring_view(path.data(), n));
      path.resize(path.size() * 2);  // cut: a longer path than MAX_PATH
    }
  }
  std::string OutputFailure() override {
    Flush();
    return outputError_ == 0 ? "" : SystemErrorText(outputError_);
  }
  [[noreturn]] void EndProgram(int code) override {
    Flush();
    speaker_.Close();
    RestoreConsole();
    // Ended as the console's closing or Ctrl-Break would have ended it, once the run was kept.
    std::exit(gEndCode != 0 ? gEndCode.load() : code);
  }

 protected:
  void Flush() override {
    if (WindowCheckDue()) {
      // A window made smaller over a buffer that stays as it was sends no record: it is looked
      // at once a second.
      windowCheckedAt_ = SystemTicks() / kTicksPerSecond;
      console_.CheckWindow();
    }
    if (OnGrid()) {
      if (resized_) console_.Resized();
      lastPhase_ = BlinkShown();
      console_.SetBlinkPhase(lastPhase_);
    }
    resized_ = false;
    ShowGrid();
    DWORD error = 0;
    if (!console_.WriteOut(&error)) {
      // The reader of a pipe has gone (`more` or `findstr` has what it wanted): the job ends at
      // once and quietly, with the status a shell gives a program a broken pipe ended.
      if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
          error == ERROR_PIPE_NOT_CONNECTED) {
        RestoreConsole();
        std::_Exit(kBrokenPipeExit);
      }
      if (outputError_ == 0) outputError_ = error;
    }
  }

 private:
  /// A task file read while the keyboard is watched, so that Ctrl-C ends a long load.
  class WatchedSource : public ByteSource {
   public:
    WatchedSource(std::unique_ptr<ByteSource> file, WindowsPlatform* platform)
        : file_(std::move(file)), platform_(platform) {}
    long Read(char* buffer, long size) override {
      platform_->TakeKeysWatchingForCtrlC();
      platform_->ShowLoadingWhenDue();
      return file_->Read(buffer, size);
    }
    std::string ErrorText() const override { return file_->ErrorText(); }
    bool SeekTo(uint64_t offset) override { return file_->SeekTo(offset); }

   private:
    std::unique_ptr<ByteSource> file_;
    WindowsPlatform* platform_;
  };

  void RestoreConsole() {
    if (progressShown_) console_.SendSequence(ProgressClearSequence());
    progressShown_ = false;
    console_.Restore();
    if (inModeSaved_) SetConsoleMode(input_, savedInMode_);
  }

  /// The console given back where the program cannot go on (a fault, abort()): the calls alone,
  /// from what was saved, with nothing written out or freed.
  void RestoreConsoleInHaste() {
    console_.RestoreInHaste();
    if (inModeSaved_) SetConsoleMode(input_, savedInMode_);
  }

  /// The console's input modes for a job that reads keys, once: keys one at a time, no echo,
  /// Ctrl-C as a key, no selection with the mouse, resizes reported.
  void TakeKeys() {
    if (!inputIsConsole_ || inModeSaved_) return;
    if (!GetConsoleMode(input_, &savedInMode_)) return;
    inModeSaved_ = true;
    SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  }

  /// The test builds' crash: an access violation, as a fault in the program would raise it.
  [[noreturn]] static void RaiseTestCrash() {
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    std::abort();
  }

  /// The first half of each second shows blinking cells, the second half hides them.
  static bool BlinkShown() { return LocalNow().wMilliseconds < kBlinkMs; }
  bool BlinkDue() const { return OnGrid() && console_.Blinking() && BlinkShown() != lastPhase_; }
  bool WindowCheckDue() const {
    return OnGrid() && SystemTicks() / kTicksPerSecond != windowCheckedAt_;
  }

  /// On the grid, what the loader has written (its progress) is shown when a quarter second has
  /// passed since the file's first read or the last time it was shown.
  void ShowLoadingWhenDue() {
    if (!OnGrid()) return;
    const ULONGLONG now = GetTickCount64();
    if (loadingShownAt_ == 0) loadingShownAt_ = now;
    if (now - loadingShownAt_ < kLoadingShownEveryMs) return;
    loadingShownAt_ = now;
    Flush();
  }

  void TakeKeysWatchingForCtrlC() {
    PumpInput(0);
    bool interrupted = false;
    while (decoder_.Pending()) interrupted |= TakeKey() == kKeyCtrlC;
    if (interrupted && onInterrupt_) onInterrupt_();
  }

  int TakeKey() { return static_cast<int>(decoder_.Next()); }

  /// Takes what the console handler said: Ctrl-C as the key, an ending from the main thread.
  void TakeConsoleEvents() {
    // While the run counts, the main loop ends it and keeps what was counted first.
    if (gEndCode != 0 && !gHoldEnd) EndProgram(gEndCode);
    while (gInterrupts > 0) {
      --gInterrupts;
      decoder_.Push(kKeyCtrlC);  // Ctrl-C from the handler acts as the key would
    }
  }

  /// Waits for input or the console handler's news, at most `timeoutMs` and, with `due`, until
  /// that moment of the system clock; then takes what came.
  void PumpInput(DWORD timeoutMs, int64_t due = 0) {
    const int closeIn = speaker_.MsUntilQuietClose(MonotonicMs());
    if (closeIn >= 0 && static_cast<DWORD>(closeIn) < timeoutMs) timeoutMs = closeIn;
    TakeConsoleEvents();
    if (decoder_.Pending()) timeoutMs = 0;
    // The console's input first: the wait names the first handle that is signalled.
    const bool fromConsole = inputIsConsole_ && !inputEnded_;
    HANDLE handles[3] = {};
    DWORD count = 0;
    if (fromConsole) handles[count++] = input_;
    handles[count++] = gWake;
    if (timeoutMs > 0 && due > 0) {
      const int64_t now = SystemTicks();
      if (now >= due) {
        timeoutMs = 0;
      } else if (timer_.Arm(due, now)) {
        handles[count++] = timer_.Handle();
        // Only a clock set back keeps the timer from its time: a second longer at most.
        const int64_t restMs = (due - now) / 10'000 + 1000;
        if (static_cast<DWORD>(restMs) < timeoutMs) timeoutMs = static_cast<DWORD>(restMs);
      } else {
        const DWORD restMs = static_cast<DWORD>((due - now + 9'999) / 10'000);
        if (restMs < timeoutMs) timeoutMs = restMs;
      }
    }
    if (fromConsole) {
      if (WaitForMultipleObjects(count, handles, FALSE, timeoutMs) == WAIT_OBJECT_0) TakeRecords();
    } else if (inputIsPipe_ && !inputEnded_) {
      DWORD waited = 0;
      for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) {
          inputEnded_ = true;  // the writer is done
          decoder_.EndPiped();
          break;
        }
        if (available > 0) {
          TakeBytes(available);
          break;
        }
        if (waited >= timeoutMs) break;
        if (WaitForMultipleObjects(count, handles, FALSE, kPipePollMs) != WAIT_TIMEOUT) break;
        waited += kPipePollMs;
      }
    } else if (!inputEnded_) {
      TakeBytes(4096);  // a file: read at once, to its end
    } else if (timeoutMs > 0) {
      WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
    }
    TakeConsoleEvents();
    speaker_.CloseWhenQuiet(MonotonicMs());
  }

  /// Bytes from a pipe or a file, decoded as on every port: CR LF, CR or LF as one line end,
  /// UTF-8 where it is valid, code page 437 otherwise. No more is read than the keys waiting
  /// leave room for.
  void TakeBytes(DWORD most) {
    char buffer[KeyDecoder::kQueue];
    const DWORD room = static_cast<DWORD>(decoder_.Room());
    if (room == 0) return;
    DWORD got = 0;
    if (!ReadFile(input_, buffer, std::min<DWORD>({most, room, sizeof buffer}), &got, nullptr) ||
        got == 0) {
      inputEnded_ = true;
      decoder_.EndPiped();
      return;
    }
    decoder_.FeedPiped(buffer, got);
  }

  /// Console input records as the keys a terminal would give: a character as itself (the two
  /// halves of a surrogate pair as one), keys without a character (arrows, function keys) as 0.
  void TakeRecords() {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, records, 64, &count)) return;
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized_ = true;
        continue;
      }
      // The window may have been resized without its buffer: its focus or its menu came back.
      if (record.EventType == FOCUS_EVENT || record.EventType == MENU_EVENT) {
        if (console_.CheckWindow()) resized_ = true;
        continue;
      }
      if (record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      const wchar_t ch = key.uChar.UnicodeChar;
      // A character typed as its number on the keypad with Alt held comes on the release of Alt,
      // the one key release taken; an input method's characters come as presses of their own.
      if (!key.bKeyDown && !(key.wVirtualKeyCode == VK_MENU && ch != 0)) continue;
      int code = -1;
      if (ch == 0) {
        switch (key.wVirtualKeyCode) {
          case VK_SHIFT:
          case VK_CONTROL:
          case VK_MENU:
          case VK_CAPITAL:
          case VK_NUMLOCK:
          case VK_SCROLL:
          case VK_LWIN:
          case VK_RWIN:
            break;  // a modifier alone is no key
          case VK_ESCAPE:
            code = kKeyEscape;  // some consoles give Esc no character
            break;
          default:
            code = 0;
        }
      } else if (ch >= 0xD800 && ch <= 0xDBFF) {
        highSurrogate_ = ch;  // the first half of a character beyond the first 65536
        continue;
      } else if (ch >= 0xDC00 && ch <= 0xDFFF) {
        if (highSurrogate_ == 0) continue;
        code = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (ch - 0xDC00);
      } else {
        code = ch;
      }
      highSurrogate_ = 0;
      if (code < 0) continue;
      for (WORD n = 0; n < (key.wRepeatCount > 0 ? key.wRepeatCount : 1); ++n) {
        decoder_.Push(static_cast<char32_t>(code));
      }
    }
  }

  HANDLE consoleHandle_;
  WindowsConsole console_;
  WindowsSpeaker speaker_;
  std::string commandLine_;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  DWORD savedInMode_ = 0;
  bool inModeSaved_ = false;
  bool inputIsConsole_ = false;
  bool inputIsPipe_ = false;
  bool inputEnded_ = false;
  bool resized_ = false;
  bool inputSeenEmpty_ = false;  // the wait just ended on its time with no input waiting
  int crashAtIdle_ = 0;          // the test builds' crash comes at this idle wait
  int64_t windowCheckedAt_ = 0;  // the second the window was last looked at
  DeadlineTimer timer_;
  bool lastPhase_ = true;
  ULONGLONG loadingShownAt_ = 0;  // 0 before the first read of a file
  bool progressShown_ = false;
  DWORD outputError_ = 0;
  KeyDecoder decoder_;  // the keys, as every port decodes them
  wchar_t highSurrogate_ = 0;
  std::function<void()> onInterrupt_;

  static WindowsPlatform* gPlatform;
};

WindowsPlatform* WindowsPlatform::gPlatform = nullptr;

}  // namespace

std::unique_ptr<Platform> MakePlatform(int, char**) { return std::make_unique<WindowsPlatform>(); }

}  // namespace dutybell

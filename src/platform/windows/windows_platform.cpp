// The Windows console: the text console through the console buffer API (WindowsConsole); console
// input records as keys; the precise system clock; the wave-out speaker; files through the wide
// API; the command line as wide text.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "platform/cp437.h"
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

namespace dutybell {
namespace {

constexpr DWORD kPipePollMs = 20;  // a pipe cannot be waited on: it is looked at this often
constexpr int kBlinkMs = 500;      // each half of a blink
// How often what the loader writes is shown while a file loads: a person notices a wait from
// about this long.
constexpr ULONGLONG kLoadingShownEveryMs = 250;

// What the console handler tells the main thread, which alone touches the console.
HANDLE gWake = nullptr;             // set when there is news
std::atomic<int> gInterrupts{0};    // Ctrl-C typed where it is no key
std::atomic<int> gEndCode{0};       // the console is closing or Ctrl-Break: end with this code
std::atomic<bool> gHoldEnd{false};  // while the run counts, the ending waits for the program

// Ctrl-C reaches this handler only where the keys do not come from the console (its processed
// input is off otherwise, and Ctrl-C is a key); Ctrl-Break, closing the window and logging off
// end the program, as SIGINT and SIGHUP do on POSIX. The main thread gives the console back.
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
      GetConsoleMode(input_, &savedInMode_);
      inModeSaved_ = true;
      // Keys one at a time, no echo, Ctrl-C as a key; resizes reported.
      SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
      inputIsConsole_ = true;
    } else {
      inputIsPipe_ = GetFileType(input_) == FILE_TYPE_PIPE;
      if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) inputEnded_ = true;
    }
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  }

  ~WindowsPlatform() override {
    Flush();
    speaker_.Close();
    RestoreConsole();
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
    // The console's input modes are set at start; the grid needs a console to be shown in.
    if (use == TerminalUse::kGrid && !console_.HasConsole()) {
      return "Dutybell needs a console to show its timer in.";
    }
    return "";
  }

  bool KeysAreTyped() const override { return inputIsConsole_; }
  bool KeyWaiting() override {
    if (keys_.empty()) PumpInput(0);
    return !keys_.empty();
  }
  int ReadKey() override {
    Flush();
    for (;;) {
      if (!keys_.empty()) return TakeKey();
      if (inputEnded_ && gInterrupts == 0) return kEndOfInput;
      PumpInput(console_.Blinking() ? MsToNextBlink() : INFINITE);
      if (resized_ || BlinkDue()) Flush();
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
  bool IdleUntilKeyOrNextSecond(bool alsoAtHalfSecond) override {
    Flush();
    if (!keys_.empty()) return false;
    // Just after the next whole second by the same clock the seconds value is read from; and at
    // the half, unless it has passed already.
    const int64_t intoSecond = LocalNow().wMilliseconds;
    const int64_t start = MonotonicMs();
    const int64_t deadline = start + (1000 - intoSecond) + 1;
    const bool half = alsoAtHalfSecond && intoSecond < 500;
    const int64_t halfAt = start + (500 - intoSecond);
    for (;;) {
      const int64_t nowMs = MonotonicMs();
      if (half && nowMs >= halfAt) return true;
      const int64_t left = (half ? halfAt : deadline) - nowMs;
      if (left <= 0) return false;
      DWORD timeout = static_cast<DWORD>(left);
      // The blink's second half falls within the second: a wake for it only while a cell blinks.
      if (console_.Blinking() && MsToNextBlink() < timeout) timeout = MsToNextBlink();
      PumpInput(timeout);
      if (!keys_.empty() || gEndCode != 0) return false;
      if (resized_ || BlinkDue()) Flush();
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
          while (!keys_.empty()) interrupted |= TakeKey() == kKeyCtrlC;
          return !interrupted;
        },
        error);
  }

  std::string EnvironmentValue(std::string_view name) override {
    return PortEnvironmentValue(name);
  }
  std::string UserFolderPath(UserFolder folder) override { return PortUserFolderPath(folder); }
  bool AppendRecords(std::string_view name, std::string_view header, std::string_view records,
                     std::string* error) override {
    return AppendRecordsToPortFile(name, header, records, error);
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
    if (OnGrid()) {
      if (resized_) console_.Resized();
      lastPhase_ = BlinkShown();
      console_.SetBlinkPhase(lastPhase_);
    }
    resized_ = false;
    ShowGrid();
    DWORD error = 0;
    if (!console_.WriteOut(&error) && outputError_ == 0) outputError_ = error;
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

  /// The first half of each second shows blinking cells, the second half hides them.
  static bool BlinkShown() { return LocalNow().wMilliseconds < kBlinkMs; }
  static DWORD MsToNextBlink() {
    return static_cast<DWORD>(kBlinkMs - LocalNow().wMilliseconds % kBlinkMs) + 1;
  }
  bool BlinkDue() const { return OnGrid() && console_.Blinking() && BlinkShown() != lastPhase_; }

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
    while (!keys_.empty()) interrupted |= TakeKey() == kKeyCtrlC;
    if (interrupted && onInterrupt_) onInterrupt_();
  }

  int TakeKey() {
    const int key = static_cast<int>(keys_.front());
    keys_.pop_front();
    return key;
  }

  /// Takes what the console handler said: Ctrl-C as the key, an ending from the main thread.
  void TakeConsoleEvents() {
    // While the run counts, the main loop ends it and keeps what was counted first.
    if (gEndCode != 0 && !gHoldEnd) EndProgram(gEndCode);
    while (gInterrupts > 0) {
      --gInterrupts;
      keys_.push_back(kKeyCtrlC);  // Ctrl-C from the handler acts as the key would
    }
  }

  /// Waits at most `timeoutMs` for input or the console handler's news, then takes what came.
  void PumpInput(DWORD timeoutMs) {
    const int closeIn = speaker_.MsUntilQuietClose(MonotonicMs());
    if (closeIn >= 0 && static_cast<DWORD>(closeIn) < timeoutMs) timeoutMs = closeIn;
    TakeConsoleEvents();
    if (!keys_.empty()) timeoutMs = 0;
    if (inputIsConsole_ && !inputEnded_) {
      HANDLE both[2] = {input_, gWake};
      if (WaitForMultipleObjects(2, both, FALSE, timeoutMs) == WAIT_OBJECT_0) TakeRecords();
    } else if (inputIsPipe_ && !inputEnded_) {
      DWORD waited = 0;
      for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) {
          inputEnded_ = true;  // the writer is done
          break;
        }
        if (available > 0) {
          TakeBytes(available);
          break;
        }
        if (waited >= timeoutMs) break;
        if (WaitForSingleObject(gWake, kPipePollMs) == WAIT_OBJECT_0) break;
        waited += kPipePollMs;
      }
    } else if (!inputEnded_) {
      TakeBytes(4096);  // a file: read at once, to its end
    } else if (timeoutMs > 0) {
      WaitForSingleObject(gWake, timeoutMs);
    }
    TakeConsoleEvents();
    speaker_.CloseWhenQuiet(MonotonicMs());
  }

  /// Bytes from a pipe or a file: every byte is one key, as typed.
  void TakeBytes(DWORD most) {
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(input_, buffer, most < sizeof buffer ? most : sizeof buffer, &got, nullptr) ||
        got == 0) {
      inputEnded_ = true;
      return;
    }
    for (DWORD i = 0; i < got; ++i)
      keys_.push_back(Cp437ToUnicode(static_cast<uint8_t>(buffer[i])));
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
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      const wchar_t ch = key.uChar.UnicodeChar;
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
        keys_.push_back(static_cast<char32_t>(code));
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
  bool lastPhase_ = true;
  ULONGLONG loadingShownAt_ = 0;  // 0 before the first read of a file
  bool progressShown_ = false;
  DWORD outputError_ = 0;
  std::deque<char32_t> keys_;
  wchar_t highSurrogate_ = 0;
  std::function<void()> onInterrupt_;
};

}  // namespace

std::unique_ptr<Platform> MakePlatform(int, char**) { return std::make_unique<WindowsPlatform>(); }

}  // namespace dutybell

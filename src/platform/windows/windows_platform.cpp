// The Windows console: output with virtual-terminal processing and the UTF-8 code page, so the
// terminal layer's sequences serve unchanged; console input records as keys; the precise
// system clock; the wave-out speaker; files through the wide API.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/port_files.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/user_files.h"
#include "platform/windows/windows_alarm.h"
#include "platform/windows/windows_speaker.h"
#include "platform/windows/windows_text.h"

namespace dutybell {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;
constexpr DWORD kPipePollMs = 20;  // a pipe cannot be waited on: it is looked at this often

// What the console handler needs to give the console back; set by the one platform instance.
HANDLE gConsoleOut = INVALID_HANDLE_VALUE;
HANDLE gConsoleIn = INVALID_HANDLE_VALUE;
DWORD gSavedOutMode = 0;
DWORD gSavedInMode = 0;
UINT gSavedOutputCp = 0;
bool gOutModeSaved = false;
bool gInModeSaved = false;
std::atomic<bool> gOnGrid{false};
std::atomic<bool> gTouched{false};
std::atomic<bool> gProgressShown{false};
std::atomic<int> gInterrupts{0};
std::atomic<bool> gHoldEnd{false};  // closing the window waits for the program
std::atomic<DWORD> gEndExit{0};     // the exit code the request ends with, once it came
HANDLE gEndEvent = nullptr;         // set when it came, to wake the waits

void WriteConsoleText(const char* text) {
  if (gConsoleOut == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  WriteFile(gConsoleOut, text, static_cast<DWORD>(std::strlen(text)), &put, nullptr);
}

void RestoreConsole() {
  if (gProgressShown) WriteConsoleText(ProgressClearSequence());
  if (gTouched) WriteConsoleText(TerminalScreen::kResetLook);
  if (gOnGrid) WriteConsoleText(TerminalScreen::kLeaveGrid);
  if (gOutModeSaved) SetConsoleMode(gConsoleOut, gSavedOutMode);
  if (gInModeSaved) SetConsoleMode(gConsoleIn, gSavedInMode);
  if (gSavedOutputCp != 0) SetConsoleOutputCP(gSavedOutputCp);
}

// Ctrl-C reaches this handler only where the keys do not come from the console (its processed
// input is off otherwise, and Ctrl-C is a key); Ctrl-Break, closing the window and logging off
// give the console back and end the program, as SIGINT and SIGHUP do on POSIX.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      ++gInterrupts;
      return TRUE;
    case CTRL_BREAK_EVENT:
      RestoreConsole();
      ExitProcess(128 + 2);
    default:
      if (gHoldEnd && gEndExit.exchange(128 + 1) == 0) {
        // While the run counts, the main thread keeps what it counted and ends the program;
        // this thread waits for that, within the time the system gives it.
        SetEvent(gEndEvent);
        Sleep(INFINITE);
      }
      RestoreConsole();
      ExitProcess(128 + 1);
  }
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

/// The local time of day now, from the precise system clock.
SYSTEMTIME LocalNow() {
  FILETIME utc, local;
  GetSystemTimePreciseAsFileTime(&utc);
  FileTimeToLocalFileTime(&utc, &local);
  SYSTEMTIME now;
  FileTimeToSystemTime(&local, &now);
  return now;
}

int64_t MonotonicMs() { return static_cast<int64_t>(GetTickCount64()); }

class WindowsPlatform : public Platform {
 public:
  WindowsPlatform(int argc, char** argv)
      : screen_(TerminalScreen::NoColorWanted(), true),
        speaker_(SoundModeFromEnvironment(), [this] {
          screen_.Output().append("\a");
          Flush();
        }) {
    for (int i = 1; i < argc; ++i) {
      if (i > 1) commandLine_.push_back(' ');
      commandLine_.append(argv[i]);
    }
    // The grid and the dialogue are on the console, whatever the standard streams are.
    console_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (IsConsole(console_)) {
      gConsoleOut = console_;
      GetConsoleMode(console_, &gSavedOutMode);
      gOutModeSaved = true;
      SetConsoleMode(console_, gSavedOutMode | ENABLE_PROCESSED_OUTPUT |
                                   ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                   DISABLE_NEWLINE_AUTO_RETURN);  // a line feed moves down only
      gSavedOutputCp = GetConsoleOutputCP();
      SetConsoleOutputCP(CP_UTF8);
      consoleIsTerminal_ = true;
    } else {
      if (console_ != INVALID_HANDLE_VALUE) CloseHandle(console_);
      console_ = GetStdHandle(STD_OUTPUT_HANDLE);
    }
    streamHandle_ = console_;
    screen_.SetConsoleIsTerminal(consoleIsTerminal_);
    screen_.SetStreamIsTerminal(consoleIsTerminal_);
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    if (IsConsole(input_)) {
      gConsoleIn = input_;
      GetConsoleMode(input_, &gSavedInMode);
      gInModeSaved = true;
      // Keys one at a time, no echo, Ctrl-C as a key; resizes reported.
      SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
      inputIsConsole_ = true;
    } else {
      inputIsPipe_ = GetFileType(input_) == FILE_TYPE_PIPE;
      if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) inputEnded_ = true;
    }
    gEndEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    ReadWindowSize();
  }

  ~WindowsPlatform() override {
    Flush();
    speaker_.Close();
    RestoreConsole();
  }

  void Write(std::string_view bytes) override {
    screen_.Write(bytes);
    if (screen_.Output().size() >= kFlushAt) Flush();
  }
  // A file name shows as the rest of the text does.
  void WriteGiven(std::string_view bytes) override { Write(bytes); }
  void ClearToEndOfRow() override { screen_.ClearToEndOfRow(); }
  void GotoCell(uint8_t column, uint8_t row) override { screen_.GotoCell(column, row); }
  void SetCursorVisible(bool visible) override {
    screen_.SetCursorVisible(visible);
    gTouched = screen_.Touched();
  }
  uint8_t Attribute() const override { return screen_.Attribute(); }
  void SetAttribute(uint8_t attribute) override { screen_.SetAttribute(attribute); }
  uint8_t TextMode() const override { return screen_.TextMode(); }
  void SetTextMode(uint8_t mode) override {
    if (mode == screen_.TextMode()) return;
    Flush();
    screen_.SetTextMode(mode);
    gOnGrid = screen_.OnAlternateScreen();
    gTouched = screen_.Touched();
    if (screen_.OnAlternateScreen()) ReadWindowSize();
  }
  uint8_t* VideoCells() override { return screen_.VideoCells(); }
  void SetWindowTitle(std::string_view title) override { screen_.SetWindowTitle(title); }
  void SetStream(Stream stream) override {
    Flush();
    streamHandle_ = stream == Stream::kOutput   ? GetStdHandle(STD_OUTPUT_HANDLE)
                    : stream == Stream::kErrors ? GetStdHandle(STD_ERROR_HANDLE)
                                                : console_;
    // A standard stream that is the console is written as the console, in its modes.
    if (IsConsole(streamHandle_)) streamHandle_ = console_;
    screen_.SetStreamIsTerminal(IsConsole(streamHandle_));
  }

  bool KeyWaiting() override {
    if (keys_.empty()) PumpInput(0);
    return !keys_.empty();
  }
  int ReadKey() override {
    Flush();
    for (;;) {
      if (!keys_.empty()) return TakeKey();
      if (inputEnded_ && gInterrupts == 0) return kEndOfInput;
      PumpInput(INFINITE);
      if (resized_) Flush();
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
  void IdleUntilKeyOrNextSecond() override {
    Flush();
    if (!keys_.empty()) return;
    // Just after the next whole second by the same clock the seconds value is read from.
    const int64_t deadline = MonotonicMs() + (1000 - LocalNow().wMilliseconds) + 1;
    for (;;) {
      const int64_t left = deadline - MonotonicMs();
      if (left <= 0) return;
      PumpInput(static_cast<DWORD>(left));
      if (!keys_.empty() || gEndExit != 0) return;
      if (resized_) Flush();
    }
  }

  void PlayTones(std::span<const ToneStep> tones) override { speaker_.Play(tones); }
  void AnnounceTimeUp(std::string_view taskName) override {
    FlashConsoleWindow();
    StartAlarmCommand(taskName);
  }
  void ShowProgress(Progress state, uint8_t percent) override {
    // A virtual-terminal sequence, so only where that mode took.
    DWORD mode = 0;
    if (!consoleIsTerminal_ || !GetConsoleMode(console_, &mode) ||
        !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      return;
    }
    const std::string sequence = ConsoleProgressSequence(state, percent);
    if (sequence.empty()) return;
    Flush();
    WriteConsoleText(sequence.c_str());
    gProgressShown = state != Progress::kCleared;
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
          bool interrupted = false;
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
  bool EndRequested() override { return gEndExit != 0; }

  // The console's modes are set at start, for every job, as before.
  std::string TakeTerminal(TerminalUse) override { return ""; }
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
    if (gEndExit != 0) ExitProcess(gEndExit);  // ended as the request would have ended it
    std::exit(code);
  }

 private:
  /// A task file read while the keyboard is watched, so that Ctrl-C ends a long load.
  class WatchedSource : public ByteSource {
   public:
    WatchedSource(std::unique_ptr<ByteSource> file, WindowsPlatform* platform)
        : file_(std::move(file)), platform_(platform) {}
    long Read(char* buffer, long size) override {
      platform_->TakeKeysWatchingForCtrlC();
      return file_->Read(buffer, size);
    }
    std::string ErrorText() const override { return file_->ErrorText(); }
    bool Rewind() override { return file_->Rewind(); }

   private:
    std::unique_ptr<ByteSource> file_;
    WindowsPlatform* platform_;
  };

  void TakeKeysWatchingForCtrlC() {
    PumpInput(0);
    bool interrupted = false;
    while (!keys_.empty()) interrupted |= TakeKey() == kKeyCtrlC;
    if (interrupted && onInterrupt_) onInterrupt_();
  }

  int TakeKey() {
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }

  void ReadWindowSize() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (consoleIsTerminal_ && GetConsoleScreenBufferInfo(console_, &info)) {
      screen_.SetWindowSize(info.srWindow.Right - info.srWindow.Left + 1,
                            info.srWindow.Bottom - info.srWindow.Top + 1);
    }
  }

  void Flush() {
    if (screen_.OnAlternateScreen() && resized_) {
      resized_ = false;
      ReadWindowSize();
      screen_.Invalidate();
    }
    screen_.RenderFrame();
    gTouched = screen_.Touched();
    std::string& out = screen_.Output();
    HANDLE handle = screen_.OnAlternateScreen() ? console_ : streamHandle_;
    const char* data = out.data();
    std::size_t left = out.size();
    while (left > 0) {
      DWORD put = 0;
      if (!WriteFile(handle, data, static_cast<DWORD>(left), &put, nullptr) || put == 0) {
        if (outputError_ == 0) outputError_ = put == 0 ? ERROR_WRITE_FAULT : GetLastError();
        break;
      }
      data += put;
      left -= put;
    }
    out.clear();
  }

  /// Waits at most `timeoutMs` for input, then takes what came.
  void PumpInput(DWORD timeoutMs) {
    const int closeIn = speaker_.MsUntilQuietClose(MonotonicMs());
    if (closeIn >= 0 && static_cast<DWORD>(closeIn) < timeoutMs) timeoutMs = closeIn;
    while (gInterrupts > 0) {
      --gInterrupts;
      keys_.push_back(kKeyCtrlC);  // Ctrl-C from the handler acts as the key would
    }
    if (inputEnded_) {
      if (timeoutMs > 0 && keys_.empty()) {
        WaitForSingleObject(gEndEvent, timeoutMs == INFINITE ? kPipePollMs : timeoutMs);
      }
    } else if (inputIsConsole_) {
      const HANDLE waitOn[2] = {input_, gEndEvent};
      if (WaitForMultipleObjects(gEndEvent != nullptr ? 2 : 1, waitOn, FALSE, timeoutMs) ==
          WAIT_OBJECT_0) {
        TakeRecords();
      }
    } else if (inputIsPipe_) {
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
        if (waited >= timeoutMs || gInterrupts > 0 || gEndExit != 0) break;
        Sleep(kPipePollMs);
        waited += kPipePollMs;
      }
    } else {
      TakeBytes(4096);  // a file: read at once, to its end
    }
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
    for (DWORD i = 0; i < got; ++i) keys_.push_back(static_cast<uint8_t>(buffer[i]));
  }

  /// Console input records as the keys a terminal would give: ASCII as itself, other letters as
  /// their code page 437 byte, keys without a character (arrows, function keys) as 0.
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
          default:
            code = 0;
        }
      } else if (ch < 0x80) {
        code = ch;
      } else {
        code = UnicodeToCp437(ch);
      }
      if (code < 0) continue;
      for (WORD n = 0; n < (key.wRepeatCount > 0 ? key.wRepeatCount : 1); ++n) {
        keys_.push_back(static_cast<uint8_t>(code));
      }
    }
  }

  TerminalScreen screen_;
  WindowsSpeaker speaker_;
  std::string commandLine_;
  HANDLE console_ = INVALID_HANDLE_VALUE;
  HANDLE streamHandle_ = INVALID_HANDLE_VALUE;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  bool consoleIsTerminal_ = false;
  bool inputIsConsole_ = false;
  bool inputIsPipe_ = false;
  bool inputEnded_ = false;
  bool resized_ = false;
  DWORD outputError_ = 0;
  std::deque<uint8_t> keys_;
  std::function<void()> onInterrupt_;
};

}  // namespace

std::unique_ptr<Platform> MakePlatform(int argc, char** argv) {
  return std::make_unique<WindowsPlatform>(argc, argv);
}

}  // namespace dutybell

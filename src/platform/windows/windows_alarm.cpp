#include "platform/windows/windows_alarm.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/terminal/attention.h"
#include "platform/windows/windows_text.h"
#include "text/cp437.h"

namespace dutybell {
namespace {

const Attention& Chosen() {
  static const Attention chosen =
      ChooseAttention([](const char* name) -> const char* { return std::getenv(name); });
  return chosen;
}

/// The system's own command interpreter by its full path, never one found in the program's or
/// the current folder: %ComSpec% where it names a file, otherwise cmd.exe in the system folder.
std::wstring SystemShell() {
  wchar_t named[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"ComSpec", named, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    const DWORD attributes = GetFileAttributesW(named);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return std::wstring(named, length);
    }
  }
  wchar_t system[MAX_PATH];
  const UINT folder = GetSystemDirectoryW(system, MAX_PATH);
  if (folder == 0 || folder >= MAX_PATH) return std::wstring();
  return std::wstring(system, folder) + L"\\cmd.exe";
}

}  // namespace

void FlashConsoleWindow() {
  HWND window = GetConsoleWindow();
  if (window == nullptr) return;
  FLASHWINFO flash = {};
  flash.cbSize = sizeof flash;
  flash.hwnd = window;
  flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
  FlashWindowEx(&flash);
}

void StartAlarmCommand(std::string_view taskName) {
  const wchar_t* command = _wgetenv(L"DUTYBELL_ON_ALARM");
  if (command == nullptr || *command == L'\0') return;
  // The task's name reaches the command in its environment, never in its text.
  std::string shown;
  AppendGlyphs(taskName, true, &shown);  // controls as their glyphs, as on the screen
  const std::wstring task = WideText(shown);
  SetEnvironmentVariableW(L"DUTYBELL_EVENT", L"alarm");
  SetEnvironmentVariableW(L"DUTYBELL_TASK", task.c_str());
  const std::wstring shell = SystemShell();
  if (shell.empty()) return;
  // /d: no AutoRun command first; /s /c "...": the outer quotes alone are taken off, so the
  // user's own quotes stay as written.
  std::wstring line = L"\"" + shell + L"\" /d /s /c \"";
  line += command;
  line += L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // No console of its own and no handle of the timer's: its output never reaches the grid.
  if (CreateProcessW(shell.c_str(), line.data(), nullptr, nullptr, FALSE,
                     CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                     &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);  // never waited for; nothing is left behind
  }
}

std::string ConsoleProgressSequence(Progress state, uint8_t percent) {
  static int shown = -1;
  if (!Chosen().progress) return "";
  const int now = static_cast<int>(state) * 1000 + percent;
  if (now == shown || (state == Progress::kCleared && shown < 0)) return "";
  shown = now;
  return ProgressSequence(state, percent, Chosen().multiplexer);
}

const char* ProgressClearSequence() {
  static const std::string clear = ProgressSequence(Progress::kCleared, 0, Multiplexer::kNone);
  return clear.c_str();
}

}  // namespace dutybell

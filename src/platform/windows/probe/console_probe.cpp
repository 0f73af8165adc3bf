// A test tool, never shipped: runs a program on its own console and looks at the console from
// beside it, as a user's shell would find it, through the console's own calls: which buffer is
// shown, the input and output modes, the cursor, the title and the text shown; it types records
// no terminal can send (a character on the release of Alt) and narrows the window.
//
//   console_probe.exe REPORT STEP... -- PROGRAM ARGUMENT...
//
// Each step, in order, once the program has started:
//   wait=TEXT     until the window on the buffer shown holds TEXT (60 s at most; "timeout
//                 TEXT" and the window's rows otherwise)
//   type=TEXT     the keys of TEXT, a key-down and a key-up each (CR is Enter, ESC is Esc)
//   alt=N         the character U+N typed as its number on the keypad with Alt held: no
//                 character on any record but the release of Alt
//   window=COLS   the window on the buffer shown made COLS columns wide, the buffer as it was
//   show=LABEL    "LABEL:", then the rows of the window on the buffer shown
//   state=LABEL   a line "LABEL in=… out=… cursor=SIZE,VISIBLE buffer=user|other title=…"
//   watch=LABEL   the input modes seen while the program runs, read back as often as can be:
//                 "LABEL modes=… reads=N", then the program's end as with end
//   kill          taskkill /f on the program, then its end as with end
//   end           until the program ends: "exit CODE"
// The state as found comes first in the report, as "before". Started as cmd.exe, the probe only
// notes in planted.txt, in the current folder, that it ran.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring gReport;
HANDLE gUser = INVALID_HANDLE_VALUE;  // the buffer that was shown at the start
PROCESS_INFORMATION gProgram = {};

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

void Note(const std::string& line) {
  FILE* file = _wfopen(gReport.c_str(), L"ab");
  if (file == nullptr) return;
  std::fputs((line + "\n").c_str(), file);
  std::fclose(file);
}

HANDLE OpenShown() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

/// The text in the window on the buffer shown, row after row.
std::wstring ShownText() {
  const HANDLE shown = OpenShown();
  CONSOLE_SCREEN_BUFFER_INFO info;
  std::wstring text;
  if (GetConsoleScreenBufferInfo(shown, &info)) {
    const SMALL_RECT& window = info.srWindow;
    std::wstring row(static_cast<std::size_t>(window.Right - window.Left + 1), L' ');
    for (SHORT r = window.Top; r <= window.Bottom; ++r) {
      DWORD read = 0;
      ReadConsoleOutputCharacterW(shown, row.data(), static_cast<DWORD>(row.size()),
                                  {window.Left, r}, &read);
      text += row.substr(0, read) + L"\n";
    }
  }
  CloseHandle(shown);
  return text;
}

/// Whether the buffer shown is the one shown at the start: a mark written into that one is read
/// back from the one shown, and the cell put back.
bool UserBufferShown() {
  wchar_t old = 0;
  DWORD done = 0;
  ReadConsoleOutputCharacterW(gUser, &old, 1, {0, 0}, &done);
  const wchar_t mark = 0x2603;
  WriteConsoleOutputCharacterW(gUser, &mark, 1, {0, 0}, &done);
  const HANDLE shown = OpenShown();
  wchar_t seen = 0;
  ReadConsoleOutputCharacterW(shown, &seen, 1, {0, 0}, &done);
  CloseHandle(shown);
  WriteConsoleOutputCharacterW(gUser, &old, 1, {0, 0}, &done);
  return seen == mark;
}

void NoteState(const std::string& label) {
  DWORD in = 0;
  DWORD out = 0;
  GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &in);
  GetConsoleMode(gUser, &out);
  CONSOLE_CURSOR_INFO cursor = {};
  GetConsoleCursorInfo(gUser, &cursor);
  wchar_t title[512] = {};
  GetConsoleTitleW(title, 512);
  char line[160];
  std::snprintf(line, sizeof line,
                "%s in=%04lx out=%04lx cursor=%lu,%d buffer=%s title=", label.c_str(), in, out,
                cursor.dwSize, cursor.bVisible ? 1 : 0, UserBufferShown() ? "user" : "other");
  Note(line + Utf8(title));
}

void Key(WORD virtualKey, wchar_t character, bool down, DWORD modifiers) {
  INPUT_RECORD record = {};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = modifiers;
  DWORD written = 0;
  WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), &record, 1, &written);
}

void Type(const std::wstring& text) {
  for (wchar_t c : text) {
    const SHORT scan = VkKeyScanW(c);
    WORD key = scan == -1 ? 0 : static_cast<WORD>(scan & 0xFF);
    if (c == L'\r') key = VK_RETURN;
    if (c == 0x1B) key = VK_ESCAPE;
    Key(key, c, true, 0);
    Key(key, c, false, 0);
  }
}

void TypeWithAlt(unsigned code) {
  Key(VK_MENU, 0, true, LEFT_ALT_PRESSED);
  wchar_t digits[16];
  std::swprintf(digits, 16, L"0%u", code);
  for (const wchar_t* d = digits; *d != 0; ++d) {
    const WORD key = static_cast<WORD>(VK_NUMPAD0 + (*d - L'0'));
    Key(key, 0, true, LEFT_ALT_PRESSED);
    Key(key, 0, false, LEFT_ALT_PRESSED);
  }
  Key(VK_MENU, static_cast<wchar_t>(code), false, 0);
}

void NarrowWindow(int cols) {
  const HANDLE shown = OpenShown();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(shown, &info)) {
    SMALL_RECT window = info.srWindow;
    window.Right = static_cast<SHORT>(window.Left + cols - 1);
    if (!SetConsoleWindowInfo(shown, TRUE, &window)) Note("window refused");
  }
  CloseHandle(shown);
}

bool Running() { return WaitForSingleObject(gProgram.hProcess, 0) == WAIT_TIMEOUT; }

void End() {
  WaitForSingleObject(gProgram.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(gProgram.hProcess, &code);
  char line[32];
  std::snprintf(line, sizeof line, "exit %lu", code);
  Note(line);
}

void Watch(const std::string& label) {
  std::vector<DWORD> seen;
  long reads = 0;
  while (Running()) {
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) continue;
    ++reads;
    bool known = false;
    for (DWORD m : seen) known = known || m == mode;
    if (!known) seen.push_back(mode);
  }
  std::string line = label + " modes=";
  for (DWORD m : seen) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04lx ", m);
    line += hex;
  }
  Note(line + "reads=" + std::to_string(reads));
  End();
}

void Kill() {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(system) + L"\\taskkill.exe\" /f /pid " +
                      std::to_wstring(gProgram.dwProcessId);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // its words kept off the console looked at
  PROCESS_INFORMATION killer = {};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                     nullptr, &startup, &killer)) {
    WaitForSingleObject(killer.hProcess, 20000);
    CloseHandle(killer.hThread);
    CloseHandle(killer.hProcess);
  }
  End();
}

std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  for (wchar_t c : argument) {
    if (c == L'"') quoted += L'\\';
    quoted += c;
  }
  return quoted + L"\"";
}

bool StartedAsPlantedShell() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring name(path, length);
  const std::size_t slash = name.find_last_of(L"\\/");
  return _wcsicmp(name.substr(slash + 1).c_str(), L"cmd.exe") == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (StartedAsPlantedShell()) {
    FILE* file = _wfopen(L"planted.txt", L"ab");
    if (file != nullptr) {
      std::fputs("the planted cmd.exe ran\n", file);
      std::fclose(file);
    }
    return 0;
  }
  if (argc < 4) return 2;
  gReport = argv[1];
  int dash = 2;
  while (dash < argc && std::wcscmp(argv[dash], L"--") != 0) ++dash;
  if (dash + 1 >= argc) return 2;
  std::wstring line;
  for (int i = dash + 1; i < argc; ++i) line += (i > dash + 1 ? L" " : L"") + Quoted(argv[i]);

  gUser = OpenShown();
  SetConsoleTitleW(L"before the run");
  NoteState("before");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &gProgram)) {
    Note("not started");
    return 3;
  }
  for (int i = 2; i < dash; ++i) {
    const std::wstring step = argv[i];
    const std::size_t equals = step.find(L'=');
    const std::wstring verb = step.substr(0, equals);
    const std::wstring value = equals == std::wstring::npos ? L"" : step.substr(equals + 1);
    if (verb == L"wait") {
      const ULONGLONG until = GetTickCount64() + 60000;
      while (ShownText().find(value) == std::wstring::npos) {
        if (GetTickCount64() > until) {
          Note("timeout " + Utf8(value) + " in:\n" + Utf8(ShownText()));
          break;
        }
        Sleep(50);
      }
    } else if (verb == L"type") {
      Type(value);
    } else if (verb == L"alt") {
      TypeWithAlt(static_cast<unsigned>(std::wcstoul(value.c_str(), nullptr, 10)));
    } else if (verb == L"window") {
      NarrowWindow(static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)));
    } else if (verb == L"show") {
      Note(Utf8(value) + ":\n" + Utf8(ShownText()));
    } else if (verb == L"state") {
      NoteState(Utf8(value));
    } else if (verb == L"watch") {
      Watch(Utf8(value));
    } else if (verb == L"kill") {
      Kill();
    } else if (verb == L"end") {
      End();
    }
  }
  TerminateProcess(gProgram.hProcess, 1);  // what the steps left running
  return 0;
}

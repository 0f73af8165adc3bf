#include "platform/windows/windows_console.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "devices/grid_placement.h"
#include "platform/windows/windows_text.h"
#include "text/cp437.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

constexpr int kCols = 40;
constexpr int kRows = 25;
constexpr WORD kGridBlank = 7;  // grey on black, around the grid and in a cleared one

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

/// A character as the console takes it, in UTF-16: beyond the first 65536 as a surrogate pair.
void AppendWide(char32_t character, std::wstring* out) {
  if (character < 0x10000) {
    out->push_back(static_cast<wchar_t>(character));
    return;
  }
  character -= 0x10000;
  out->push_back(static_cast<wchar_t>(0xD800 + (character >> 10)));
  out->push_back(static_cast<wchar_t>(0xDC00 + (character & 0x3FF)));
}

bool RowBlinks(const TextCell* cells, int row) {
  for (int c = 0; c < kCols; ++c) {
    if (cells[row * kCols + c].Attribute & 0x80) return true;
  }
  return false;
}

/// Cell `c` of a row of `count` cells as the console takes it. A cell holds one UTF-16 unit: a
/// wide character is its two halves, marked as such; one beyond the first 65536 is U+FFFD and a
/// blank; a half without the other is a blank. A combining mark is left out.
template <typename Attributes>
CHAR_INFO CellInfo(const TextCell* row, int c, int count, bool blinkShown,
                   const Attributes& consoleAttribute) {
  const uint8_t attribute = row[c].Attribute;
  const bool hidden = (attribute & 0x80) && !blinkShown;
  char32_t shown = row[c].Character;
  WORD half = 0;
  if (shown == kWideTail) {
    const char32_t head = c > 0 ? row[c - 1].Character : U' ';
    shown = head > 0xFFFF || head == kWideTail || CharWidth(head) != 2 ? U' ' : head;
    half = shown == U' ' ? 0 : COMMON_LVB_TRAILING_BYTE;
  } else if (shown > 0xFFFF) {
    shown = 0xFFFD;
  } else if (c + 1 < count && row[c + 1].Character == kWideTail) {
    half = COMMON_LVB_LEADING_BYTE;
  } else if (shown >= 0x1100 && CharWidth(shown) == 2) {
    shown = U' ';  // its right half is cut off
  }
  CHAR_INFO info;
  info.Char.UnicodeChar = hidden ? L' ' : static_cast<wchar_t>(GlyphOf(shown));
  info.Attributes = static_cast<WORD>(consoleAttribute(attribute) | (hidden ? 0 : half));
  return info;
}

bool RowsEqual(const TextCell* a, const TextCell* b) {
  for (int c = 0; c < kCols; ++c) {
    if (!(a[c] == b[c])) return false;
  }
  return true;
}

}  // namespace

WindowsConsole::WindowsConsole(HANDLE console, bool noColor)
    : console_(IsConsole(console) ? console : INVALID_HANDLE_VALUE),
      noColor_(noColor),
      stream_(console_),
      streamIsConsole_(HasConsole()) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (HasConsole() && GetConsoleScreenBufferInfo(console_, &info)) {
    userAttributes_ = streamAttributes_ = info.wAttributes;
  }
  if (HasConsole()) GetConsoleCursorInfo(console_, &userCursor_);
}

WORD WindowsConsole::ConsoleAttribute(uint8_t attribute, bool onGrid) const {
  // The PC attribute and the console's share their layout but for the top bit, which is the
  // blink on the PC and a bright background on the console.
  if (onGrid) return noColor_ ? kGridBlank : static_cast<WORD>(attribute & 0x7F);
  // The start-up colour is the user's own; other colours keep the user's background.
  if (noColor_ || attribute == 7) return userAttributes_;
  return static_cast<WORD>((userAttributes_ & 0xF0) | (attribute & 0x0F));
}

void WindowsConsole::StreamAttribute(uint8_t attribute) {
  const WORD wanted = ConsoleAttribute(attribute, false);
  if (wanted == streamAttributes_) return;
  DWORD ignored;
  WriteOut(&ignored);
  streamAttributes_ = wanted;
  SetConsoleTextAttribute(console_, wanted);
}

void WindowsConsole::StreamText(std::string_view text, uint8_t attribute) {
  if (streamIsConsole_) StreamAttribute(attribute);
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const uint8_t byte = static_cast<uint8_t>(c);
    const bool control = byte == '\r' || byte == '\n' || byte == '\b';
    if (control || (byte >= 32 && byte < 127)) {
      ++i;
      if (streamIsConsole_) {
        wide_.push_back(static_cast<wchar_t>(byte));
      } else {
        bytes_.push_back(c);
      }
      continue;
    }
    const char32_t character = DecodeUtf8(text, &i);
    if (KindOf(character) == CharKind::kInvisible) continue;
    if (streamIsConsole_) {
      AppendWide(GlyphOf(character), &wide_);
    } else {
      AppendGlyph(character, true, &bytes_);
    }
  }
}

void WindowsConsole::StreamTextAsRead(std::string_view text, uint8_t attribute) {
  if (!streamIsConsole_) {
    bytes_.append(text);  // a file or a pipe keeps the lines' own bytes
    return;
  }
  EachRunAndTab(
      text, [&](std::string_view run) { StreamText(run, attribute); },
      [&] { wide_.push_back(L'\t'); });
}

void WindowsConsole::ClearStreamToEndOfRow() {
  if (!streamIsConsole_) return;
  DWORD ignored;
  WriteOut(&ignored);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console_, &info)) return;
  const DWORD left = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
  FillConsoleOutputCharacterW(console_, L' ', left, info.dwCursorPosition, &ignored);
  FillConsoleOutputAttribute(console_, streamAttributes_, left, info.dwCursorPosition, &ignored);
}

void WindowsConsole::SetStream(HANDLE stream) {
  streamIsConsole_ = IsConsole(stream);
  stream_ = streamIsConsole_ ? console_ : stream;
}

namespace {

// Why a write put nothing out: the system's reason for one that failed (a pipe whose reader has
// gone, a full disk), a write fault for one that wrote nothing and said nothing.
DWORD WriteError(DWORD put) {
  const DWORD reason = GetLastError();
  return put == 0 && reason == ERROR_SUCCESS ? ERROR_WRITE_FAULT : reason;
}

}  // namespace

bool WindowsConsole::WriteOut(DWORD* error) {
  bool ok = true;
  const wchar_t* wide = wide_.data();
  std::size_t wideLeft = wide_.size();
  while (wideLeft > 0) {
    DWORD put = 0;
    if (!WriteConsoleW(stream_, wide, static_cast<DWORD>(wideLeft), &put, nullptr) || put == 0) {
      *error = WriteError(put);
      ok = false;
      break;
    }
    wide += put;
    wideLeft -= put;
  }
  wide_.clear();
  const char* data = bytes_.data();
  std::size_t left = bytes_.size();
  while (ok && left > 0) {
    DWORD put = 0;
    if (!WriteFile(stream_, data, static_cast<DWORD>(left), &put, nullptr) || put == 0) {
      *error = WriteError(put);
      ok = false;
      break;
    }
    data += put;
    left -= put;
  }
  bytes_.clear();
  return ok;
}

void WindowsConsole::EnterGrid() {
  if (!HasConsole()) return;
  onGrid_ = true;
  valid_ = false;
  grid_ =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  FitGridToWindow();
  if (grid_ != INVALID_HANDLE_VALUE && !SetConsoleActiveScreenBuffer(grid_)) {
    CloseHandle(grid_);
    grid_ = INVALID_HANDLE_VALUE;
  }
  if (grid_ == INVALID_HANDLE_VALUE) {
    // The grid on the user's own buffer: what it covers is put back when it is left.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(console_, &info)) {
      coveredRect_ = info.srWindow;
      const int cols = coveredRect_.Right - coveredRect_.Left + 1;
      const int rows = coveredRect_.Bottom - coveredRect_.Top + 1;
      covered_.assign(static_cast<std::size_t>(cols * rows), CHAR_INFO{});
      SMALL_RECT rect = coveredRect_;
      if (!ReadConsoleOutputW(console_, covered_.data(),
                              {static_cast<SHORT>(cols), static_cast<SHORT>(rows)}, {0, 0},
                              &rect)) {
        covered_.clear();
      }
    }
  }
  ClearGrid();
}

void WindowsConsole::ClearGrid() {
  const HANDLE target = grid_ != INVALID_HANDLE_VALUE ? grid_ : console_;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(target, &info)) return;
  const COORD origin = {info.srWindow.Left, info.srWindow.Top};
  const int cols = info.srWindow.Right - info.srWindow.Left + 1;
  DWORD ignored;
  for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
    const COORD at = {origin.X, row};
    FillConsoleOutputCharacterW(target, L' ', static_cast<DWORD>(cols), at, &ignored);
    FillConsoleOutputAttribute(target, kGridBlank, static_cast<DWORD>(cols), at, &ignored);
  }
}

void WindowsConsole::LeaveGrid() {
  if (!onGrid_) return;
  onGrid_ = false;
  blinking_ = false;
  if (grid_ != INVALID_HANDLE_VALUE) {
    SetConsoleActiveScreenBuffer(console_);
    CloseHandle(grid_);
    grid_ = INVALID_HANDLE_VALUE;
  } else if (!covered_.empty()) {
    SMALL_RECT rect = coveredRect_;
    const SHORT cols = static_cast<SHORT>(rect.Right - rect.Left + 1);
    const SHORT rows = static_cast<SHORT>(rect.Bottom - rect.Top + 1);
    WriteConsoleOutputW(console_, covered_.data(), {cols, rows}, {0, 0}, &rect);
    covered_.clear();
  }
  if (titleTouched_) {
    SetConsoleTitleW(userTitle_.c_str());
    titleTouched_ = false;
  }
}

void WindowsConsole::FitGridToWindow() {
  // The grid's buffer as large as the window and no larger: nothing to scroll to.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (grid_ == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console_, &info)) return;
  const SHORT cols = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  if (SetConsoleScreenBufferSize(grid_, {cols, rows})) return;
  // A buffer may not be smaller than its window: the window first, then the buffer.
  const SMALL_RECT window = {0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
  SetConsoleWindowInfo(grid_, TRUE, &window);
  SetConsoleScreenBufferSize(grid_, {cols, rows});
}

void WindowsConsole::Resized() { valid_ = false; }

bool WindowsConsole::CheckWindow() {
  if (!onGrid_ || !valid_) return false;  // the window is asked for before the next cells anyway
  CONSOLE_SCREEN_BUFFER_INFO info;
  const HANDLE target = grid_ != INVALID_HANDLE_VALUE ? grid_ : console_;
  if (!GetConsoleScreenBufferInfo(target, &info)) return false;
  const SMALL_RECT& now = info.srWindow;
  valid_ = now.Left == window_.Left && now.Top == window_.Top && now.Right == window_.Right &&
           now.Bottom == window_.Bottom;
  return !valid_;
}

void WindowsConsole::SetBlinkPhase(bool shown) { blinkShown_ = shown; }

void WindowsConsole::ShowCells(const TextCell* cells, const SidePanel& panel) {
  if (!onGrid_) return;
  const HANDLE target = grid_ != INVALID_HANDLE_VALUE ? grid_ : console_;
  // The window is asked for only when it may have changed: each call is a trip to the console.
  if (!valid_) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(target, &info)) return;
    window_ = info.srWindow;
  }
  const SMALL_RECT& window = window_;
  const int windowCols = window.Right - window.Left + 1;
  const int windowRows = window.Bottom - window.Top + 1;
  blinking_ = false;
  for (int r = 0; r < kRows; ++r) blinking_ = blinking_ || RowBlinks(cells, r);
  const GridPlacement place = PlaceGrid(windowCols, windowRows, cells, panel);
  if (place.tooSmall) {
    if (layout_.Changed(place) || !valid_) {
      ClearGrid();
      const std::string_view text = place.Note();
      const std::wstring note(text.begin(), text.end());  // ASCII
      DWORD ignored;
      WriteConsoleOutputCharacterW(target, note.c_str(), static_cast<DWORD>(note.size()),
                                   {window.Left, window.Top}, &ignored);
    }
    valid_ = true;
    return;  // the timer keeps counting; the grid is shown again once there is room
  }
  const int panelCols = place.panelCols;
  if (layout_.Changed(place)) valid_ = false;
  if (!valid_) ClearGrid();
  const int top = window.Top;
  const int left = window.Left + place.left;
  // The changed rows in one call where their window rows follow each other, with the unchanged
  // ones between them: each call is a trip to the console, and a tick changes rows far apart.
  const auto toConsole = [&](uint8_t attribute) { return ConsoleAttribute(attribute, true); };
  CHAR_INFO run[kRows * SidePanel::kMaxCols];
  int runCols = kCols;
  int runLeft = left;
  int runFirst = -1;  // the window row of the run's first changed row
  int runRows = 0;    // its rows up to its last changed one
  const auto writeRun = [&] {
    if (runFirst >= 0) {
      SMALL_RECT rect = {static_cast<SHORT>(runLeft), static_cast<SHORT>(top + runFirst),
                         static_cast<SHORT>(runLeft + runCols - 1),
                         static_cast<SHORT>(top + runFirst + runRows - 1)};
      WriteConsoleOutputW(target, run, {static_cast<SHORT>(runCols), static_cast<SHORT>(runRows)},
                          {0, 0}, &rect);
    }
    runFirst = -1;
    runRows = 0;
  };
  // A row of `runCols` cells for window row `at`: a row left out before it ends the run, and
  // an unchanged one starts none.
  int lastAt = -2;
  const auto takeRow = [&](const TextCell* rowCells, int at, bool changed) {
    if (at != lastAt + 1) writeRun();
    lastAt = at;
    if (runFirst < 0 && !changed) return;
    if (runFirst < 0) runFirst = at;
    for (int c = 0; c < runCols; ++c) {
      run[(at - runFirst) * runCols + c] = CellInfo(rowCells, c, runCols, blinkShown_, toConsole);
    }
    if (changed) runRows = at - runFirst + 1;
  };
  for (int r = 0; r < kRows; ++r) {
    if (!place.Shown(r)) continue;
    const TextCell* row = cells + r * kCols;
    takeRow(row, place.windowRow[r],
            !valid_ || !RowsEqual(row, shown_ + r * kCols) ||
                (blinkShown_ != shownPhase_ && RowBlinks(cells, r)));
  }
  writeRun();
  // The side panel beside the grid, its changed rows in one call too.
  runCols = panelCols;
  runLeft = window.Left + place.panelLeft;
  lastAt = -2;
  for (int r = 0; panelCols > 0 && r < kRows; ++r) {
    if (!place.Shown(r)) continue;
    TextCell* shown = panelShown_ + r * SidePanel::kMaxCols;
    bool changed = !valid_;
    bool blinks = false;
    TextCell row[SidePanel::kMaxCols];
    for (int c = 0; c < panelCols; ++c) {
      row[c] = panel.CellShown(r, c, panelCols);
      changed = changed || !(row[c] == shown[c]);
      blinks = blinks || (row[c].Attribute & 0x80) != 0;
      shown[c] = row[c];
    }
    blinking_ = blinking_ || blinks;
    takeRow(row, place.windowRow[r], changed || (blinks && blinkShown_ != shownPhase_));
  }
  writeRun();
  std::copy(cells, cells + kCols * kRows, shown_);
  shownPhase_ = blinkShown_;
  valid_ = true;
}

void WindowsConsole::SetCursorVisible(bool visible) {
  if (!HasConsole()) return;
  CONSOLE_CURSOR_INFO cursor = userCursor_;
  cursor.bVisible = visible ? TRUE : FALSE;
  if (!onGrid_ && visible) cursor = userCursor_;  // as the user had it
  SetConsoleCursorInfo(grid_ != INVALID_HANDLE_VALUE ? grid_ : console_, &cursor);
  cursorTouched_ = true;
}

void WindowsConsole::SetTitle(std::string_view title) {
  if (!HasConsole()) return;
  if (!titleTouched_) {
    wchar_t saved[1024] = {};
    GetConsoleTitleW(saved, 1024);
    userTitle_ = saved;
    titleTouched_ = true;
  }
  std::string shown;
  AppendGlyphs(title, true, &shown);  // never a control
  SetConsoleTitleW(WideText(shown).c_str());
}

void WindowsConsole::Restore() {
  DWORD ignored;
  WriteOut(&ignored);
  LeaveGrid();
  if (!HasConsole()) return;
  if (streamAttributes_ != userAttributes_) {
    SetConsoleTextAttribute(console_, userAttributes_);
    streamAttributes_ = userAttributes_;
  }
  if (cursorTouched_) SetConsoleCursorInfo(console_, &userCursor_);
}

void WindowsConsole::RestoreInHaste() {
  if (!HasConsole()) return;
  if (onGrid_ && grid_ != INVALID_HANDLE_VALUE) {
    SetConsoleActiveScreenBuffer(console_);
  } else if (onGrid_ && !covered_.empty()) {
    SMALL_RECT rect = coveredRect_;
    const SHORT cols = static_cast<SHORT>(rect.Right - rect.Left + 1);
    const SHORT rows = static_cast<SHORT>(rect.Bottom - rect.Top + 1);
    WriteConsoleOutputW(console_, covered_.data(), {cols, rows}, {0, 0}, &rect);
  }
  onGrid_ = false;
  if (streamAttributes_ != userAttributes_) SetConsoleTextAttribute(console_, userAttributes_);
  if (cursorTouched_) SetConsoleCursorInfo(console_, &userCursor_);
  if (titleTouched_) SetConsoleTitleW(userTitle_.c_str());
}

bool WindowsConsole::SendSequence(std::string_view sequence) {
  const HANDLE shown = onGrid_ && grid_ != INVALID_HANDLE_VALUE ? grid_ : console_;
  DWORD mode = 0;
  if (shown == INVALID_HANDLE_VALUE || !GetConsoleMode(shown, &mode)) return false;
  DWORD taken = 0;
  const bool vt = SetConsoleMode(shown, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
                  GetConsoleMode(shown, &taken) && (taken & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  if (vt) {
    DWORD written = 0;
    WriteConsoleA(shown, sequence.data(), static_cast<DWORD>(sequence.size()), &written, nullptr);
  }
  SetConsoleMode(shown, mode);
  return vt;
}

}  // namespace dutybell

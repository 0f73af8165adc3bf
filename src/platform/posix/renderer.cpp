/*
 * Turns a grid of character and attribute byte pairs into terminal output, centred in the window
 * and limited to the cells that changed. Render compares the new cells with shown_, the last grid
 * drawn, and trusts that copy only while valid_ holds. A new window size clears valid_, so the
 * next Render wipes the screen and draws every cell.
 */
#include "platform/posix/renderer.h"

#include <cstring>

#include "platform/cp437.h"

namespace dutybell {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI order
// (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Digits come out lowest first and are then pushed in reverse. The do loop gives "0" for zero; n
// must not be negative.
void AppendNumber(int n, std::string* out) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out->push_back(digits[--len]);
}

void AppendMove(int row, int col, std::string* out) {
  out->append("\x1b[");
  AppendNumber(row, out);
  out->push_back(';');
  AppendNumber(col, out);
  out->push_back('H');
}

void AppendGlyph(uint8_t byte, std::string* out) {
  char utf8[4];
  int n = EncodeUtf8(Cp437ToUnicode(byte), utf8);
  out->append(utf8, static_cast<std::size_t>(n));
}

}  // namespace

// The leading 0 resets what the previous cell set, blink included. Attribute 0x1E gives
// "\x1b[0;93;44m": foreground 14 is 90 + kAnsi[6], background 1 is 40 + kAnsi[1]. Bit 7 is blink,
// so the background has only three bits, and blink remains without colour.
void Renderer::AppendAttribute(uint8_t attribute, bool noColor, bool withBackground,
                               std::string* out) {
  out->append("\x1b[0");
  if (!noColor) {
    int fg = attribute & 15;
    out->push_back(';');
    AppendNumber(fg < 8 ? 30 + kAnsi[fg] : 90 + kAnsi[fg - 8], out);
    if (withBackground) {
      out->push_back(';');
      AppendNumber(40 + kAnsi[(attribute >> 4) & 7], out);
    }
  }
  if (attribute & 0x80) out->append(";5");
  out->push_back('m');
}

void Renderer::SetWindowSize(int cols, int rows) {
  if (cols != windowCols_ || rows != windowRows_) valid_ = false;
  windowCols_ = cols;
  windowRows_ = rows;
}

void Renderer::Render(const uint8_t* cells, std::string* out) {
  if (windowCols_ < kCols || windowRows_ < kRows) {
    // The note is written once, then again only after a size change, and is cut to the width so
    // that it does not wrap.
    if (!valid_ || !tooSmall_) {
      out->append("\x1b[0m\x1b[H\x1b[2J");
      std::string note = "Please enlarge the window to 40 x 25.";
      if (static_cast<int>(note.size()) > windowCols_) note.resize(windowCols_ > 0 ? windowCols_ : 0);
      out->append(note);
    }
    tooSmall_ = true;
    valid_ = true;
    return;  // the timer keeps counting; the grid is shown again once there is room
  }
  // The note also sets valid_, though shown_ is then not what the screen holds, so the grid must
  // be drawn afresh.
  if (tooSmall_) valid_ = false;
  tooSmall_ = false;
  // Terminal positions count from 1. Five spare rows give top 3: two rows above the grid, three
  // below.
  const int top = (windowRows_ - kRows) / 2 + 1;
  const int left = (windowCols_ - kCols) / 2 + 1;
  if (!valid_) out->append("\x1b[0m\x1b[2J");
  int cursorRow = -1;
  int cursorCol = -1;
  // No byte equals -1, so the first cell drawn always sends its attribute.
  int attribute = -1;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const int at = (r * kCols + c) * 2;
      if (valid_ && cells[at] == shown_[at] && cells[at + 1] == shown_[at + 1]) continue;
      // A glyph moves the cursor on by one, so neighbouring changed cells need no move between
      // them.
      if (cursorRow != r || cursorCol != c) AppendMove(top + r, left + c, out);
      if (cells[at + 1] != attribute) {
        attribute = cells[at + 1];
        AppendAttribute(static_cast<uint8_t>(attribute), noColor_, true, out);
      }
      AppendGlyph(cells[at], out);
      cursorRow = r;
      cursorCol = c + 1;  // past the last column the terminal may wrap: the next cell moves anew
      if (cursorCol == kCols) cursorRow = -1;
    }
  }
  // An unchanged frame has set no attribute and appends nothing at all.
  if (attribute != -1) out->append("\x1b[0m");
  std::memcpy(shown_, cells, sizeof shown_);
  valid_ = true;
}

}  // namespace dutybell

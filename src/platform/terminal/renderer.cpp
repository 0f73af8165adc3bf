#include "platform/terminal/renderer.h"

#include "platform/cp437.h"
#include "platform/grid_placement.h"

namespace dutybell {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI order
// (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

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
  out->append("\x1b[");  // CUP: the cursor to row;column, from 1
  AppendNumber(row, out);
  out->push_back(';');
  AppendNumber(col, out);
  out->push_back('H');
}

}  // namespace

void Renderer::AppendAttribute(uint8_t attribute, bool noColor, bool withBackground,
                               std::string* out) {
  // SGR: reset, then the foreground (30-37, bright 90-97), the background (40-47), blink (5).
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

void Renderer::Render(const uint8_t* cells, std::string* out, const SidePanel& panel) {
  const GridPlacement place = PlaceGrid(windowCols_, windowRows_, cells, panel);
  if (place.tooSmall) {
    if (!valid_ || !tooSmall_) {
      out->append(
          "\x1b[0m"    // SGR 0: default colours, no blink
          "\x1b[H"     // CUP: the cursor home
          "\x1b[2J");  // ED 2: erase the whole screen
      out->append(place.note);
    }
    tooSmall_ = true;
    valid_ = true;
    return;  // the timer keeps counting; the grid is shown again once there is room
  }
  const int shownRows = place.shownRows;
  const int firstRow = place.firstRow;
  const int panelCols = place.panelCols;
  if (tooSmall_ || firstRow != firstRow_ || panelCols != panelCols_) valid_ = false;
  tooSmall_ = false;
  firstRow_ = firstRow;
  panelCols_ = panelCols;
  // The terminal counts rows and columns from 1.
  const int top = place.top + 1;
  const int left = place.left + 1;
  const int panelLeft = place.panelLeft + 1;
  if (!valid_) {
    out->append(
        "\x1b[0m"    // SGR 0: default colours, no blink
        "\x1b[2J");  // ED 2: erase the whole screen
  }
  int cursorRow = -1;
  int cursorCol = -1;
  int attribute = -1;
  // Sends one cell where it differs from what the terminal shows, and notes it as shown.
  auto put = [&](int row, int col, const uint8_t* cell, uint8_t* shown) {
    if (valid_ && cell[0] == shown[0] && cell[1] == shown[1]) return;
    if (cursorRow != row || cursorCol != col) AppendMove(row, col, out);
    if (cell[1] != attribute) {
      attribute = cell[1];
      AppendAttribute(static_cast<uint8_t>(attribute), noColor_, true, out);
    }
    AppendGlyph(cell[0], utf8_, out);
    shown[0] = cell[0];
    shown[1] = cell[1];
    cursorRow = row;
    // Past the last column the terminal may wrap: the next cell moves anew.
    cursorCol = col < windowCols_ ? col + 1 : -1;
  };
  for (int r = firstRow; r < firstRow + shownRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const int at = (r * kCols + c) * 2;
      put(top + r, left + c, cells + at, shown_ + at);
    }
    for (int c = 0; c < panelCols; ++c) {
      put(top + r, panelLeft + c, panel.CellShown(r, c, panelCols),
          panelShown_ + (r * SidePanel::kMaxCols + c) * 2);
    }
  }
  if (attribute != -1) out->append("\x1b[0m");  // SGR 0: default colours, no blink
  valid_ = true;
}

}  // namespace dutybell

#include "platform/terminal/renderer.h"

#include "devices/grid_placement.h"
#include "text/cp437.h"
#include "text/unicode.h"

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

namespace {

bool IsWideHead(const TextCell& cell) {
  return cell.Character != kWideTail && cell.Character >= 0x1100 && CharWidth(cell.Character) == 2;
}

}  // namespace

void Renderer::Render(const TextCell* cells, std::string* out, const SidePanel& panel) {
  const GridPlacement place = PlaceGrid(windowCols_, windowRows_, cells, panel);
  if (place.tooSmall) {
    if (layout_.Changed(place) || !valid_) {
      out->append(
          "\x1b[0m"    // SGR 0: default colours, no blink
          "\x1b[H"     // CUP: the cursor home
          "\x1b[2J");  // ED 2: erase the whole screen
      out->append(place.Note());
    }
    valid_ = true;
    return;  // the timer keeps counting; the grid is shown again once there is room
  }
  const int panelCols = place.panelCols;
  if (layout_.Changed(place)) valid_ = false;
  // The terminal counts rows and columns from 1.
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
  // Sends a row's cells where they differ from what the terminal shows, and notes them as
  // shown. A wide character goes once for its two cells, and the cell after it is placed anew,
  // so a terminal that counts it otherwise keeps the rest of the row in place; a half without
  // the other (cut off at a panel's edge) is a blank.
  auto putRow = [&](int row, int left, int count, const auto& cellAt, TextCell* shown) {
    for (int c = 0; c < count; ++c) {
      const TextCell& cell = cellAt(c);
      const bool wide =
          utf8_ && IsWideHead(cell) && c + 1 < count && cellAt(c + 1).Character == kWideTail;
      const bool changed =
          !valid_ || !(cell == shown[c]) || (wide && !(cellAt(c + 1) == shown[c + 1]));
      if (!changed) {
        if (wide) ++c;
        continue;
      }
      const int col = left + c;
      if (cursorRow != row || cursorCol != col) AppendMove(row, col, out);
      if (cell.Attribute != attribute) {
        attribute = cell.Attribute;
        AppendAttribute(static_cast<uint8_t>(attribute), noColor_, true, out);
      }
      const bool half = cell.Character == kWideTail || (utf8_ && IsWideHead(cell) && !wide);
      // Without UTF-8 a wide character is one look-alike, and its right half a blank.
      AppendGlyph(half ? U' ' : cell.Character, utf8_, out);
      if (utf8_ && !half && cell.Mark != 0) AppendUtf8(cell.Mark, out);
      shown[c] = cell;
      if (wide) shown[c + 1] = cellAt(c + 1);
      cursorRow = row;
      cursorCol = col + (wide ? 2 : 1);
      if (wide) ++c;
      // Past the last column the terminal may wrap, and after a wide character or a mark it may
      // count the cells otherwise than we do: the next cell is placed anew.
      if (cursorCol > windowCols_ || wide || (utf8_ && !half && cell.Mark != 0)) cursorRow = -1;
    }
  };
  for (int r = 0; r < kRows; ++r) {
    if (!place.Shown(r)) continue;
    const TextCell* gridRow = cells + r * kCols;
    const int row = place.windowRow[r] + 1;
    putRow(
        row, left, kCols, [&](int c) -> const TextCell& { return gridRow[c]; }, shown_ + r * kCols);
    putRow(
        row, panelLeft, panelCols,
        [&](int c) -> const TextCell& { return panel.CellShown(r, c, panelCols); },
        panelShown_ + r * SidePanel::kMaxCols);
  }
  if (attribute != -1) out->append("\x1b[0m");  // SGR 0: default colours, no blink
  valid_ = true;
}

}  // namespace dutybell

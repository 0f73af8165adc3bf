#ifndef DUTYBELL_DEVICES_SIDE_PANEL_H_
#define DUTYBELL_DEVICES_SIDE_PANEL_H_

#include <cstdint>

#include "devices/text_cell.h"

namespace dutybell {

/// A column of cells the program asks to be shown beside the 40 x 25 grid, where the window has
/// room for it; cells as the grid's. Every row is `width` cells
/// wide. Where the window gives the column fewer cells, the last `keep` cells of each row stay
/// whole and the cells before them are cut at their end.
struct SidePanel {
  static constexpr int kRows = 25;
  static constexpr int kMaxCols = 64;
  /// The blanks between the grid and the column, and the least room the column is shown in.
  static constexpr int kGap = 2;
  static constexpr int kMinCols = 24;

  struct Row {
    TextCell cells[kMaxCols];
    uint8_t keep = 0;
  };

  SidePanel() = default;
  // Only the cells in use are copied: a panel of wide rows has room for 1600 cells.
  SidePanel(const SidePanel& other) { *this = other; }
  SidePanel& operator=(const SidePanel& other) {
    if (this == &other) return *this;
    width = other.width;
    for (int r = 0; r < kRows; ++r) {
      rows[r].keep = other.rows[r].keep;
      for (int c = 0; c < width; ++c) rows[r].cells[c] = other.rows[r].cells[c];
    }
    return *this;
  }

  /// How many cells wide the column is shown beside the 40-column grid in a window `windowCols`
  /// wide: 0 up to 80 columns, where the grid stands alone as it always has, and where there is
  /// not room for kMinCols.
  int ShownCols(int windowCols) const {
    const int room = windowCols - 40 - kGap;
    if (width == 0 || windowCols <= 80 || room < kMinCols) return 0;
    return width < room ? width : room;
  }

  /// The cell that `column` (from 0) of `row` shows when the column is `shown` cells wide.
  const TextCell& CellShown(int row, int column, int shown) const {
    const int keep = rows[row].keep < shown ? rows[row].keep : shown;
    const int from = column < shown - keep || shown >= width ? column : column + width - shown;
    return rows[row].cells[from];
  }

  uint8_t width = 0;  // 0: nothing to show; only the first `width` cells of a row are read
  Row rows[kRows];
};

}  // namespace dutybell

#endif  // DUTYBELL_DEVICES_SIDE_PANEL_H_

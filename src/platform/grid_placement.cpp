/*
 * Centres the grid and its side panel in the window, or picks a note when the grid cannot fit.
 */
#include "platform/grid_placement.h"

namespace dutybell {
namespace {

constexpr int kCols = 40;
constexpr int kRows = 25;

bool RowIsBlank(const TextCell* cells, int row) {
  for (int c = 0; c < kCols; ++c) {
    const char32_t ch = cells[row * kCols + c].Character;
    if (ch != 0 && ch != ' ') return false;
  }
  return true;
}

}  // namespace

GridPlacement PlaceGrid(int windowCols, int windowRows, const TextCell* cells,
                        const SidePanel& panel) {
  GridPlacement place;
  if (windowCols < kCols || windowRows < kRows - 1) {
    place.tooSmall = true;
    // The longest of these that fits the window.
    for (std::string_view note : {"Please enlarge the window to 40 x 24.", "Enlarge to 40 x 24.",
                                  "40 x 24", "40x24", "+"}) {
      // A width of 30 takes the 19-character note. The one-character note always matches, and is
      // cut to nothing at width 0.
      if (static_cast<int>(note.size()) <= windowCols || note.size() == 1) {
        place.note = note.substr(0, windowCols < 0 ? 0 : static_cast<std::size_t>(windowCols));
        break;
      }
    }
    return place;
  }
  place.shownRows = windowRows < kRows ? kRows - 1 : kRows;
  // With 24 rows, a bottom row in use drops the top row instead.
  place.firstRow = place.shownRows == kRows || RowIsBlank(cells, kRows - 1) ? 0 : 1;
  place.panelCols = panel.ShownCols(windowCols);
  const int blockCols = place.panelCols > 0 ? kCols + SidePanel::kGap + place.panelCols : kCols;
  // Where the top row is left out, this is one less: 24 rows give -1, putting grid row 1 on window
  // row 0.
  place.top = (windowRows - place.shownRows) / 2 - place.firstRow;
  place.left = (windowCols - blockCols) / 2;
  place.panelLeft = place.left + kCols + SidePanel::kGap;
  return place;
}

}  // namespace dutybell

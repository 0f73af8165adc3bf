#ifndef DUTYBELL_PLATFORM_GRID_PLACEMENT_H_
#define DUTYBELL_PLATFORM_GRID_PLACEMENT_H_

#include <cstdint>
#include <string_view>

#include "platform/side_panel.h"

namespace dutybell {

/// Where the 40 x 25 grid, and the column beside it, stand in a window: the same rules for every
/// presenter. Rows and columns count from 0, from the window's first.
struct GridPlacement {
  /// The window has no room for the grid: `note`, cut to the window, asks for room, while the
  /// timer counts on.
  bool tooSmall = false;
  std::string_view note;
  /// 25 rows, or 24 in a window of 24 rows, from the grid's row `firstRow` on.
  int shownRows = 0;
  int firstRow = 0;
  /// The cells of the column beside the grid that are shown, 0 for none.
  int panelCols = 0;
  /// Where the grid's first row and column would stand, and the column beside it; the grid and
  /// the column are centred together as one block.
  int top = 0;
  int left = 0;
  int panelLeft = 0;
};

/// The layout a presenter last showed: a new one (the window grown too small or big enough
/// again, another row left out, the plan shown, gone or of another width) is drawn whole.
class ShownLayout {
 public:
  /// Notes `place` as shown; true when its layout differs from the one shown before.
  bool Changed(const GridPlacement& place) {
    const bool changed =
        place.tooSmall != tooSmall_ || place.firstRow != firstRow_ || place.panelCols != panelCols_;
    tooSmall_ = place.tooSmall;
    firstRow_ = place.firstRow;
    panelCols_ = place.panelCols;
    return changed;
  }

 private:
  bool tooSmall_ = false;
  int firstRow_ = 0;
  int panelCols_ = 0;
};

/// The grid's place in a window of `windowCols` x `windowRows` cells. A window of 24 rows, the
/// default of most terminals, shows 24 of the 25: the bottom one while it is blank (the timer
/// screen never writes there), otherwise the top one. `cells` are the grid's 1000.
GridPlacement PlaceGrid(int windowCols, int windowRows, const TextCell* cells,
                        const SidePanel& panel);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_GRID_PLACEMENT_H_

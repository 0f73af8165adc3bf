#ifndef DUTYBELL_DEVICES_GRID_PLACEMENT_H_
#define DUTYBELL_DEVICES_GRID_PLACEMENT_H_

#include <cstdint>
#include <string_view>

#include "devices/side_panel.h"

namespace dutybell {

/// Where the 40 x 25 grid, and the column beside it, stand in a window: the same rules for every
/// presenter. Rows and columns count from 0, from the window's first.
struct GridPlacement {
  static constexpr int kRows = 25;

  /// The window has no room for the grid: Note(), cut to the window, asks for room, while the
  /// timer counts on.
  bool tooSmall = false;
  std::string_view Note() const { return std::string_view(note, noteLength); }
  /// The rows the grid needs as it stands: the rows that hold something.
  int neededRows = 0;
  /// Bit r: the grid's row r is shown; the rows shown stand one under the other from `top` on.
  uint32_t shownMask = 0;
  int shownRows = 0;
  /// The cells of the column beside the grid that are shown, 0 for none.
  int panelCols = 0;
  /// Where the first row shown and the grid's first column stand, and the column beside it; the
  /// grid and the column are centred together as one block.
  int top = 0;
  int left = 0;
  int panelLeft = 0;
  /// The window row of each grid row shown, -1 for one left out.
  int windowRow[kRows] = {};

  bool Shown(int row) const { return (shownMask >> row & 1u) != 0; }

  char note[48] = {};
  uint8_t noteLength = 0;
};

/// The layout a presenter last showed: a new one (the window grown too small or big enough
/// again, other rows left out, the plan shown, gone or of another width) is drawn whole.
class ShownLayout {
 public:
  /// Notes `place` as shown; true when its layout differs from the one shown before.
  bool Changed(const GridPlacement& place) {
    const uint32_t mask = place.tooSmall ? 0 : place.shownMask;
    const bool changed = place.tooSmall != tooSmall_ || mask != shownMask_ ||
                         place.panelCols != panelCols_ ||
                         (place.tooSmall && place.neededRows != neededRows_);
    tooSmall_ = place.tooSmall;
    shownMask_ = mask;
    panelCols_ = place.panelCols;
    neededRows_ = place.neededRows;
    return changed;
  }

 private:
  bool tooSmall_ = false;
  uint32_t shownMask_ = 0;
  int panelCols_ = 0;
  int neededRows_ = 0;
};

/// The grid's place in a window of `windowCols` x `windowRows` cells. A window of fewer than 25
/// rows leaves out rows that hold nothing in the grid and beside it, so that 23 rows, or fewer,
/// show everything the grid holds: first a blank row at the grid's foot or head, then one of the
/// longest run of blank rows between written ones, the lowest run first. A grid whose last row
/// is written, a text that scrolls, then leaves out its top rows as a scroll would. Otherwise a
/// window without room for what the grid holds asks to be enlarged. `cells` are the grid's 1000.
GridPlacement PlaceGrid(int windowCols, int windowRows, const TextCell* cells,
                        const SidePanel& panel);

}  // namespace dutybell

#endif  // DUTYBELL_DEVICES_GRID_PLACEMENT_H_

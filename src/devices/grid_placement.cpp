#include "devices/grid_placement.h"

namespace dutybell {
namespace {

constexpr int kCols = 40;
constexpr int kRows = GridPlacement::kRows;

// A cell that shows nothing: a blank that does not blink. A blinking row is shown in both of its
// phases, so that the rows left out do not change twice a second.
bool IsBlank(const TextCell& cell) {
  return (cell.Character == 0 || cell.Character == ' ') && (cell.Attribute & 0x80) == 0;
}

bool RowIsBlank(const TextCell* cells, const SidePanel& panel, int panelCols, int row) {
  for (int c = 0; c < kCols; ++c) {
    if (!IsBlank(cells[row * kCols + c])) return false;
  }
  for (int c = 0; c < panelCols; ++c) {
    if (!IsBlank(panel.CellShown(row, c, panelCols))) return false;
  }
  return true;
}

// The blank row shown that is left out next, -1 when none is: one at the foot or the head of
// the rows shown first (there it parts nothing), the foot first; otherwise the last of the
// longest run of blank rows between written ones, the lowest of the longest runs.
int NextBlankRowToLeaveOut(const bool* blank, uint32_t shown) {
  int best = -1;
  int bestScore = 0;
  int runLength = 0;
  bool runAtHead = true;
  int lastShown = -1;
  for (int r = 0; r < kRows; ++r) {
    if ((shown >> r & 1u) == 0) continue;
    lastShown = r;
    if (!blank[r]) {
      runLength = 0;
      runAtHead = false;
      continue;
    }
    ++runLength;
    // Ties go to the lower run: it is met later, and >= keeps it.
    const int score = runAtHead ? kRows + runLength : runLength;
    if (score >= bestScore) {
      bestScore = score;
      best = r;
    }
  }
  if (lastShown >= 0 && blank[lastShown]) return lastShown;  // the foot's run
  return best;
}

// The longest of the notes that fits the window, naming the rows the grid needs, built in
// place: nothing is allocated while the timer runs.
void SetNote(GridPlacement* place, int windowCols) {
  char digits[4];
  int digitCount = 0;
  for (int n = place->neededRows; digitCount == 0 || n > 0; n /= 10) {
    digits[digitCount++] = static_cast<char>('0' + n % 10);
  }
  struct Form {
    std::string_view head;
    std::string_view tail;
  };
  for (const Form form : {Form{"Please enlarge the window to 40 x ", "."},
                          Form{"Enlarge to 40 x ", "."}, Form{"40 x ", ""}, Form{"40x", ""}}) {
    const int length = static_cast<int>(form.head.size() + form.tail.size()) + digitCount;
    if (length > windowCols) continue;
    char* out = place->note;
    out += form.head.copy(out, form.head.size());
    for (int i = digitCount - 1; i >= 0; --i) *out++ = digits[i];
    out += form.tail.copy(out, form.tail.size());
    place->noteLength = static_cast<uint8_t>(length);
    return;
  }
  place->note[0] = '+';
  place->noteLength = windowCols > 0 ? 1 : 0;
}

}  // namespace

GridPlacement PlaceGrid(int windowCols, int windowRows, const TextCell* cells,
                        const SidePanel& panel) {
  GridPlacement place;
  place.panelCols = panel.ShownCols(windowCols);
  bool blank[kRows];
  uint32_t shown = (1u << kRows) - 1;
  int shownRows = kRows;
  for (int r = 0; r < kRows; ++r) {
    blank[r] = RowIsBlank(cells, panel, place.panelCols, r);
    if (!blank[r]) ++place.neededRows;
  }
  while (shownRows > windowRows) {
    const int row = NextBlankRowToLeaveOut(blank, shown);
    if (row < 0) break;
    shown &= ~(1u << row);
    --shownRows;
  }
  if (!blank[kRows - 1]) {
    for (int r = 0; r < kRows && shownRows > windowRows && shownRows > 1; ++r) {
      if ((shown >> r & 1u) == 0) continue;
      shown &= ~(1u << r);
      --shownRows;
    }
  }
  if (windowCols < kCols || shownRows > windowRows) {
    place.tooSmall = true;
    place.panelCols = 0;
    if (place.neededRows == 0) place.neededRows = 1;
    SetNote(&place, windowCols);
    return place;
  }
  place.shownMask = shown;
  place.shownRows = shownRows;
  const int blockCols = place.panelCols > 0 ? kCols + SidePanel::kGap + place.panelCols : kCols;
  place.top = (windowRows - shownRows) / 2;
  place.left = (windowCols - blockCols) / 2;
  place.panelLeft = place.left + kCols + SidePanel::kGap;
  int row = place.top;
  for (int r = 0; r < kRows; ++r) place.windowRow[r] = place.Shown(r) ? row++ : -1;
  return place;
}

}  // namespace dutybell

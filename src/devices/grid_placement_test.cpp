#include "devices/grid_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dutybell {
namespace {

// A grid whose written rows (from 1) hold an 'x' somewhere along them.
struct Grid {
  explicit Grid(const std::vector<int>& written) {
    for (int row : written) cells[(row - 1) * 40 + 20].Character = 'x';
  }
  TextCell cells[1000] = {};
};

// The grid rows (from 1) a placement shows, top to bottom; checks they stand one under the
// other.
std::vector<int> RowsShown(const GridPlacement& place) {
  std::vector<int> rows;
  int next = place.top;
  for (int r = 0; r < 25; ++r) {
    if (!place.Shown(r)) continue;
    EXPECT_EQ(place.windowRow[r], next++) << r + 1;
    rows.push_back(r + 1);
  }
  return rows;
}

std::vector<int> AllBut(const std::vector<int>& leftOut) {
  std::vector<int> rows;
  for (int r = 1; r <= 25; ++r) {
    bool out = false;
    for (int l : leftOut) out = out || l == r;
    if (!out) rows.push_back(r);
  }
  return rows;
}

// The timer screen's rows with a comment of `commentRows` rows.
std::vector<int> TimerRows(int commentRows) {
  std::vector<int> rows = {1, 3, 5, 6, 7, 14, 15, 16, 17, 19, 20, 21, 23, 24};
  for (int r = 9; r < 9 + commentRows; ++r) rows.push_back(r);
  return rows;
}

TEST(GridPlacementTest, AShortWindowLeavesOutRowsThatHoldNothing) {
  struct Case {
    const char* what;
    std::vector<int> written;
    int windowRows;
    std::vector<int> shown;
  } cases[] = {
      {"25 rows: all of them", TimerRows(5), 25, AllBut({})},
      {"24: the blank foot first", TimerRows(5), 24, AllBut({25})},
      {"23, as under tmux: then the lowest gap", TimerRows(5), 23, AllBut({22, 25})},
      {"19: only what the timer holds", TimerRows(5), 19, AllBut({2, 4, 8, 18, 22, 25})},
      // The comment's empty rows go before the single blanks that part the panels.
      {"a one-row comment", TimerRows(1), 21, AllBut({11, 12, 13, 25})},
      {"a one-row comment, 16 rows", TimerRows(1), 16, AllBut({4, 8, 10, 11, 12, 13, 18, 22, 25})},
      // A text written from the top: its blank rows below it go, then the blank head.
      {"the loading progress", {1}, 1, {1}},
      // A text that has scrolled to the grid's last row: its top rows go, as a scroll would.
      {"a full grid", AllBut({}), 23, AllBut({1, 2})},
      {"a full grid but one blank row", AllBut({12}), 23, AllBut({1, 12})},
  };
  for (const Case& c : cases) {
    const Grid grid(c.written);
    const GridPlacement place = PlaceGrid(80, c.windowRows, grid.cells, SidePanel());
    ASSERT_FALSE(place.tooSmall) << c.what;
    EXPECT_EQ(RowsShown(place), c.shown) << c.what;
    EXPECT_EQ(place.shownRows, static_cast<int>(c.shown.size())) << c.what;
    EXPECT_EQ(place.top, (c.windowRows - place.shownRows) / 2) << c.what;
  }
}

// Below what the grid holds, the note names the rows it needs, in the longest form that fits.
TEST(GridPlacementTest, BelowWhatTheGridHoldsTheNoteNamesTheRowsItNeeds) {
  struct Case {
    int cols, rows;
    std::vector<int> written;
    const char* note;
  } cases[] = {
      {80, 18, TimerRows(5), "Please enlarge the window to 40 x 19."},
      {80, 13, TimerRows(0), "Please enlarge the window to 40 x 14."},
      {30, 30, TimerRows(5), "Enlarge to 40 x 19."},
      {10, 30, TimerRows(5), "40 x 19"},
      {5, 30, TimerRows(5), "40x19"},
      {4, 30, TimerRows(5), "+"},
      {0, 30, TimerRows(5), ""},
      {80, 23, AllBut({25}), "Please enlarge the window to 40 x 24."},
  };
  for (const Case& c : cases) {
    const Grid grid(c.written);
    const GridPlacement place = PlaceGrid(c.cols, c.rows, grid.cells, SidePanel());
    EXPECT_TRUE(place.tooSmall) << c.cols << " x " << c.rows;
    EXPECT_EQ(place.Note(), c.note) << c.cols << " x " << c.rows;
  }
}

// What the column beside the grid shows on a row keeps that row, though the grid's is blank.
TEST(GridPlacementTest, ARowWrittenBesideTheGridIsKept) {
  const Grid grid(TimerRows(5));
  SidePanel panel{};
  panel.width = 30;
  panel.rows[24].cells[3].Character = 'p';
  const GridPlacement place = PlaceGrid(120, 23, grid.cells, panel);
  ASSERT_FALSE(place.tooSmall);
  EXPECT_GT(place.panelCols, 0);
  EXPECT_EQ(RowsShown(place), AllBut({18, 22}));
}

// A row of blanks that blink (a text in its hidden phase) stays, as the text it blinks.
TEST(GridPlacementTest, ABlinkingRowIsKeptInItsHiddenPhase) {
  Grid grid(TimerRows(5));
  for (int c = 0; c < 40; ++c) grid.cells[4 * 40 + c] = TextCell{' ', 0, 142};
  const GridPlacement place = PlaceGrid(80, 19, grid.cells, SidePanel());
  ASSERT_FALSE(place.tooSmall);
  EXPECT_TRUE(place.Shown(4));
}

TEST(GridPlacementTest, TheLayoutChangesWithTheRowsLeftOut) {
  ShownLayout layout;
  const Grid five(TimerRows(5));
  const Grid one(TimerRows(1));
  EXPECT_TRUE(layout.Changed(PlaceGrid(80, 23, five.cells, SidePanel())));
  EXPECT_FALSE(layout.Changed(PlaceGrid(80, 23, five.cells, SidePanel())));
  EXPECT_TRUE(layout.Changed(PlaceGrid(80, 23, one.cells, SidePanel())));
  EXPECT_TRUE(layout.Changed(PlaceGrid(80, 25, one.cells, SidePanel())));
  EXPECT_FALSE(layout.Changed(PlaceGrid(80, 30, five.cells, SidePanel())));
}

}  // namespace
}  // namespace dutybell

#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "devices/side_panel.h"

namespace dutybell {
namespace {

class RendererTest : public ::testing::Test {
 protected:
  void Put(int column, int row, char32_t c, uint8_t attr, char16_t mark = 0) {
    cells[(row - 1) * 40 + column - 1] = TextCell{c, mark, attr};
  }
  TextCell cells[1000] = {};
};

TEST_F(RendererTest, OnlyChangedCellsAfterTheFirstFrame) {
  Renderer renderer;
  renderer.SetWindowSize(80, 25);
  std::string out;
  renderer.Render(cells, &out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);  // the first frame paints everything
  out.clear();
  renderer.Render(cells, &out);
  EXPECT_EQ(out, "");  // nothing changed, nothing sent
  Put(3, 2, 'A', 14);
  Put(4, 2, U'\u2502', 14);
  renderer.Render(cells, &out);
  // Centred: column 3 of the grid is column 23 of an 80-column window.
  EXPECT_EQ(out, "\x1b[2;23H\x1b[0;93;40mA\xe2\x94\x82\x1b[0m");
}

TEST_F(RendererTest, ColoursInAnsiOrderBlinkAndNoColor) {
  struct Case {
    uint8_t attr;
    bool noColor;
    const char* sgr;
  } cases[] = {
      {7, false, "\x1b[0;37;40m"},    {8, false, "\x1b[0;90;40m"},     {11, false, "\x1b[0;96;40m"},
      {15, false, "\x1b[0;97;40m"},   {1, false, "\x1b[0;34;40m"},     {4, false, "\x1b[0;31;40m"},
      {0x17, false, "\x1b[0;37;44m"}, {135, false, "\x1b[0;37;40;5m"}, {135, true, "\x1b[0;5m"},
      {14, true, "\x1b[0m"},
  };
  for (const Case& c : cases) {
    std::string out;
    Renderer::AppendAttribute(c.attr, c.noColor, true, &out);
    EXPECT_EQ(out, c.sgr) << int(c.attr);
  }
}

TEST_F(RendererTest, ASmallWindowAsksToBeEnlargedThenRepaints) {
  Renderer renderer;
  renderer.SetWindowSize(30, 20);
  std::string out;
  renderer.Render(cells, &out);
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2JEnlarge to 40 x 1.");  // the request that fits
  out.clear();
  Put(1, 1, 'x', 7);
  renderer.Render(cells, &out);
  EXPECT_EQ(out, "");  // the request stays until there is room
  renderer.SetWindowSize(40, 25);
  renderer.Render(cells, &out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0;37;40mx"), std::string::npos);
}

// A short window leaves out rows that hold nothing: the rows shown stand one under the other,
// and other rows left out repaint the whole.
TEST_F(RendererTest, AShortWindowLeavesOutBlankRows) {
  Renderer renderer;
  renderer.SetWindowSize(40, 3);
  std::string out;
  Put(1, 1, 'a', 7);
  Put(1, 9, 'b', 7);
  Put(1, 24, 'c', 7);
  renderer.Render(cells, &out);
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0;37;40ma"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[2;1H\x1b[0;37;40mb"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[3;1H\x1b[0;37;40mc"), std::string::npos) << out;
  out.clear();
  Put(1, 9, ' ', 7);
  Put(1, 12, 'd', 7);
  renderer.Render(cells, &out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[2;1H\x1b[0;37;40md"), std::string::npos) << out;
  out.clear();
  Put(1, 13, 'e', 7);
  renderer.Render(cells, &out);
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2JPlease enlarge the window to 40 x 4.");
  out.clear();
  Put(1, 25, 'f', 7);  // a text that has scrolled to the last row: its top rows go
  renderer.Render(cells, &out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_EQ(out.find('a'), std::string::npos);
  EXPECT_EQ(out.find('d'), std::string::npos);
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0;37;40me"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[3;1H\x1b[0;37;40mf"), std::string::npos) << out;
}

// A wide character is sent once for its two cells, and the next cell is placed anew, so a
// terminal that counts it otherwise keeps the rest of the row in place. A mark follows its
// character. Without UTF-8: a look-alike and a blank.
TEST_F(RendererTest, WideCharactersAndMarks) {
  struct Case {
    bool utf8;
    const char* sent;
  } cases[] = {
      {true, "\x1b[1;1H\x1b[0;37;40m\xe4\xbc\x9a\x1b[1;3Hxe\xcc\x81\x1b[1;5Hy\x1b[0m"},
      {false, "\x1b[1;1H\x1b[0;37;40m? xey\x1b[0m"},
  };
  for (const Case& c : cases) {
    Renderer renderer(false, c.utf8);
    renderer.SetWindowSize(40, 25);
    std::string out;
    renderer.Render(cells, &out);
    out.clear();
    Put(1, 1, U'\u4f1a', 7);
    Put(2, 1, kWideTail, 7);
    Put(3, 1, 'x', 7);
    Put(4, 1, 'e', 7, u'\u0301');
    Put(5, 1, 'y', 7);
    renderer.Render(cells, &out);
    EXPECT_EQ(out, c.sent) << c.utf8;
    // Only the right half changed (its head the same): the whole character is sent again.
    out.clear();
    Put(2, 1, kWideTail, 15);
    renderer.Render(cells, &out);
    EXPECT_EQ(out, c.utf8 ? "\x1b[1;1H\x1b[0;37;40m\xe4\xbc\x9a\x1b[0m"
                          : "\x1b[1;2H\x1b[0;97;40m \x1b[0m")
        << c.utf8;
    for (TextCell& cell : cells) cell = TextCell{};
  }
}

// A panel `width` cells wide: "Plan" in yellow on row 1, and on row 3 a head of letters cut
// first and a tail of 10 cells that stays whole.
SidePanel TestPanel(int width) {
  SidePanel panel;
  panel.width = static_cast<uint8_t>(width);
  for (auto& row : panel.rows) {
    for (int c = 0; c < width; ++c) row.cells[c] = TextCell{' ', 0, 7};
  }
  for (int c = 0; c < 4; ++c)
    panel.rows[0].cells[c] = TextCell{static_cast<char32_t>("Plan"[c]), 0, 14};
  for (int c = 0; c < width; ++c) {
    panel.rows[2].cells[c].Character =
        static_cast<char32_t>(c < width - 10 ? 'a' + c % 26 : '0' + c % 10);
  }
  panel.rows[2].keep = 10;
  return panel;
}

TEST_F(RendererTest, TheSidePanelStandsBesideTheGridWhereTheWindowHasRoom) {
  Put(1, 1, 'G', 7);
  struct Case {
    int cols, rows, width;
    int gridColumn;   // where the grid's first column stands
    int panelColumn;  // 0: no panel
    int panelTop;
    std::string row3;  // the panel's third row as shown
  } cases[] = {
      {80, 25, 30, 21, 0, 0, ""},  // 80 columns: the grid alone, as it always was
      {80, 30, 30, 21, 0, 0, ""},
      {81, 25, 30, 5, 47, 1, "abcdefghijklmnopqrst0123456789"},
      {120, 30, 30, 25, 67, 3, "abcdefghijklmnopqrst0123456789"},
      // Less room than the panel's width: the head is cut, the tail stays whole.
      {100, 25, 60, 1, 43, 1, "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv0123456789"},
      {66, 25, 24, 14, 0, 0, ""},  // room for 24, but not wider than 80 columns
  };
  for (const Case& c : cases) {
    const SidePanel panel = TestPanel(c.width);
    Renderer renderer;
    renderer.SetWindowSize(c.cols, c.rows);
    std::string out;
    renderer.Render(cells, &out, panel);
    const std::string at = std::to_string(c.cols) + " x " + std::to_string(c.rows);
    const int top = (c.rows - 25) / 2 + 1;
    EXPECT_NE(out.find("\x1b[" + std::to_string(top) + ";" + std::to_string(c.gridColumn) +
                       "H\x1b[0;37;40mG"),
              std::string::npos)
        << at;
    if (c.panelColumn == 0) {
      EXPECT_EQ(out.find("Plan"), std::string::npos) << at;
      continue;
    }
    EXPECT_NE(out.find("\x1b[" + std::to_string(c.panelTop) + ";" + std::to_string(c.panelColumn) +
                       "H\x1b[0;93;40mPlan"),
              std::string::npos)
        << at;
    EXPECT_NE(out.find("\x1b[" + std::to_string(c.panelTop + 2) + ";" +
                       std::to_string(c.panelColumn) + "H\x1b[0;37;40m" + c.row3),
              std::string::npos)
        << at;
  }
}

TEST_F(RendererTest, ThePanelSendsOnlyItsChangesAndAResizeSwitchesTheLayoutAtOnce) {
  SidePanel panel = TestPanel(30);
  Renderer renderer;
  renderer.SetWindowSize(120, 30);
  std::string out;
  renderer.Render(cells, &out, panel);
  out.clear();
  renderer.Render(cells, &out, panel);
  EXPECT_EQ(out, "");
  panel.rows[2].cells[29].Character = 'X';
  renderer.Render(cells, &out, panel);
  EXPECT_EQ(out, "\x1b[5;96H\x1b[0;37;40mX\x1b[0m");
  out.clear();
  renderer.SetWindowSize(80, 25);
  renderer.Render(cells, &out, panel);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);  // repainted, the grid alone
  EXPECT_EQ(out.find('X'), std::string::npos);
  EXPECT_NE(out.find("\x1b[1;21H"), std::string::npos);
  out.clear();
  renderer.SetWindowSize(120, 30);
  renderer.Render(cells, &out, panel);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[5;67H\x1b[0;37;40mabcdefghijklmnopqrst012345678X"), std::string::npos);
  out.clear();
  panel.width = 0;  // nothing to show: the grid alone, centred
  renderer.Render(cells, &out, panel);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[3;41H"), std::string::npos);
}

}  // namespace
}  // namespace dutybell

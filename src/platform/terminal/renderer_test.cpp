#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dutybell {
namespace {

class RendererTest : public ::testing::Test {
 protected:
  void Put(int column, int row, uint8_t c, uint8_t attr) {
    cells[((row - 1) * 40 + column - 1) * 2] = c;
    cells[((row - 1) * 40 + column - 1) * 2 + 1] = attr;
  }
  uint8_t cells[2000] = {};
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
  Put(4, 2, 179, 14);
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
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2JEnlarge to 40 x 24.");  // the request that fits
  out.clear();
  Put(1, 1, 'x', 7);
  renderer.Render(cells, &out);
  EXPECT_EQ(out, "");  // the request stays until there is room
  renderer.SetWindowSize(40, 25);
  renderer.Render(cells, &out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0;37;40mx"), std::string::npos);
}

// 24 rows show the grid's first 24 while the bottom row is blank, else its last 24.
TEST_F(RendererTest, TwentyFourRowsLeaveOutABlankBottomRowElseTheTop) {
  Renderer renderer;
  renderer.SetWindowSize(40, 24);
  std::string out;
  Put(1, 1, 'a', 7);
  Put(1, 24, 'b', 7);
  renderer.Render(cells, &out);
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0;37;40ma"), std::string::npos);
  EXPECT_NE(out.find("\x1b[24;1H\x1b[0;37;40mb"), std::string::npos);
  out.clear();
  Put(1, 25, 'c', 7);
  renderer.Render(cells, &out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);  // a full repaint, one row up
  EXPECT_EQ(out.find('a'), std::string::npos);
  EXPECT_NE(out.find("\x1b[23;1H\x1b[0;37;40mb"), std::string::npos);
  EXPECT_NE(out.find("\x1b[24;1H\x1b[0;37;40mc"), std::string::npos);
  renderer.SetWindowSize(40, 23);
  out.clear();
  renderer.Render(cells, &out);
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2JPlease enlarge the window to 40 x 24.");
}

}  // namespace
}  // namespace dutybell

#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace dutybell {
namespace {

TEST(TextScreenTest, WritesWrapsAndClearsByTheRules) {
  TextScreen screen(7);
  screen.SetMode(1);
  ASSERT_EQ(screen.Cols(), 40);
  screen.SetAttribute(14);
  screen.Write(std::string(40, 'a'));  // fills row 1; the cursor wraps to row 2
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.Write("bc\rX");  // CR returns to column 1 of the same row
  EXPECT_EQ(screen.RowText(2).substr(0, 3), "Xc ");
  EXPECT_EQ(screen.AttrAt(1, 2), 14);
  screen.GotoCell(2, 2);
  screen.SetAttribute(2);
  screen.ClearToEndOfRow();  // from the cursor to the edge; the cursor stays
  EXPECT_EQ(screen.RowText(2), "X" + std::string(39, ' '));
  EXPECT_EQ(screen.AttrAt(2, 2), 2);
  EXPECT_EQ(screen.AttrAt(1, 2), 14);
  EXPECT_EQ(screen.CursorColumn(), 2);
  screen.Write("\n");  // LF goes down without going back
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 2);
}

TEST(TextScreenTest, BackspaceStopsAtColumnOneAndErasesNothing) {
  TextScreen screen;
  screen.Write("ab\b\b\b\bc");
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "cb ");
  screen.Write("pause, \b\b.");
  EXPECT_EQ(screen.RowText(1).substr(0, 8), "cpause. ");
}

TEST(TextScreenTest, CodeZeroIsACellAndScrollingBlanksTheBottomInTheCurrentColour) {
  TextScreen screen;
  screen.SetMode(1);
  screen.Write(std::string("\0", 1));
  EXPECT_EQ(screen.CharAt(1, 1), 0);
  EXPECT_EQ(screen.CursorColumn(), 2);
  screen.Write("\rtop");
  screen.GotoCell(1, 25);
  screen.Write("bottom");
  screen.SetAttribute(4);
  screen.Write("\r\n");
  EXPECT_EQ(screen.RowText(1), std::string(40, ' '));  // "top" scrolled away
  EXPECT_EQ(screen.RowText(24).substr(0, 6), "bottom");
  EXPECT_EQ(screen.RowText(25), std::string(40, ' '));
  EXPECT_EQ(screen.AttrAt(40, 25), 4);
  EXPECT_EQ(screen.CursorRow(), 25);
  // A character in the last cell scrolls too.
  screen.GotoCell(40, 25);
  screen.Write("z");
  EXPECT_EQ(screen.CharAt(40, 24), 'z');
}

TEST(TextScreenTest, ModeSwitchClearsHomesAndResetsTheColour) {
  TextScreen screen(7);
  screen.SetAttribute(15);
  screen.Write("hello");
  screen.SetMode(3);
  EXPECT_EQ(screen.Cols(), 80);
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.Attribute(), 7);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(Cp437Test, GlyphsAndTheirWayBack) {
  EXPECT_EQ(Cp437ToUnicode(179), U'\u2502');
  EXPECT_EQ(Cp437ToUnicode(196), U'\u2500');
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437ToUnicode(255), U' ');
  EXPECT_EQ(Cp437ToUnicode(27), U'\u2190');
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
  EXPECT_EQ(Cp437ToUnicode(0x84), U'\u00E4');
  for (int b = 128; b < 255; ++b)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // no euro sign in the code page
  char out[4];
  EXPECT_EQ(EncodeUtf8(U'\u2502', out), 3);
  EXPECT_EQ(std::string(out, 3), "\xE2\x94\x82");
}

}  // namespace
}  // namespace dutybell

#include "console/console.h"

#include <cstring>

#include "tests/test_fixture.h"

namespace dutybell {
namespace {

class ConsoleTest : public ScriptedTest {
 protected:
  void Narrow() { EnterNarrowMode(); }
};

TEST_F(ConsoleTest, WriteCenteredPadsByHalves) {
  Narrow();
  struct Case {
    std::size_t length;
    std::size_t pad;
  } cases[] = {{0, 20}, {20, 10}, {38, 1}, {39, 1}, {1, 20}, {3, 19}};
  for (const Case& c : cases) {
    platform.screen.GotoCell(1, 5);
    WriteCentered(std::string(c.length, 'x'));
    EXPECT_EQ(Row(5), Padded(std::string(c.pad, ' ') + std::string(c.length, 'x'))) << c.length;
    // A line that fills the row wraps first, so its line end lands a row further down.
    EXPECT_EQ(platform.screen.CursorRow(), c.pad + c.length >= 40 ? 7 : 6);
  }
  // Measured in cells: two wide characters and a letter with its mark take five.
  platform.screen.GotoCell(1, 5);
  WriteCentered("\u4f1a\u8b70e\u0301");
  EXPECT_EQ(Row(5), std::string(18, ' ') + "\u4f1a\u8b70e\u0301" + std::string(17, ' '));
}

TEST_F(ConsoleTest, A40CharacterCenteredLineWrapsAndClearsTheRowBelow) {
  Narrow();
  platform.screen.GotoCell(1, 8);
  WriteText("leftover text on row eight");
  platform.screen.GotoCell(1, 7);
  WriteCentered(std::string(40, 'n'));
  EXPECT_EQ(Row(7), std::string(40, 'n'));
  EXPECT_EQ(Row(8), Padded(""));
  EXPECT_EQ(platform.screen.CursorRow(), 9);
  EXPECT_EQ(platform.screen.CursorColumn(), 1);
}

TEST_F(ConsoleTest, WriteRepeatedAndDrawRule) {
  Narrow();
  WriteRepeated(0, "*");
  EXPECT_EQ(platform.output, "*");
  platform.output.clear();
  WriteRepeated(255, "-");
  EXPECT_EQ(platform.output, std::string(256, '-'));
  platform.output.clear();
  platform.screen.GotoCell(1, 3);
  DrawRule();
  std::string rule;
  for (int i = 0; i < 40; ++i) rule += "\u2500";  // code page 437's 196
  EXPECT_EQ(platform.output, rule);
  EXPECT_EQ(platform.screen.CursorRow(), 4);
  EXPECT_EQ(platform.screen.CursorColumn(), 1);
}

TEST_F(ConsoleTest, SetColorKeepsTheBackground) {
  platform.screen.SetAttribute(0x17);  // grey on blue
  SetColor(135);
  EXPECT_EQ(platform.screen.Attribute(), 0x17 | 0x80);
  SetColor(16);
  EXPECT_EQ(platform.screen.Attribute(), 0x10 | 0x80);  // blinking black, still on blue
  SetColor(14);
  EXPECT_EQ(platform.screen.Attribute(), 0x1E);
}

TEST_F(ConsoleTest, RestoreTextModeOnlyAfterEnterNarrowMode) {
  WriteText("before");
  RestoreTextMode();
  EXPECT_EQ(platform.screen.Mode(), 3);
  EXPECT_EQ(Row(1).substr(0, 6), "before");  // nothing changed

  EnterNarrowMode();
  EXPECT_EQ(platform.screen.Mode(), 1);
  EXPECT_FALSE(platform.screen.CursorVisible());
  EXPECT_EQ(ScreenCols, 40);
  EXPECT_EQ(SavedMode, std::optional<uint8_t>(3));
  SetColor(15);
  RestoreTextMode();
  EXPECT_EQ(platform.screen.Mode(), 3);
  EXPECT_TRUE(platform.screen.CursorVisible());
  EXPECT_EQ(platform.screen.Attribute(), 7);
}

TEST_F(ConsoleTest, ClearVideoMemoryBlanksEveryCellToBlackOnBlack) {
  Narrow();
  WriteText("some text");
  SetColor(11);
  platform.screen.GotoCell(5, 6);
  ClearVideoMemory();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 40; ++c) {
      ASSERT_EQ(platform.screen.CharAt(c, r), 0);
      ASSERT_EQ(platform.screen.AttrAt(c, r), 0);
    }
  }
  EXPECT_EQ(platform.screen.CursorColumn(), 5);  // neither cursor nor colour moves
  EXPECT_EQ(platform.screen.Attribute() & 15, 11);
}

TEST_F(ConsoleTest, WaitForKeyDiscardsTypedAheadKeysThenWaits) {
  Narrow();
  platform.AddKeys(0, "ab");
  platform.AddKey(5, 'c');
  platform.AddKey(9, 'd');
  WaitForKey();
  EXPECT_EQ(Row(1), Padded("Hit a key to continue."));
  EXPECT_EQ(platform.now, 5);  // it waited for the new key
  ASSERT_EQ(platform.keys.size(), 1u);
  EXPECT_EQ(platform.keys.front().code, 'd');
}

TEST_F(ConsoleTest, KeysAndAlarm) {
  platform.AddKey(0, 0);  // a cursor key has no character
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(GetKey(), 0);
  EXPECT_FALSE(KeyWaiting());
  SoundAlarm();
  // One sound of three tones, handed over at once.
  ASSERT_EQ(platform.sounds.size(), 1u);
  std::vector<std::pair<int, int>> tones;
  for (const ToneStep& step : platform.sounds[0].tones)
    tones.push_back({step.hertz, step.milliseconds});
  EXPECT_EQ(tones, (std::vector<std::pair<int, int>>{{1760, 33}, {880, 33}, {440, 33}}));
}

}  // namespace
}  // namespace dutybell

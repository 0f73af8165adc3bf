#include "platform/terminal/terminal_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace dutybell {
namespace {

// The normal screen as a stream: CR LF becomes LF where the stream wants LF alone; a CR of its
// own, and every other byte, stay what they were.
TEST(TerminalScreenTest, LineEndsOfTheStream) {
  struct Case {
    std::string bytes;
    bool lf;
    std::string out;
  } cases[] = {
      {"a\r\nb\r\n", true, "a\nb\n"},
      {"a\r\nb\r\n", false, "a\r\nb\r\n"},
      {"#5\r#6\r", true, "#5\r#6\r"},              // progress text that is written over
      {"]\r[\r\n", true, "]\r[\n"},                // a CR that no LF follows
      {"x\b \b\n", true, "x\b \b\n"},              // backspace and LF as they are
      {"Caf\xc3\xa9\r\n", true, "Caf\xc3\xa9\n"},  // a letter before the line end
  };
  for (const Case& c : cases) {
    TerminalScreen screen(false, true);
    screen.SetLineEndIsLf(c.lf);
    screen.StreamText(c.bytes, 7);
    EXPECT_EQ(screen.Output(), c.out) << c.bytes;
  }
}

// The program's own text on the stream: characters of any script as themselves; without UTF-8
// as look-alikes, a wide one in its two columns; never a control, nor what is never drawn.
TEST(TerminalScreenTest, TheStreamShowsCharacters) {
  struct Case {
    std::string text;
    bool utf8;
    std::string out;
  } cases[] = {
      {"\u017b\u00f3\u0142w \u4f1a\u200be\u0301!", true, "\u017b\u00f3\u0142w \u4f1ae\u0301!"},
      {"\u017b\u00f3\u0142w \u4f1a\u200be\u0301!", false, "Zolw ? e!"},
      {"\x1b[31m\u0085\xff", true, "\u2190[31m?\ufffd"},  // ESC as its glyph; C1 and a stray byte
      {"\x1b[31m\u0085\xff", false, "*[31m??"},
  };
  for (const Case& c : cases) {
    TerminalScreen screen(false, c.utf8);
    screen.StreamText(c.text, 7);
    EXPECT_EQ(screen.Output(), c.out) << c.text << " " << c.utf8;
  }
}

// A name the user gave passes as its bytes, in the locale's encoding; what would act on the
// terminal shows as '?'.
TEST(TerminalScreenTest, GivenTextIsShownAsGiven) {
  struct Case {
    std::string bytes;
    bool utf8;
    std::string out;
  } cases[] = {
      {"caf\xc3\xa9.ini", true, "caf\xc3\xa9.ini"},
      {"\xe2\x82\xac.ini", true, "\xe2\x82\xac.ini"},  // also where code page 437 has none
      {"x\x9b.ini", true, "x?.ini"},                   // no UTF-8: one '?' a byte
      {"x\xc2\x9b.ini", true, "x?.ini"},               // C1 control as UTF-8
      {"a\x1b[2J\x7f", true, "a?[2J?"},
      {"caf\xe9.ini", false, "caf\xe9.ini"},  // Latin-1 in a Latin-1 locale
      {"x\x9b.ini", false, "x?.ini"},         // C1 control as a byte
  };
  for (const Case& c : cases) {
    TerminalScreen screen(false, c.utf8);
    screen.StreamGivenText(c.bytes, 7);
    EXPECT_EQ(screen.Output(), c.out) << c.bytes;
  }
}

}  // namespace
}  // namespace dutybell

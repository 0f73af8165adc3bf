#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "text/cp437.h"
#include "text/unicode.h"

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

TEST(Cp437Test, CharactersGlyphsAndTheirWayBack) {
  EXPECT_EQ(Cp437ToUnicode(179), U'\u2502');
  EXPECT_EQ(Cp437ToUnicode(196), U'\u2500');
  EXPECT_EQ(Cp437ToUnicode(27), U'\x1b');  // a control in text, a glyph on the screen
  EXPECT_EQ(GlyphOf(27), U'\u2190');
  EXPECT_EQ(GlyphOf(0), U' ');
  EXPECT_EQ(Cp437ToUnicode(255), U'\u00A0');
  EXPECT_EQ(Cp437ToUnicode(0x84), U'\u00E4');
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // no euro sign in the code page
  EXPECT_EQ(GlyphOf(0x85), U'?');            // a C1 control never reaches the terminal
  std::string lookAlikes;
  for (char32_t c : {U'\u015A', U'\u0142', U'\u2013', U'\u2019', U'\u00F8', U'\u4f1a', U'\u2502'})
    AppendGlyph(c, false, &lookAlikes);
  EXPECT_EQ(lookAlikes, "Sl-'o?|");
}

// The edges of the width rules: a wide character at the last cell, a mark at the start of a
// row and after a wide character, half of a wide character overwritten.
TEST(TextScreenTest, WideCharactersAndMarksKeepTheGridStraight) {
  TextScreen screen;
  screen.SetMode(1);
  screen.GotoCell(39, 1);
  screen.Write("\u4f1a");  // fits cells 39 and 40
  EXPECT_EQ(screen.CharAt(39, 1), U'\u4f1a');
  EXPECT_EQ(screen.CharAt(40, 1), kWideTail);
  EXPECT_EQ(screen.CursorRow(), 2);
  screen.GotoCell(40, 2);
  screen.Write("\u8b70x");  // at the last cell: the cell stays blank, the character goes on
  EXPECT_EQ(screen.CharAt(40, 2), U' ');
  EXPECT_EQ(screen.RowText(3).substr(0, 4), "\u8b70x");
  EXPECT_EQ(screen.CursorColumn(), 4);
  screen.Write("\r\n\u0301a\u0301\u4f1a\u3099\u200b!");
  EXPECT_EQ(screen.RowText(4).substr(0, 10),  // the first mark has nothing to join
            "a\u0301\u4f1a\u3099!");
  EXPECT_EQ(screen.CursorColumn(), 5);  // a, the wide one, !: the zero-width space takes none
  screen.GotoCell(3, 4);
  screen.Write("b");  // over the right half of a wide one: its left half is blanked
  EXPECT_EQ(screen.RowText(4).substr(0, 6), "a\u0301 b!");
  screen.GotoCell(1, 3);
  screen.Write("c");  // over the left half of one
  EXPECT_EQ(screen.RowText(3).substr(0, 3), "c x");
  screen.GotoCell(1, 6);
  screen.Write("\u4f1a\u8b70\u306e");
  screen.GotoCell(2, 6);
  screen.Write("xy");  // a run from the right half of one to the left half of another
  EXPECT_EQ(screen.RowText(6).substr(0, 7), " xy \u306e");
  screen.GotoCell(40, 1);
  screen.ClearToEndOfRow();  // from the right half of one: the whole of it goes
  EXPECT_EQ(screen.CharAt(39, 1), U' ');
}

/// A presenter that notes each call, and the cells it was shown.
class NotingPresenter : public Presenter {
 public:
  void StreamText(std::string_view bytes, uint8_t attribute) override {
    calls.push_back("text " + std::to_string(attribute) + " " + std::string(bytes));
    backlog += bytes.size();
  }
  void ClearStreamToEndOfRow() override { calls.emplace_back("clear"); }
  void EnterGrid() override { calls.emplace_back("enter"); }
  void LeaveGrid() override { calls.emplace_back("leave"); }
  void ShowCells(const TextCell* cells, const SidePanel& /*panel*/) override {
    std::string row;
    for (int c = 0; c < 40; ++c) row.push_back(static_cast<char>(cells[c].Character));
    row.erase(row.find_last_not_of(' ') + 1);
    calls.push_back("cells " + row + " " + std::to_string(cells[0].Attribute));
  }
  void SetCursorVisible(bool visible) override {
    calls.push_back(visible ? "cursor on" : "cursor off");
  }
  void SetTitle(std::string_view title) override { calls.push_back("title " + std::string(title)); }
  std::size_t Backlog() const override { return backlog; }

  std::vector<std::string> calls;
  std::size_t backlog = 0;
};

/// The text console over the noting presenter; the rest of the platform does nothing.
class NotedConsole : public ConsolePlatform {
 public:
  NotedConsole() : ConsolePlatform(&presenter) {}
  void Flush() override {
    ShowGrid();
    presenter.calls.emplace_back("flush");
    presenter.backlog = 0;
  }
  void SetStream(Stream) override {}
  bool KeyWaiting() override { return false; }
  int ReadKey() override { return kEndOfInput; }
  void SetInterruptHandler(std::function<void()>) override {}
  uint8_t CurrentSecond() override { return 0; }
  uint8_t DayOfWeek() override { return 0; }
  bool IdleUntilKeyOrNextSecond(bool) override { return false; }
  void SendFrame() override {}
  std::string TakeTerminal(TerminalUse) override { return ""; }
  void PlayTones(std::span<const ToneStep>) override {}
  void AnnounceTimeUp(std::string_view) override {}
  void ShowProgress(Progress, uint8_t) override {}
  FileCheck CheckFile(std::string_view, FileUse) override { return {}; }
  std::unique_ptr<ByteSource> OpenForReading(std::string_view, std::string*) override {
    return nullptr;
  }
  std::unique_ptr<AppendFile> OpenForAppend(std::string_view, FileCheck*) override {
    return nullptr;
  }
  LockResult LockForAppend(AppendFile*, const std::function<void()>&, std::string*) override {
    return LockResult::kFailed;
  }
  std::string EnvironmentValue(std::string_view) override { return ""; }
  std::string UserFolderPath(UserFolder) override { return ""; }
  bool AppendRecords(std::string_view, std::string_view, std::string_view, std::string*) override {
    return false;
  }
  LocalTime LocalDateTime() override { return {}; }
  void HoldEndRequests(bool) override {}
  bool EndRequested() override { return false; }
  std::string_view CommandLine() const override { return ""; }
  std::string ExecutablePath() override { return ""; }
  std::string OutputFailure() override { return ""; }
  [[noreturn]] void EndProgram(int) override { std::abort(); }

  NotingPresenter presenter;
};

TEST(ConsolePlatformTest, TheStartUpModeIsAStreamInTheColourSet) {
  NotedConsole console;
  console.Write("ab");
  console.SetAttribute(14);
  console.GotoCell(5, 5);  // no cells to place in a stream
  console.Write("c\r\n");
  console.ClearToEndOfRow();
  console.SetWindowTitle("not on the stream");
  EXPECT_EQ(console.Attribute(), 14);
  EXPECT_EQ(console.presenter.calls,
            (std::vector<std::string>{"text 7 ab", "text 14 c\r\n", "clear"}));
}

TEST(ConsolePlatformTest, TheGridIsKeptInCellsAndShownOnlyWhenFlushed) {
  NotedConsole console;
  console.SetAttribute(14);
  console.Write("before");
  console.SetTextMode(kMode40x25);
  console.SetCursorVisible(false);
  console.GotoCell(3, 1);
  console.SetAttribute(11);
  console.Write("grid");
  console.SetWindowTitle("Alpha");
  console.SetWindowTitle("Alpha");  // the same title is not sent again
  EXPECT_EQ(console.TextMode(), kMode40x25);
  EXPECT_EQ(console.VideoCells()[2].Character, U'g');
  EXPECT_EQ(console.presenter.calls,
            (std::vector<std::string>{"text 14 before", "flush", "enter", "cells  7", "flush",
                                      "cursor off", "title Alpha"}));
  console.presenter.calls.clear();
  console.SetTextMode(kMode80x25);  // the last frame, then the stream in the start-up colour
  console.Write("after");
  EXPECT_EQ(console.Attribute(), 7);
  EXPECT_EQ(console.presenter.calls, (std::vector<std::string>{"cells   grid 7", "flush", "leave",
                                                               "flush", "text 7 after"}));
  console.presenter.calls.clear();
  console.SetTextMode(kMode40x25);
  console.SetWindowTitle("Alpha");  // a grid entered anew takes its title anew
  EXPECT_EQ(console.presenter.calls.back(), "title Alpha");
}

TEST(ConsolePlatformTest, ALongListingGoesOutAsItIsMade) {
  NotedConsole console;
  const std::string line(1000, 'x');
  for (int i = 0; i < 70; ++i) console.Write(line);
  EXPECT_EQ(std::count(console.presenter.calls.begin(), console.presenter.calls.end(), "flush"), 1);
}

TEST(JoinArgumentsTest, TheArgumentsAfterTheNameApartByNuls) {
  const char* argv[] = {"dutybell", "/c", "my t\303\242ches.ini"};  // UTF-8 stays as it is
  EXPECT_EQ(JoinArguments(3, argv), std::string_view("/c\0my t\303\242ches.ini", 17));
  EXPECT_EQ(JoinArguments(1, argv), "");
}

}  // namespace
}  // namespace dutybell

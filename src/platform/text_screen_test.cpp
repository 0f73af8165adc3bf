#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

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
  void ShowCells(const uint8_t* cells, const SidePanel& /*panel*/) override {
    std::string row;
    for (int c = 0; c < 40; ++c) row.push_back(static_cast<char>(cells[2 * c]));
    row.erase(row.find_last_not_of(' ') + 1);
    calls.push_back("cells " + row + " " + std::to_string(cells[1]));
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
  void IdleUntilKeyOrNextSecond() override {}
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
  EXPECT_EQ(console.VideoCells()[4], 'g');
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

TEST(JoinArgumentsTest, TheParametersAfterTheNameBySingleSpaces) {
  const char* argv[] = {"dutybell", "/c", "t\303\242che.ini"};  // UTF-8 stays as it is
  EXPECT_EQ(JoinArguments(3, argv), "/c t\303\242che.ini");
  EXPECT_EQ(JoinArguments(1, argv), "");
}

}  // namespace
}  // namespace dutybell

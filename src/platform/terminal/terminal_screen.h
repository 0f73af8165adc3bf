#ifndef DUTYBELL_PLATFORM_TERMINAL_TERMINAL_SCREEN_H_
#define DUTYBELL_PLATFORM_TERMINAL_TERMINAL_SCREEN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/terminal/renderer.h"
#include "platform/text_screen.h"

namespace dutybell {

/// The PC's text console on a terminal that speaks ECMA-48, as every terminal port shows it: the
/// start-up mode is the terminal's normal screen used as a stream of characters; the 40 x 25 mode
/// is an emulated grid on the alternate screen, sent as the cells that changed. What it makes waits
/// in Output() for the port to write out.
class TerminalScreen : public Presenter {
 public:
  /// What gives the terminal back wherever the program stands; a port's signal handler may
  /// send it as it is. The grid is wiped and the cursor put home first: a terminal that has no
  /// alternate screen (GNU screen as it comes) then has what follows start on a clear screen,
  /// at column 1, not after the grid's last text; one that has it never shows those two.
  static constexpr const char* kLeaveGrid =
      "\x1b[0m"      // SGR 0: default colours, no blink
      "\x1b[H"       // CUP: the cursor home
      "\x1b[2J"      // ED 2: erase the whole screen
      "\x1b[?1049l"  // the normal screen again, with the cursor saved on entry
      "\x1b[23;0t";  // XTWINOPS 23: pop the title pushed on entry
  static constexpr const char* kResetLook =
      "\x1b[0m"     // SGR 0: default colours, no blink
      "\x1b[?25h";  // DECTCEM: show the cursor
  /// The grid again after a stop; the title stays as it was pushed.
  static constexpr const char* kEnterGrid =
      "\x1b[22;0t"   // XTWINOPS 22: push the title in force
      "\x1b[?1049h"  // save the cursor, to the alternate screen
      "\x1b[?25l";   // DECTCEM: hide the cursor

  /// NO_COLOR set and not empty: the layout and blinking stay, the colours go.
  static bool NoColorWanted();

  /// `utf8`: the terminal shows UTF-8, otherwise glyphs are drawn as ASCII look-alikes.
  TerminalScreen(bool noColor, bool utf8);

  void StreamText(std::string_view text, uint8_t attribute) override;
  void StreamGivenText(std::string_view bytes, uint8_t attribute) override;
  void StreamTextAsRead(std::string_view text, uint8_t attribute) override;
  void StreamPlainText(std::string_view text, uint8_t attribute) override {
    ShowAttribute(attribute);
    out_.append(text);
  }
  std::string_view StreamLineEnd() const override {
    return lineEndIsLf_ ? std::string_view("\n") : std::string_view("\r\n");
  }
  void ClearStreamToEndOfRow() override;
  void EnterGrid() override;
  void LeaveGrid() override;
  void ShowCells(const TextCell* cells, const SidePanel& panel) override {
    renderer_.Render(cells, &out_, panel);
  }
  void SetCursorVisible(bool visible) override;
  void SetTitle(std::string_view title) override;
  std::size_t Backlog() const override { return out_.size(); }

  /// Whether the console and the stream the start-up mode now writes to are terminals:
  /// colours, erasing, the cursor and the title are sent only to one.
  void SetConsoleIsTerminal(bool terminal) { consoleIsTerminal_ = terminal; }
  void SetStreamIsTerminal(bool terminal) { streamIsTerminal_ = terminal; }
  /// The start-up mode's lines end with LF alone (a file, a pipe, a terminal that turns LF into
  /// CR LF itself), not CR LF (a terminal in raw mode, a Windows console).
  void SetLineEndIsLf(bool lf) { lineEndIsLf_ = lf; }
  void SetWindowSize(int cols, int rows) { renderer_.SetWindowSize(cols, rows); }
  /// What the terminal takes in an OSC string: UTF-8 or printable ASCII alone (through GNU
  /// screen); and whether a title is set at all (not where the terminal could not put its own
  /// back).
  void SetOscText(bool utf8, bool titles) {
    oscUtf8_ = utf8;
    titles_ = titles;
  }
  /// The next frame repaints the whole grid, and the next title is sent even if unchanged.
  void Invalidate() {
    renderer_.Invalidate();
    shownTitle_.clear();
  }

  std::string& Output() { return out_; }
  /// Whether the terminal shows UTF-8, as it was told at the start.
  bool Utf8() const { return utf8_; }
  /// Colours, the cursor or the title were changed: kResetLook is due at the end.
  bool Touched() const { return touched_; }

 private:
  /// The colour of what follows on the stream, where the stream is a terminal.
  void ShowAttribute(uint8_t attribute);

  const bool noColor_;
  const bool utf8_;
  bool consoleIsTerminal_ = false;
  bool streamIsTerminal_ = false;
  bool lineEndIsLf_ = false;
  bool touched_ = false;
  bool oscUtf8_;
  bool titles_ = true;
  static constexpr uint8_t kStartupAttribute = 7;
  uint8_t shownAttribute_ = kStartupAttribute;
  Renderer renderer_;
  std::string out_;
  std::string shownTitle_;  // as last sent; "" for none
};

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_TERMINAL_TERMINAL_SCREEN_H_

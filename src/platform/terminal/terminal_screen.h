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
/// start-up mode is the terminal's normal screen used as a stream of glyphs; the 40 x 25 mode is
/// an emulated grid on the alternate screen, sent as the cells that changed. What it makes
/// waits in Output() for the port to write out.
class TerminalScreen {
 public:
  /// What gives the terminal back wherever the program stands; a port's signal handler may
  /// send it as it is.
  static constexpr const char* kLeaveGrid =
      "\x1b[0m"      // SGR 0: default colours, no blink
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

  // The text console, as the platform offers it.
  void Write(std::string_view bytes);
  /// Text as the user gave it (see Platform::WriteGiven).
  void WriteGiven(std::string_view bytes);
  void ClearToEndOfRow();
  void GotoCell(uint8_t column, uint8_t row);
  void SetCursorVisible(bool visible);
  uint8_t Attribute() const;
  void SetAttribute(uint8_t attribute);
  uint8_t TextMode() const { return mode_; }
  void SetTextMode(uint8_t mode);
  uint8_t* VideoCells() { return grid_.Cells(); }
  void SetWindowTitle(std::string_view title);

  /// Whether the console and the stream the start-up mode now writes to are terminals:
  /// colours, erasing, the cursor and the title are sent only to one.
  void SetConsoleIsTerminal(bool terminal) { consoleIsTerminal_ = terminal; }
  void SetStreamIsTerminal(bool terminal) { streamIsTerminal_ = terminal; }
  /// The start-up mode's lines end with LF alone (a file, a pipe, a terminal that turns LF into
  /// CR LF itself), not CR LF (a terminal in raw mode, a Windows console).
  void SetLineEndIsLf(bool lf) { lineEndIsLf_ = lf; }
  void SetWindowSize(int cols, int rows) { renderer_.SetWindowSize(cols, rows); }
  /// The next frame repaints the whole grid.
  void Invalidate() { renderer_.Invalidate(); }
  /// In the 40 x 25 mode, adds what shows the grid's changes to the output.
  void RenderFrame();

  std::string& Output() { return out_; }
  bool OnAlternateScreen() const { return mode_ == kMode40x25; }
  /// Colours, the cursor or the title were changed: kResetLook is due at the end.
  bool Touched() const { return touched_; }

 private:
  const bool noColor_;
  const bool utf8_;
  bool consoleIsTerminal_ = false;
  bool streamIsTerminal_ = false;
  bool lineEndIsLf_ = false;
  bool touched_ = false;
  uint8_t mode_ = kMode80x25;
  uint8_t streamAttribute_;
  uint8_t shownAttribute_;
  TextScreen grid_;
  Renderer renderer_;
  std::string title_;
  std::string out_;
};

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_TERMINAL_TERMINAL_SCREEN_H_

#ifndef DUTYBELL_PLATFORM_WINDOWS_WINDOWS_CONSOLE_H_
#define DUTYBELL_PLATFORM_WINDOWS_WINDOWS_CONSOLE_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/grid_placement.h"
#include "platform/text_screen.h"

namespace dutybell {

/// The PC's text console on a Windows console, through the console buffer API, which every
/// console host and Windows version has: the start-up mode's text with WriteConsoleW in the
/// user's colours, the grid's cells with WriteConsoleOutputW in a screen buffer of its own,
/// centred, the changed rows only. The console has no blinking cells: blinking ones are shown
/// between their text and blank as SetBlinkPhase says. A stream that is no console takes the
/// text as UTF-8.
class WindowsConsole : public Presenter {
 public:
  /// `console`: the console's screen buffer (CONOUT$), or INVALID_HANDLE_VALUE without one.
  WindowsConsole(HANDLE console, bool noColor);
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void StreamText(std::string_view text, uint8_t attribute) override;
  void StreamTextAsRead(std::string_view text, uint8_t attribute) override;
  void ClearStreamToEndOfRow() override;
  void EnterGrid() override;
  void LeaveGrid() override;
  void ShowCells(const TextCell* cells, const SidePanel& panel) override;
  void SetCursorVisible(bool visible) override;
  void SetTitle(std::string_view title) override;
  std::size_t Backlog() const override { return wide_.size() + bytes_.size(); }

  bool HasConsole() const { return console_ != INVALID_HANDLE_VALUE; }
  /// Where the start-up mode's text goes: `stream` is the console or a file or pipe.
  void SetStream(HANDLE stream);
  /// Writes out the stream's text; false (with the system's code) when it could not.
  bool WriteOut(DWORD* error);
  /// The window's size changed: the next cells are shown whole at the new centre.
  void Resized();
  /// Whether any cell shown blinks, and which half of the blink the cells are in.
  bool Blinking() const { return blinking_; }
  void SetBlinkPhase(bool shown);
  /// Sends a virtual-terminal sequence that no console call can stand for (the tab's progress)
  /// to the buffer shown, with that mode taken for it and given back; false, and nothing sent,
  /// where the console does not take the mode.
  bool SendSequence(std::string_view sequence);
  /// Gives the console back as it was found: its buffer, colours, cursor and title.
  void Restore();
  /// The same where the program cannot go on (a fault, abort()): the console's calls alone,
  /// nothing written out, closed or freed. The grid's buffer, whose one handle is the program's,
  /// goes with the process.
  void RestoreInHaste();
  /// Asks the console for the window on the grid: a change the console sent no record for (the
  /// window made smaller over a buffer that stays) makes the next cells shown whole. True when
  /// it changed.
  bool CheckWindow();

 private:
  void StreamAttribute(uint8_t attribute);
  WORD ConsoleAttribute(uint8_t attribute, bool onGrid) const;
  void ClearGrid();
  void FitGridToWindow();

  HANDLE console_;
  const bool noColor_;
  HANDLE stream_;
  bool streamIsConsole_;
  WORD userAttributes_ = 7;    // the console's colours as found
  WORD streamAttributes_ = 7;  // the colours the stream's text is written in now
  CONSOLE_CURSOR_INFO userCursor_ = {25, TRUE};
  bool cursorTouched_ = false;
  std::wstring userTitle_;
  bool titleTouched_ = false;
  std::wstring wide_;  // the console stream's text not yet written
  std::string bytes_;  // the other stream's text not yet written

  HANDLE grid_ = INVALID_HANDLE_VALUE;  // the grid's own screen buffer while it is shown
  bool onGrid_ = false;
  /// Where no second buffer can be made: the user's cells the grid covers, put back after.
  std::vector<CHAR_INFO> covered_;
  SMALL_RECT coveredRect_ = {};
  bool valid_ = false;
  ShownLayout layout_;
  bool blinkShown_ = true;
  bool blinking_ = false;
  SMALL_RECT window_ = {};  // the window on the grid's buffer, as last asked
  TextCell shown_[40 * 25] = {};
  TextCell panelShown_[SidePanel::kRows * SidePanel::kMaxCols] = {};
  bool shownPhase_ = true;
};

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_WINDOWS_WINDOWS_CONSOLE_H_

#ifndef DUTYBELL_PLATFORM_TEXT_SCREEN_H_
#define DUTYBELL_PLATFORM_TEXT_SCREEN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/text_cell.h"
#include "platform/platform.h"

namespace dutybell {

/// The emulated PC text screen: text modes 3 (80 x 25) and 1 (40 x 25), a cell of character and
/// attribute each, a cursor and a current colour attribute, and the PC's output rules.
class TextScreen {
 public:
  static constexpr int kRows = kScreenRows;
  static constexpr int kMaxCols = 80;

  explicit TextScreen(uint8_t startupAttribute = 7);

  /// Clears the screen in the start-up colour, homes the cursor, resets the colour.
  void SetMode(uint8_t mode);
  uint8_t Mode() const { return mode_; }
  int Cols() const { return cols_; }
  int Rows() const { return kRows; }

  /// Plain text output of UTF-8: glyphs at the cursor, CR, LF, backspace, wrap and scroll.
  void Write(std::string_view text);
  /// One character: a wide one that would not fit the row's last cell leaves it blank and goes
  /// to the next row; a combining mark joins the character before it on the row (at the start
  /// of a row it has none and is dropped); an invisible one takes no cell.
  void Put(char32_t character);
  /// Blanks from the cursor to the right edge in the current colour; the cursor stays.
  void ClearToEndOfRow();
  /// 1-based; positions outside the screen are brought to its edge.
  void GotoCell(int column, int row);

  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  bool CursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
  uint8_t Attribute() const { return attribute_; }
  void SetAttribute(uint8_t attribute) { attribute_ = attribute; }
  uint8_t StartupAttribute() const { return startupAttribute_; }

  /// The cell buffer: Cols() x 25 cells, row by row.
  TextCell* Cells() { return cells_; }
  const TextCell* Cells() const { return cells_; }
  char32_t CharAt(int column, int row) const { return cells_[Index(column, row)].Character; }
  uint8_t AttrAt(int column, int row) const { return cells_[Index(column, row)].Attribute; }
  /// The characters of one row (1-based) in UTF-8, a wide character once.
  std::string RowText(int row) const;

 private:
  int Index(int column, int row) const { return (row - 1) * cols_ + (column - 1); }
  /// Stores a character of `width` cells at the cursor, blanking what is left of a wide
  /// character it overwrites half of.
  void Place(char32_t character, int width);
  void Blank(int column);
  void LineFeed();

  uint8_t startupAttribute_;
  uint8_t mode_ = 3;
  int cols_ = 80;
  int column_ = 1;
  int row_ = 1;
  bool cursorVisible_ = true;
  uint8_t attribute_;
  TextCell cells_[kMaxCols * kRows];
};

/// How a port shows the PC's text console, the one part of it that differs between consoles.
/// The start-up mode is a stream of line-oriented text; the 40 x 25 mode is a grid of cells that
/// the console keeps (ConsolePlatform) and the presenter shows.
class Presenter {
 public:
  virtual ~Presenter() = default;
  /// Lines of a file as read, on a terminal or a console: `run` for the text between tabs,
  /// which shows every control but the tab as its glyph, and `tab` for each tab, which moves on
  /// to the next stop there and acts on nothing else.
  template <typename Run, typename Tab>
  static void EachRunAndTab(std::string_view text, const Run& run, const Tab& tab) {
    for (std::size_t at = text.find('\t'); at != std::string_view::npos; at = text.find('\t')) {
      run(text.substr(0, at));
      tab();
      text.remove_prefix(at + 1);
    }
    run(text);
  }
  /// The start-up mode's text in a PC attribute: UTF-8 characters (the controls as their code
  /// page 437 glyphs), and CR, LF and backspace.
  virtual void StreamText(std::string_view text, uint8_t attribute) = 0;
  /// Text as the user gave it (a file name), in the locale's encoding: by default UTF-8, shown as
  /// its characters ('?' for a control and a byte that is no UTF-8).
  virtual void StreamGivenText(std::string_view bytes, uint8_t attribute);
  /// Printable ASCII in lines that end with StreamLineEnd(): by default, as any text.
  virtual void StreamPlainText(std::string_view text, uint8_t attribute) {
    StreamText(text, attribute);
  }
  /// Lines of a file as read (Platform::WriteAsRead): by default, as any text.
  virtual void StreamTextAsRead(std::string_view text, uint8_t attribute) {
    StreamText(text, attribute);
  }
  /// The stream's line end, which StreamText makes of CR LF.
  virtual std::string_view StreamLineEnd() const { return "\r\n"; }
  /// Blanks the rest of the stream's line, where the stream is a console.
  virtual void ClearStreamToEndOfRow() = 0;
  /// The grid takes the window, blank, until LeaveGrid gives the user's screen back.
  virtual void EnterGrid() = 0;
  virtual void LeaveGrid() = 0;
  /// Shows the grid's 1000 cells and, where the window has room, the side panel beside them:
  /// what changed since they were last shown.
  virtual void ShowCells(const TextCell* cells, const SidePanel& panel) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  /// The window's title while the grid is shown (UTF-8).
  virtual void SetTitle(std::string_view title) = 0;
  /// What was made and not yet written out, in bytes: a long listing goes out as it is made.
  virtual std::size_t Backlog() const { return 0; }
};

/// The Platform's text-console calls, the same on every port: the 40 x 25 mode's cells kept in a
/// TextScreen, the start-up mode's text and everything else handed to the port's presenter. A
/// port supplies the presenter and Flush, and the rest of the Platform: keys, the clock and its
/// idle wait, the speaker and files.
class ConsolePlatform : public Platform {
 public:
  explicit ConsolePlatform(Presenter* presenter);

  // The same on every port, on its own files and environment.
  std::string EnvironmentValue(std::string_view name) override;
  std::string UserFolderPath(UserFolder folder) override;
  bool AppendRecords(std::string_view name, std::string_view header, std::string_view records,
                     std::string* error) override;

  void Write(std::string_view bytes) final;
  void WriteGiven(std::string_view bytes) final;
  void WritePlain(std::string_view text) final;
  void WriteAsRead(std::string_view text) final;
  std::string_view LineEnd() const final {
    return OnGrid() ? std::string_view("\r\n") : presenter_->StreamLineEnd();
  }
  void ClearToEndOfRow() final;
  void GotoCell(uint8_t column, uint8_t row) final;
  void SetCursorVisible(bool visible) final;
  uint8_t Attribute() const final;
  void SetAttribute(uint8_t attribute) final;
  uint8_t TextMode() const final { return mode_; }
  void SetTextMode(uint8_t mode) final;
  TextCell* VideoCells() final { return grid_.Cells(); }
  void SetWindowTitle(std::string_view title) final;
  void ShowSidePanel(const SidePanel& panel) final;

 protected:
  bool OnGrid() const { return mode_ == kMode40x25; }
  /// Hands the grid's cells to the presenter, in the 40 x 25 mode.
  void ShowGrid();
  /// Shows the grid's changes (ShowGrid) and writes out what the presenter made.
  virtual void Flush() = 0;

 private:
  Presenter* presenter_;
  TextScreen grid_;
  SidePanel panel_;  // the grid's: none outside the 40 x 25 mode
  uint8_t mode_ = kMode80x25;
  uint8_t streamAttribute_;
  std::string title_;
  /// A long listing (a check of a large file) goes out as it is made, not all at the end.
  static constexpr std::size_t kFlushAt = 64 * 1024;
};

/// The program's arguments after its name as one text, each apart from the next by a NUL, which
/// no argument can hold.
std::string JoinArguments(int argc, const char* const* argv);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_TEXT_SCREEN_H_

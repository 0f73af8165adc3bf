#ifndef DUTYBELL_PLATFORM_TEXT_SCREEN_H_
#define DUTYBELL_PLATFORM_TEXT_SCREEN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dutybell {

/// The emulated PC text screen: text modes 3 (80 x 25) and 1 (40 x 25), two bytes a cell
/// (character, attribute), a cursor and a current colour attribute, and the PC's output rules.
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

  /// Plain text output: glyphs at the cursor, CR, LF, backspace, wrap and scroll.
  void Write(std::string_view bytes);
  void Put(uint8_t byte);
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

  /// The cell buffer: Cols() x 25 cells, character then attribute, row by row.
  uint8_t* Cells() { return cells_; }
  const uint8_t* Cells() const { return cells_; }
  uint8_t CharAt(int column, int row) const { return cells_[Index(column, row)]; }
  uint8_t AttrAt(int column, int row) const { return cells_[Index(column, row) + 1]; }
  /// The characters of one row (1-based), as bytes.
  std::string RowText(int row) const;

 private:
  int Index(int column, int row) const { return ((row - 1) * cols_ + (column - 1)) * 2; }
  void LineFeed();

  uint8_t startupAttribute_;
  uint8_t mode_ = 3;
  int cols_ = 80;
  int column_ = 1;
  int row_ = 1;
  bool cursorVisible_ = true;
  uint8_t attribute_;
  uint8_t cells_[kMaxCols * kRows * 2];
};

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_TEXT_SCREEN_H_

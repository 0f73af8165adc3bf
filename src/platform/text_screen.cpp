#include "platform/text_screen.h"

#include <cstring>

namespace dutybell {

TextScreen::TextScreen(uint8_t startupAttribute)
    : startupAttribute_(startupAttribute), attribute_(startupAttribute) {
  SetMode(3);
}

void TextScreen::SetMode(uint8_t mode) {
  mode_ = mode;
  cols_ = (mode == 0 || mode == 1) ? 40 : 80;
  for (int i = 0; i < kMaxCols * kRows; ++i) {
    cells_[2 * i] = ' ';
    cells_[2 * i + 1] = startupAttribute_;
  }
  column_ = 1;
  row_ = 1;
  attribute_ = startupAttribute_;
}

void TextScreen::Write(std::string_view bytes) {
  for (char c : bytes) Put(static_cast<uint8_t>(c));
}

void TextScreen::Put(uint8_t byte) {
  switch (byte) {
    case 13:
      column_ = 1;
      return;
    case 10:
      LineFeed();
      return;
    case 8:
      if (column_ > 1) --column_;
      return;
    default:
      break;
  }
  int at = Index(column_, row_);
  cells_[at] = byte;
  cells_[at + 1] = attribute_;
  if (++column_ > cols_) {
    column_ = 1;
    LineFeed();
  }
}

void TextScreen::LineFeed() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  int rowBytes = cols_ * 2;
  std::memmove(cells_, cells_ + rowBytes, static_cast<std::size_t>(rowBytes) * (kRows - 1));
  uint8_t* bottom = cells_ + rowBytes * (kRows - 1);
  for (int c = 0; c < cols_; ++c) {
    bottom[2 * c] = ' ';
    bottom[2 * c + 1] = attribute_;
  }
}

void TextScreen::ClearToEndOfRow() {
  for (int c = column_; c <= cols_; ++c) {
    int at = Index(c, row_);
    cells_[at] = ' ';
    cells_[at + 1] = attribute_;
  }
}

void TextScreen::GotoCell(int column, int row) {
  column_ = column < 1 ? 1 : (column > cols_ ? cols_ : column);
  row_ = row < 1 ? 1 : (row > kRows ? kRows : row);
}

std::string TextScreen::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= cols_; ++c) text.push_back(static_cast<char>(CharAt(c, row)));
  return text;
}

}  // namespace dutybell

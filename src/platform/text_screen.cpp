#include "platform/text_screen.h"

#include <cstring>
#include <string>

#include "platform/cp437.h"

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

ConsolePlatform::ConsolePlatform(Presenter* presenter)
    : presenter_(presenter), grid_(7), streamAttribute_(grid_.StartupAttribute()) {}

void ConsolePlatform::Write(std::string_view bytes) {
  if (OnGrid()) {
    grid_.Write(bytes);
    return;
  }
  presenter_->StreamText(bytes, streamAttribute_);
  // A long listing (a check of a large file) goes out as it is made, not all at the end.
  constexpr std::size_t kFlushAt = 64 * 1024;
  if (presenter_->Backlog() >= kFlushAt) Flush();
}

void Presenter::StreamGivenText(std::string_view bytes, uint8_t attribute) {
  std::string cells;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t codePoint = 0;
    const int length = DecodeUtf8(bytes.substr(i), &codePoint);
    const int cell = length > 0 && codePoint >= 32 ? UnicodeToCp437(codePoint) : -1;
    cells.push_back(cell < 32 ? '?' : static_cast<char>(cell));
    i += length > 0 ? static_cast<std::size_t>(length) : 1;
  }
  StreamText(cells, attribute);
}

void ConsolePlatform::WriteGiven(std::string_view bytes) {
  if (OnGrid()) {
    grid_.Write(bytes);
    return;
  }
  presenter_->StreamGivenText(bytes, streamAttribute_);
}

void ConsolePlatform::ClearToEndOfRow() {
  if (OnGrid()) {
    grid_.ClearToEndOfRow();
  } else {
    presenter_->ClearStreamToEndOfRow();
  }
}

void ConsolePlatform::GotoCell(uint8_t column, uint8_t row) {
  // Cells are placed only on the grid; the start-up mode is a stream.
  if (OnGrid()) grid_.GotoCell(column, row);
}

void ConsolePlatform::SetCursorVisible(bool visible) {
  grid_.SetCursorVisible(visible);
  presenter_->SetCursorVisible(visible);
}

uint8_t ConsolePlatform::Attribute() const {
  return OnGrid() ? grid_.Attribute() : streamAttribute_;
}

void ConsolePlatform::SetAttribute(uint8_t attribute) {
  if (OnGrid()) {
    grid_.SetAttribute(attribute);
  } else {
    streamAttribute_ = attribute;
  }
}

void ConsolePlatform::SetTextMode(uint8_t mode) {
  if (mode == mode_) return;
  Flush();
  panel_.width = 0;
  if (mode == kMode40x25) {
    grid_.SetMode(kMode40x25);
    mode_ = kMode40x25;
    presenter_->EnterGrid();
  } else {
    mode_ = kMode80x25;
    presenter_->LeaveGrid();
    streamAttribute_ = grid_.StartupAttribute();
    title_.clear();
  }
  Flush();
}

void ConsolePlatform::SetWindowTitle(std::string_view title) {
  if (!OnGrid() || title == title_) return;
  title_.assign(title);
  presenter_->SetTitle(title);
}

void ConsolePlatform::ShowSidePanel(const SidePanel& panel) {
  if (OnGrid()) panel_ = panel;
}

void ConsolePlatform::ShowGrid() {
  if (OnGrid()) presenter_->ShowCells(grid_.Cells(), panel_);
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(' ');
    line.append(argv[i]);
  }
  return line;
}

}  // namespace dutybell

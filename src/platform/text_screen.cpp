/*
 * Keeps a text-mode screen in memory as a grid of cells and routes console calls either to that
 * grid or to a stream. TextScreen decodes UTF-8 and stores it at a cursor counted from 1, with
 * wrapping, scrolling and wide characters that take two cells. ConsolePlatform sends each write to
 * the grid while OnGrid() holds and otherwise straight to the Presenter. Grid writes show nothing
 * by themselves: ShowGrid() hands the cells to the Presenter. SetTextMode() moves between the two
 * and resets the state that must not carry over.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/user_files.h"
#include "text/unicode.h"

namespace dutybell {

TextScreen::TextScreen(uint8_t startupAttribute)
    : startupAttribute_(startupAttribute), attribute_(startupAttribute) {
  SetMode(3);
}

void TextScreen::SetMode(uint8_t mode) {
  mode_ = mode;
  cols_ = (mode == 0 || mode == 1) ? 40 : 80;
  // Every cell is reset, not only those the new width uses, so no text laid out for another width
  // survives.
  for (TextCell& cell : cells_) cell = TextCell{' ', 0, startupAttribute_};
  column_ = 1;
  row_ = 1;
  attribute_ = startupAttribute_;
}

void TextScreen::Write(std::string_view text) {
  const std::size_t size = text.size();
  for (std::size_t at = 0; at < size;) {
    const uint8_t byte = static_cast<uint8_t>(text[at]);
    if (byte >= 32 && byte < 0x80 && byte != 127) {
      // Printable ASCII, one cell a byte: the run that fits the row is stored at once, and only
      // its two ends can meet half of a wide character.
      std::size_t run = 1;
      // Cells left in the row, the cursor's own included: at column 38 of 40 that is 3. column_
      // never rests past cols_, so at least one always fits.
      const std::size_t most = std::min(size - at, static_cast<std::size_t>(cols_ - column_ + 1));
      while (run < most) {
        const uint8_t next = static_cast<uint8_t>(text[at + run]);
        if (next < 32 || next >= 127) break;
        ++run;
      }
      TextCell* row = cells_ + Index(1, row_);
      const int first = column_ - 1;
      const int after = first + static_cast<int>(run);
      // The run starts on the right half of a wide character, so its left half is blanked but
      // keeps its colour.
      if (row[first].Character == kWideTail && first > 0)
        row[first - 1] = {' ', 0, row[first - 1].Attribute};
      // The run's last cell replaced the left half of a wide character, which leaves its right
      // half alone here.
      if (after < cols_ && row[after].Character == kWideTail)
        row[after] = {' ', 0, row[after].Attribute};
      for (int c = first; c < after; ++c)
        row[c] = TextCell{static_cast<char32_t>(text[at + (c - first)]), 0, attribute_};
      at += run;
      column_ = after + 1;
      if (column_ > cols_) {
        column_ = 1;
        LineFeed();
      }
    } else if (byte < 0x80) {
      // Put() acts on 13, 10 and 8 alone; any other control byte, such as 27, is stored in a cell
      // like a letter.
      ++at;
      Put(byte);
    } else {
      const char32_t character = DecodeUtf8(text, &at);
      if (KindOf(character) == CharKind::kNarrow) {
        Place(character, 1);
      } else {
        Put(character);
      }
    }
  }
}

void TextScreen::Put(char32_t character) {
  switch (character) {
    case 13:
      column_ = 1;
      return;
    case 10:
      // The column stays as it is, so a new line from the left edge needs CR as well as LF.
      LineFeed();
      return;
    case 8:
      if (column_ > 1) --column_;
      return;
    default:
      break;
  }
  const CharKind kind = character < 0x80 ? CharKind::kNarrow : KindOf(character);
  if (kind == CharKind::kInvisible) return;
  // A mark takes no cell of its own: it joins the character left of the cursor and the cursor
  // stays. After a wide character in columns 5 and 6 the cursor is at 7, column 6 holds the tail,
  // and the step back puts the mark on column 5. Only the first mark of a cell is kept.
  if (kind == CharKind::kMark) {
    if (column_ == 1 || character > 0xFFFF) return;
    int at = Index(column_ - 1, row_);
    if (cells_[at].Character == kWideTail && column_ > 2) --at;
    if (cells_[at].Mark == 0) cells_[at].Mark = static_cast<char16_t>(character);
    return;
  }
  const int width = kind == CharKind::kWide ? 2 : 1;
  // Placing the blank wraps the cursor to column 1, so the second Place() finds room for both
  // halves.
  if (width == 2 && column_ == cols_) {
    Place(' ', 1);  // no room for both halves: the row ends blank, the character goes on
  }
  Place(character, width);
}

void TextScreen::Blank(int column) {
  TextCell& cell = cells_[Index(column, row_)];
  cell.Character = ' ';
  cell.Mark = 0;
}

// A width of 2 needs column_ below cols_, or the tail would land in the next row; Put() sees to
// that. The cursor wraps as soon as the last column is filled, so filling the bottom row scrolls
// at once.
void TextScreen::Place(char32_t character, int width) {
  TextCell* row = cells_ + Index(1, row_);
  const int at = column_ - 1;
  const int after = at + width;
  // Half of a wide character left behind is blanked, as a terminal does.
  if (row[at].Character == kWideTail && at > 0)
    row[at - 1] = TextCell{' ', 0, row[at - 1].Attribute};
  if (after < cols_ && row[after].Character == kWideTail)
    row[after] = TextCell{' ', 0, row[after].Attribute};
  row[at] = TextCell{character, 0, attribute_};
  if (width == 2) row[at + 1] = TextCell{kWideTail, 0, attribute_};
  column_ += width;
  if (column_ > cols_) {
    column_ = 1;
    LineFeed();
  }
}

void TextScreen::LineFeed() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  // Rows lie cols_ cells apart without gaps, so one move shifts them all up; source and target
  // overlap, which memmove allows. The cursor stays on the bottom row, whose new cells take the
  // current attribute.
  std::memmove(static_cast<void*>(cells_), cells_ + cols_, sizeof(TextCell) * cols_ * (kRows - 1));
  TextCell* bottom = cells_ + cols_ * (kRows - 1);
  for (int c = 0; c < cols_; ++c) bottom[c] = TextCell{' ', 0, attribute_};
}

void TextScreen::ClearToEndOfRow() {
  // With the cursor on a right half, the left half lies outside the cleared range and would be
  // left alone.
  if (column_ > 1 && cells_[Index(column_, row_)].Character == kWideTail) Blank(column_ - 1);
  for (int c = column_; c <= cols_; ++c) cells_[Index(c, row_)] = TextCell{' ', 0, attribute_};
}

// Clamping keeps the cursor inside the grid, which the unchecked cell indexing elsewhere relies
// on: column 0 becomes 1, column 99 becomes cols_.
void TextScreen::GotoCell(int column, int row) {
  column_ = column < 1 ? 1 : (column > cols_ ? cols_ : column);
  row_ = row < 1 ? 1 : (row > kRows ? kRows : row);
}

std::string TextScreen::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= cols_; ++c) {
    const TextCell& cell = cells_[Index(c, row)];
    if (cell.Character == kWideTail) continue;
    AppendUtf8(cell.Character, &text);
    if (cell.Mark != 0) AppendUtf8(cell.Mark, &text);
  }
  return text;
}

// streamAttribute_ is read from grid_, so grid_ must be declared before it: members are
// initialised in declaration order.
ConsolePlatform::ConsolePlatform(Presenter* presenter)
    : presenter_(presenter), grid_(7), streamAttribute_(grid_.StartupAttribute()) {}

void ConsolePlatform::Write(std::string_view bytes) {
  if (OnGrid()) {
    grid_.Write(bytes);
    return;
  }
  presenter_->StreamText(bytes, streamAttribute_);
  // Keeps a long output from piling up in the presenter; shorter text waits for a later flush.
  if (presenter_->Backlog() >= kFlushAt) Flush();
}

void ConsolePlatform::WritePlain(std::string_view text) {
  if (OnGrid()) {
    grid_.Write(text);
    return;
  }
  presenter_->StreamPlainText(text, streamAttribute_);
  if (presenter_->Backlog() >= kFlushAt) Flush();
}

void ConsolePlatform::WriteAsRead(std::string_view text) {
  if (OnGrid()) {
    grid_.Write(text);
    return;
  }
  presenter_->StreamTextAsRead(text, streamAttribute_);
  if (presenter_->Backlog() >= kFlushAt) Flush();
}

void Presenter::StreamGivenText(std::string_view bytes, uint8_t attribute) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t codePoint = 0;
    const int length = DecodeUtf8Start(bytes.substr(i), &codePoint);
    const bool shown = length > 0 && codePoint >= 32 && codePoint != 127 &&
                       !(codePoint >= 0x80 && codePoint < 0xA0);
    if (shown) {
      text.append(bytes.substr(i, static_cast<std::size_t>(length)));
    } else {
      text.push_back('?');
    }
    // A byte that does not decode is skipped alone, so the loop always advances: a stray 9B gives
    // one '?', and so does the two-byte C2 9B, which decodes to a C1 control.
    i += length > 0 ? static_cast<std::size_t>(length) : 1;
  }
  StreamText(text, attribute);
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
  // Stream text still waiting goes out before the switch, so it lands on the screen it was written
  // for.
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
    // SetWindowTitle() drops a title equal to the last one, so without this the same title would
    // not be sent on the next grid.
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
    // An argument cannot contain a NUL, so the boundaries survive even where arguments hold
    // spaces: "a b" and "c" become "a b", NUL, "c".
    if (i > 1) line.push_back('\0');
    line.append(argv[i]);
  }
  return line;
}

std::string ConsolePlatform::EnvironmentValue(std::string_view name) {
  return PortEnvironmentValue(name);
}

std::string ConsolePlatform::UserFolderPath(UserFolder folder) {
  return PortUserFolderPath(folder);
}

bool ConsolePlatform::AppendRecords(std::string_view name, std::string_view header,
                                    std::string_view records, std::string* error) {
  return AppendRecordsToPortFile(name, header, records, error);
}

}  // namespace dutybell

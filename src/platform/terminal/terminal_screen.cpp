#include "platform/terminal/terminal_screen.h"

#include <cstdlib>

#include "platform/cp437.h"

namespace dutybell {

bool TerminalScreen::NoColorWanted() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

TerminalScreen::TerminalScreen(bool noColor, bool utf8)
    : noColor_(noColor), utf8_(utf8), grid_(7), renderer_(noColor, utf8) {
  streamAttribute_ = shownAttribute_ = grid_.StartupAttribute();
}

void TerminalScreen::Write(std::string_view bytes) {
  if (mode_ == kMode40x25) {
    grid_.Write(bytes);
    return;
  }
  for (char c : bytes) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte == '\r' || byte == '\n' || byte == '\b') {
      out_.push_back(c);
      continue;
    }
    const bool colours = streamIsTerminal_ && streamAttribute_ != shownAttribute_;
    if (byte >= 32 && byte < 127 && !colours) {
      out_.push_back(c);  // ASCII is its own glyph
      continue;
    }
    if (colours) {
      shownAttribute_ = streamAttribute_;
      touched_ = true;
      if (shownAttribute_ == grid_.StartupAttribute()) {
        out_.append("\x1b[0m");  // SGR 0: the terminal's own colours
      } else {
        Renderer::AppendAttribute(shownAttribute_, noColor_, false, &out_);
      }
    }
    AppendGlyph(byte, utf8_, &out_);
  }
}

void TerminalScreen::ClearToEndOfRow() {
  if (mode_ == kMode40x25) {
    grid_.ClearToEndOfRow();
  } else if (streamIsTerminal_) {
    out_.append("\x1b[K");  // EL 0: erase to the end of the line
  }
}

void TerminalScreen::GotoCell(uint8_t column, uint8_t row) {
  // Cells are placed only on the grid; the normal screen is a stream.
  if (mode_ == kMode40x25) grid_.GotoCell(column, row);
}

void TerminalScreen::SetCursorVisible(bool visible) {
  if (!consoleIsTerminal_) return;
  touched_ = true;
  out_.append(visible ? "\x1b[?25h" : "\x1b[?25l");  // DECTCEM: show or hide the cursor
}

uint8_t TerminalScreen::Attribute() const {
  return mode_ == kMode40x25 ? grid_.Attribute() : streamAttribute_;
}

void TerminalScreen::SetAttribute(uint8_t attribute) {
  if (mode_ == kMode40x25) {
    grid_.SetAttribute(attribute);
  } else {
    streamAttribute_ = attribute;
  }
}

void TerminalScreen::SetTextMode(uint8_t mode) {
  if (mode == mode_) return;
  if (mode == kMode40x25) {
    // The title in force is kept on the terminal's title stack and comes back at exit.
    out_.append(
        "\x1b[22;0t"   // XTWINOPS 22: push the title in force
        "\x1b[?1049h"  // save the cursor, to the alternate screen
        "\x1b[H"       // CUP: the cursor home
        "\x1b[2J");    // ED 2: erase the whole screen
    touched_ = true;
    grid_.SetMode(kMode40x25);
    renderer_.Invalidate();
    mode_ = kMode40x25;
  } else {
    RenderFrame();
    out_.append(kLeaveGrid);
    mode_ = kMode80x25;
    streamAttribute_ = shownAttribute_ = grid_.StartupAttribute();
    title_.clear();
  }
}

void TerminalScreen::SetWindowTitle(std::string_view title) {
  if (!consoleIsTerminal_ || mode_ != kMode40x25 || title == title_) return;
  title_.assign(title);
  out_.append("\x1b]0;");  // OSC 0: the window's title, up to the BEL
  for (char c : title) AppendGlyph(static_cast<uint8_t>(c), utf8_, &out_);  // never a control
  out_.append("\x07");  // BEL: the end of the OSC
}

void TerminalScreen::RenderFrame() {
  if (mode_ == kMode40x25) renderer_.Render(grid_.Cells(), &out_);
}

}  // namespace dutybell

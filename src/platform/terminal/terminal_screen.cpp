#include "platform/terminal/terminal_screen.h"

#include <cstdlib>
#include <cstring>

#include "platform/byte_scan.h"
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
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    const bool colours = streamIsTerminal_ && streamAttribute_ != shownAttribute_;
    if (!colours) {
      // ASCII is its own glyphs and the line ends are as they stand: runs of them are copied
      // as they are found, which keeps a long listing fast.
      const std::size_t start = out_.size();
      out_.resize(start + (size - i));
      char* to = out_.data() + start;
      for (;;) {
        const std::size_t run = CopyPrintableAscii(bytes.data() + i, size - i, to);
        to += run;
        i += run;
        if (i == size) break;
        const char c = bytes[i];
        if (c == '\r' && lineEndIsLf_ && i + 1 < size && bytes[i + 1] == '\n') {
          ++i;  // the CR of a line end is left to the terminal or dropped from a file
        } else if (c == '\r' || c == '\n' || c == '\b') {
          *to++ = c;
          ++i;
        } else {
          break;
        }
      }
      out_.resize(static_cast<std::size_t>(to - out_.data()));
      if (i == size) break;
    }
    const char c = bytes[i++];
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte == '\r' || byte == '\n' || byte == '\b') {
      // The CR of a line end is left to the terminal or dropped from a file.
      if (byte == '\r' && lineEndIsLf_ && i < size && bytes[i] == '\n') continue;
      out_.push_back(c);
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

void TerminalScreen::WriteGiven(std::string_view bytes) {
  if (mode_ == kMode40x25) {
    grid_.Write(bytes);
    return;
  }
  // The locale's own characters pass; a control byte (C0, DEL, and C1, as UTF-8 or as a byte of
  // an 8-bit code page) would act on the terminal, so it shows as '?', as does a byte that is
  // no UTF-8 where the locale is UTF-8.
  for (std::size_t i = 0; i < bytes.size();) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    std::size_t length = 1;
    bool shown = byte >= 32 && byte != 127;
    if (byte >= 0x80 && utf8_) {
      char32_t codePoint = 0;
      const int decoded = DecodeUtf8(bytes.substr(i), &codePoint);
      shown = decoded > 0 && codePoint >= 0xA0;
      length = decoded > 0 ? static_cast<std::size_t>(decoded) : 1;
    } else if (byte >= 0x80) {
      shown = byte >= 0xA0;
    }
    if (shown) {
      out_.append(bytes.data() + i, length);
    } else {
      out_.push_back('?');
    }
    i += length;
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

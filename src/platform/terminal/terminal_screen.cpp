#include "platform/terminal/terminal_screen.h"

#include <cstdlib>
#include <cstring>

#include "platform/terminal/attention.h"
#include "text/byte_scan.h"
#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace dutybell {

namespace {

// A character as the stream's copy found it: its code point and where it ends.
struct Decoded {
  char32_t character = 0;
  std::size_t end = 0;
};

// The length of the run from `at` that a UTF-8 terminal shows as it stands: printable ASCII,
// line feeds and whole characters that are their own glyphs. The character that ends it, when one
// does and is beyond ASCII, is left decoded in `stopper`, so that nothing is decoded twice.
std::size_t ShownAsItStands(std::string_view text, std::size_t at, Decoded* stopper) {
  Utf8RunEnd end;
  const std::size_t run = Utf8Run(
      text.data() + at, text.size() - at, PrintableAsciiLines{},
      [](char32_t character) {
        // Up to the first combining mark every character from U+00A0 on is its own glyph.
        if (character >= 0xA0 && character < 0x300) return true;
        return character >= 0xA0 && character != 0xFFFD && GlyphOf(character) == character &&
               KindOf(character) != CharKind::kInvisible;
      },
      &end);
  stopper->end = 0;
  if (end.size != 0) {
    *stopper = {end.character, at + run + end.size};
  } else if (end.cut) {
    *stopper = {0xFFFD, at + run + 1};  // cut off by the end of the text: no character
  }
  return run;
}

}  // namespace

bool TerminalScreen::NoColorWanted() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

TerminalScreen::TerminalScreen(bool noColor, bool utf8)
    : noColor_(noColor), utf8_(utf8), oscUtf8_(utf8), renderer_(noColor, utf8) {}

void TerminalScreen::ShowAttribute(uint8_t attribute) {
  if (!streamIsTerminal_ || attribute == shownAttribute_) return;
  shownAttribute_ = attribute;
  touched_ = true;
  if (shownAttribute_ == kStartupAttribute) {
    out_.append("\x1b[0m");  // SGR 0: the terminal's own colours
  } else {
    Renderer::AppendAttribute(shownAttribute_, noColor_, false, &out_);
  }
}

void TerminalScreen::StreamText(std::string_view text, uint8_t attribute) {
  const std::size_t size = text.size();
  Decoded stopper;
  for (std::size_t i = 0; i < size;) {
    const bool colours = streamIsTerminal_ && attribute != shownAttribute_;
    stopper.end = 0;
    if (!colours) {
      // ASCII is its own glyphs, and so to a UTF-8 terminal is nearly every other character;
      // the line ends are as they stand: runs of them are copied as they are found, which keeps
      // a long listing of any script fast.
      for (;;) {
        const std::size_t run = utf8_ ? ShownAsItStands(text, i, &stopper)
                                      : PrintableAsciiRun(text.data() + i, size - i);
        out_.append(text.data() + i, run);
        i += run;
        if (i == size || stopper.end != 0) break;
        const char c = text[i];
        if (c == '\r' && lineEndIsLf_ && i + 1 < size && text[i + 1] == '\n') {
          ++i;  // the CR of a line end is left to the terminal or dropped from a file
        } else if (c == '\r' || c == '\n' || c == '\b') {
          out_.push_back(c);
          ++i;
        } else {
          break;
        }
      }
      if (i == size) break;
    }
    const char c = text[i];
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte == '\r' || byte == '\n' || byte == '\b') {
      ++i;
      // The CR of a line end is left to the terminal or dropped from a file.
      if (byte == '\r' && lineEndIsLf_ && i < size && text[i] == '\n') continue;
      out_.push_back(c);
      continue;
    }
    const std::size_t start = i;
    char32_t character = byte;
    if (stopper.end != 0) {
      character = stopper.character;
      i = stopper.end;
    } else if (byte < 0x80) {
      ++i;
    } else {
      character = DecodeUtf8(text, &i);
    }
    const CharKind kind = character < 0x80 ? CharKind::kNarrow : KindOf(character);
    // A mark rides on the character before it, which a terminal without UTF-8 shows bare.
    if (kind == CharKind::kInvisible || (kind == CharKind::kMark && !utf8_)) continue;
    ShowAttribute(attribute);
    if (utf8_ && character >= 0xA0 && character != 0xFFFD && GlyphOf(character) == character) {
      out_.append(text.data() + start, i - start);  // shown as itself: its bytes as they came
    } else {
      AppendGlyph(character, utf8_, &out_);
      // Its look-alike and a blank keep the two columns a wide character takes, as on the grid,
      // so what the line editor erases of it is what was shown.
      if (!utf8_ && kind == CharKind::kWide) out_.push_back(' ');
    }
  }
}

void TerminalScreen::StreamTextAsRead(std::string_view text, uint8_t attribute) {
  if (!streamIsTerminal_) {
    out_.append(text);  // a file or a pipe keeps the lines' own bytes
    return;
  }
  EachRunAndTab(
      text, [&](std::string_view run) { StreamText(run, attribute); },
      [&] { out_.push_back('\t'); });
}

void TerminalScreen::StreamGivenText(std::string_view bytes, uint8_t attribute) {
  ShowAttribute(attribute);
  // The locale's own characters pass; a control byte (C0, DEL, and C1, as UTF-8 or as a byte of
  // an 8-bit code page) would act on the terminal, so it shows as '?', as does a byte that is
  // no UTF-8 where the locale is UTF-8.
  for (std::size_t i = 0; i < bytes.size();) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    std::size_t length = 1;
    bool shown = byte >= 32 && byte != 127;
    if (byte >= 0x80 && utf8_) {
      char32_t codePoint = 0;
      const int decoded = DecodeUtf8Start(bytes.substr(i), &codePoint);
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

void TerminalScreen::ClearStreamToEndOfRow() {
  if (streamIsTerminal_) out_.append("\x1b[K");  // EL 0: erase to the end of the line
}

void TerminalScreen::SetCursorVisible(bool visible) {
  if (!consoleIsTerminal_) return;
  touched_ = true;
  out_.append(visible ? "\x1b[?25h" : "\x1b[?25l");  // DECTCEM: show or hide the cursor
}

void TerminalScreen::EnterGrid() {
  // The title in force is kept on the terminal's title stack and comes back at exit.
  out_.append(
      "\x1b[22;0t"   // XTWINOPS 22: push the title in force
      "\x1b[?1049h"  // save the cursor, to the alternate screen
      "\x1b[H"       // CUP: the cursor home
      "\x1b[2J");    // ED 2: erase the whole screen
  touched_ = true;
  renderer_.Invalidate();
  shownTitle_.clear();  // the title pushed is the user's: ours is sent again
}

void TerminalScreen::LeaveGrid() {
  out_.append(kLeaveGrid);
  shownAttribute_ = kStartupAttribute;
}

void TerminalScreen::SetTitle(std::string_view title) {
  if (!consoleIsTerminal_ || !titles_) return;
  // Sent only when it changes: each second while the time runs, never while it is up or paused.
  std::string shown;
  AppendOscText(title, oscUtf8_, &shown);  // never a control
  if (shown == shownTitle_) return;
  shownTitle_ = shown;
  out_.append("\x1b]0;");  // OSC 0: the window's title, up to the BEL
  out_.append(shown);
  out_.append("\x07");  // BEL: the end of the OSC
}

}  // namespace dutybell

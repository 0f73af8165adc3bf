#ifndef DUTYBELL_TEXT_CP437_H_
#define DUTYBELL_TEXT_CP437_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace dutybell {

/// The character a code page 437 code stands for in text: codes below 128 (the controls too) as
/// themselves, 255 as the no-break space, the rest as their glyph's character.
char32_t Cp437ToUnicode(uint8_t byte);

/// The code page 437 code of a character, or -1 when the code page has none: the inverse of
/// Cp437ToUnicode.
int UnicodeToCp437(char32_t character);

/// The character a cell shows for a character: code 0 as a blank, the other controls below 32
/// and 127 as their code page 437 glyphs (so no text reaches a terminal as a control), the C1
/// controls and the line and paragraph separators as '?', everything else as itself.
char32_t GlyphOf(char32_t character);

/// UTF-8 text with each control byte (1 to 31, and 127) as the character of its glyph, so that
/// a name shows its backspace instead of acting on the screen; code 0, a blank wherever it is
/// shown, stays.
std::string ControlsAsGlyphs(std::string_view text);
/// The text holds a byte that ControlsAsGlyphs changes.
bool HasControlBytes(std::string_view text);

/// Appends what shows a character: its glyph in UTF-8 or, for a terminal that shows no UTF-8,
/// the ASCII character that looks most like it (rules as '-' and '|', corners and crossings as
/// '+', blocks as '#', letters without their accents, dashes and quotes as '-', '\'' and '"'),
/// else '?'.
void AppendGlyph(char32_t character, bool utf8, std::string* out);

/// Appends UTF-8 text as AppendGlyph shows each character, less those that are never drawn
/// (and, without UTF-8, the combining marks, whose letters are shown bare).
void AppendGlyphs(std::string_view text, bool utf8, std::string* out);

}  // namespace dutybell

#endif  // DUTYBELL_TEXT_CP437_H_

#ifndef DUTYBELL_DEVICES_TEXT_CELL_H_
#define DUTYBELL_DEVICES_TEXT_CELL_H_

#include <cstdint>

namespace dutybell {

/// One cell of the emulated screen: a character and its colour attribute, as the PC's two bytes
/// were, with room for any character. A wide character takes its cell and the next, which holds
/// kWideTail; a combining mark rides on the cell of the character it joins. All zeros is the
/// blank cell that clearing the video memory leaves.
struct TextCell {
  char32_t Character;
  char16_t Mark;  // 0, or a combining mark drawn with the character
  uint8_t Attribute;

  friend bool operator==(const TextCell& a, const TextCell& b) {
    return a.Character == b.Character && a.Mark == b.Mark && a.Attribute == b.Attribute;
  }
};

/// The right half of a wide character: no character of its own.
inline constexpr char32_t kWideTail = 0xFFFFFFFF;

}  // namespace dutybell

#endif  // DUTYBELL_DEVICES_TEXT_CELL_H_

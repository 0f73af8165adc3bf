#ifndef DUTYBELL_PLATFORM_KEY_CODES_H_
#define DUTYBELL_PLATFORM_KEY_CODES_H_

namespace dutybell {

// The character codes of the keys the program gives a meaning of its own.
inline constexpr int kKeyCtrlC = 3;
inline constexpr int kKeyCtrlD = 4;
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyCtrlZ = 26;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyDelete = 127;  // what most terminals send for the Backspace key

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_KEY_CODES_H_

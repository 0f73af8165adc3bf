#ifndef DUTYBELL_CONSOLE_CONSOLE_H_
#define DUTYBELL_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <string_view>

namespace dutybell {

// The console's state.
extern uint8_t ScreenCols;
extern uint8_t ScreenRows;
extern bool SavedModeRecorded;
extern uint8_t SavedMode;
extern uint8_t* VideoMemory;

/// Puts the console's state back to its start-up values.
void ResetConsole();

/// Waits for a key if none is waiting and gives its character code (0 for keys without one,
/// and at the end of input).
uint8_t GetKey();
bool KeyWaiting();
void GotoCell(uint8_t column, uint8_t row);
/// Writes the character count + 1 times.
void WriteRepeated(uint8_t count, char character);
void WriteText(std::string_view text);
void WriteLine(std::string_view text);
void EndLine();
void WriteLineClear(std::string_view text);
void WriteCentered(std::string_view text);
void EnterNarrowMode();
void RestoreTextMode();
uint8_t CurrentSecond();
void SoundAlarm();
void DrawRule();
void ClearVideoMemory();
void SetColor(uint8_t color);
void WaitForKey();

}  // namespace dutybell

#endif  // DUTYBELL_CONSOLE_CONSOLE_H_

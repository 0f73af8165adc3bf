#ifndef DUTYBELL_CONSOLE_CONSOLE_H_
#define DUTYBELL_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace dutybell {

/// What Ctrl-C means where the program waits for keys.
enum class InterruptKey : uint8_t {
  kEndsProgram,   // the terminal is restored and the program ends with kExitInterrupted
  kActsAsEscape,  // read as ESC: the run ends as by its quit key
  kIsAKey,        // read as code 3, for the caller to judge
};

// The console's state. The screen's rows (kScreenRows) and its cells (Host().VideoCells()) are
// the platform's to know.
extern InterruptKey InterruptMeaning;
extern uint8_t ScreenCols;
/// The text mode EnterNarrowMode left, which RestoreTextMode returns to; none before it ran.
extern std::optional<uint8_t> SavedMode;

/// Puts the console's state back to its start-up values.
void ResetConsole();

/// Makes the console the one judge of Ctrl-C, also where the platform waits on something else
/// (a task file that is slow to come); the program calls it first.
void StartConsole();
/// Waits for a key: its character code, Ctrl-C as InterruptMeaning makes it, or kEndOfInput.
int ReadKey();
/// Waits for a key if none is waiting and gives its character (0 for keys without one, and at
/// the end of input).
char32_t GetKey();
bool KeyWaiting();
void GotoCell(uint8_t column, uint8_t row);
/// Writes the character (UTF-8) count + 1 times.
void WriteRepeated(uint8_t count, std::string_view character);
void WriteText(std::string_view text);
/// Text the user gave, such as a file name, shown as given rather than as the program's UTF-8.
void WriteGiven(std::string_view text);
void WriteLine(std::string_view text);
void EndLine();
void WriteLineClear(std::string_view text);
void WriteCentered(std::string_view text);
/// Takes the terminal for keys or the grid; without one that can serve, ends the program through
/// FatalError, saying why.
void TakeTerminal(TerminalUse use);
/// Takes the terminal for the grid and switches to the 40 x 25 mode.
void EnterNarrowMode();
void RestoreTextMode();
uint8_t CurrentSecond();
void SoundAlarm();
void DrawRule();
void ClearVideoMemory();
void SetColor(uint8_t color);
/// "Hit a key to continue.", then waits for a key (keys typed ahead are passed over): its
/// character.
char32_t WaitForKey();

/// Restores the start-up text mode if it was left, writes the message as one line to the error
/// stream and ends the program with kExitFailed.
[[noreturn]] void FatalError(std::string_view message);

/// A piece of a message: the program's own text, or text the user or the system gave (a file
/// name), which is shown as given.
struct MessagePiece {
  std::string_view text;
  bool given = false;
};
inline MessagePiece Given(std::string_view text) { return {text, true}; }
/// FatalError with a message made of pieces.
[[noreturn]] void FatalError(std::initializer_list<MessagePiece> pieces);

/// Ends the program with `code`; a finished check or usage text whose output could not be
/// written ends with kExitFailed instead, saying why on the error stream.
[[noreturn]] void EndProgram(int code);

}  // namespace dutybell

#endif  // DUTYBELL_CONSOLE_CONSOLE_H_

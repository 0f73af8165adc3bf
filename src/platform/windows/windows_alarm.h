#ifndef DUTYBELL_PLATFORM_WINDOWS_WINDOWS_ALARM_H_
#define DUTYBELL_PLATFORM_WINDOWS_WINDOWS_ALARM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dutybell {

/// Flashes the console's window in the taskbar until it is brought to the front.
void FlashConsoleWindow();
/// Starts DUTYBELL_ON_ALARM with the system's cmd.exe /d /s /c beside the timer, DUTYBELL_EVENT and
/// DUTYBELL_TASK in its environment, with no console of its own to write on; nothing is waited for.
void StartAlarmCommand(std::string_view taskName);
/// The progress sequence to send, "" where the console is not one known to show it (Windows
/// Terminal, ConEmu; DUTYBELL_PROGRESS decides) or nothing changed since the last.
std::string ConsoleProgressSequence(Progress state, uint8_t percent);
/// What clears the progress on the way out.
const char* ProgressClearSequence();

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_WINDOWS_WINDOWS_ALARM_H_

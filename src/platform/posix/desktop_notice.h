#ifndef DUTYBELL_PLATFORM_POSIX_DESKTOP_NOTICE_H_
#define DUTYBELL_PLATFORM_POSIX_DESKTOP_NOTICE_H_

#include <string_view>

namespace dutybell {

/// The desktop's own notification of a time-up, for a terminal that shows none: the
/// freedesktop Notify call on the user's session bus. A helper makes it, the program itself
/// started again in a hidden mode, so the bus library is loaded there and never here, and a bus
/// that answers slowly or never costs the timer nothing. No bus, no library or no service on it:
/// nothing happens, and nothing is said.
///
/// Starts the helper for the task whose time has come up and returns at once.
void SendDesktopNotice(std::string_view taskName);

/// Whether the program was started as that helper.
bool IsNoticeHelper(int argc, char** argv);
/// The helper: sends the notification and waits a few seconds at most for the service to take
/// it. Never returns.
[[noreturn]] void RunNoticeHelper(char** argv);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_POSIX_DESKTOP_NOTICE_H_

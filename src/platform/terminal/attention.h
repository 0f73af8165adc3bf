#ifndef DUTYBELL_PLATFORM_TERMINAL_ATTENTION_H_
#define DUTYBELL_PLATFORM_TERMINAL_ATTENTION_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dutybell {

/// How a time-up reaches a person who is not looking at the grid: the desktop-notification
/// sequence the terminal understands (DUTYBELL_NOTIFY), whether it shows progress in its tab or
/// taskbar (DUTYBELL_PROGRESS), and the multiplexer between the program and the terminal.
enum class NotifyForm : uint8_t { kOff, kOsc777, kOsc9, kOsc99 };
enum class Multiplexer : uint8_t { kNone, kTmux, kScreen };
struct Attention {
  NotifyForm notify = NotifyForm::kOff;
  bool progress = false;
  Multiplexer multiplexer = Multiplexer::kNone;
};

/// A variable of the environment, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

/// What the environment asks for: `auto` (or nothing, or a value that means nothing) sends a
/// notification, and progress, only where the terminal is known to understand it; inside tmux
/// or GNU screen the terminal outside is judged.
Attention ChooseAttention(const EnvironmentLookup& environment);

/// "Dutybell: NAME — time is up" as `form` sends it, with the name's characters (UTF-8) as
/// glyphs (never a control), wrapped for the multiplexer; "" for kOff.
std::string NotificationSequence(NotifyForm form, std::string_view taskName, bool utf8,
                                 Multiplexer multiplexer);

/// The tab's or taskbar's progress (ConEmu's OSC 9;4), wrapped for the multiplexer.
std::string ProgressSequence(Progress state, uint8_t percent, Multiplexer multiplexer);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_TERMINAL_ATTENTION_H_

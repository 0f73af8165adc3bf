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
/// kBus is the desktop's own notification service, for a terminal that shows none.
enum class NotifyForm : uint8_t { kOff, kOsc777, kOsc9, kOsc99, kBus };
enum class Multiplexer : uint8_t { kNone, kTmux, kScreen };
struct Attention {
  NotifyForm notify = NotifyForm::kOff;
  bool progress = false;
  Multiplexer multiplexer = Multiplexer::kNone;
  /// The terminal keeps a stack of titles, so the one it had comes back at the end; where it
  /// has none the title is left as the user had it.
  bool titleStack = true;
  /// `auto` inside tmux: the terminal outside is asked of tmux before the first time-up, and
  /// the form is chosen then.
  bool askTmux = false;
};

/// A variable of the environment, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

/// What the environment asks for: `auto` (or nothing, or a value that means nothing) sends a
/// notification, and progress, only where the terminal is known to understand it; inside tmux
/// or GNU screen the terminal outside is judged.
Attention ChooseAttention(const EnvironmentLookup& environment);

/// Inside tmux, what the user asked for (`auto`) once tmux has said which terminal its client
/// is (`clientTerm`, "" when none is attached) and whether it passes sequences through
/// (`passthrough`, "" from a tmux that always does): the terminal's own form where it is known
/// (from the environment or the client's name) to show one and tmux lets it through, else the
/// desktop's.
NotifyForm ChooseTmuxNotification(const Attention& chosen, std::string_view clientTerm,
                                  std::string_view passthrough);

/// Whether an OSC string (a title, a notification) may carry UTF-8: GNU screen cuts each
/// character of one to its low byte, which could turn a letter into a control, so through it
/// only printable ASCII goes.
inline bool OscTakesUtf8(bool utf8, Multiplexer multiplexer) {
  return utf8 && multiplexer != Multiplexer::kScreen;
}

/// Appends text for an OSC string: each character's glyph in UTF-8 or, with `utf8` false, as
/// its ASCII look-alike, so that nothing in it is a control: printable ASCII alone without UTF-8.
void AppendOscText(std::string_view text, bool utf8, std::string* out);

/// "Dutybell: NAME — time is up" as `form` sends it, with the name's characters as glyphs
/// (never a control; printable ASCII alone inside GNU screen), wrapped for the multiplexer; ""
/// for kOff and kBus.
std::string NotificationSequence(NotifyForm form, std::string_view taskName, bool utf8,
                                 Multiplexer multiplexer);

/// The tab's or taskbar's progress (ConEmu's OSC 9;4), wrapped for the multiplexer.
std::string ProgressSequence(Progress state, uint8_t percent, Multiplexer multiplexer);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_TERMINAL_ATTENTION_H_

#include "platform/terminal/attention.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/cp437.h"
#include "text/text_utils.h"

namespace dutybell {
namespace {

bool Is(const char* value, const char* wanted) {
  return value != nullptr && std::strcmp(value, wanted) == 0;
}

bool StartsWith(const char* value, const char* prefix) {
  return value != nullptr && std::strncmp(value, prefix, std::strlen(prefix)) == 0;
}

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// The number a version's part begins with ("3" of "3a"), 0 for none, and the rest after it.
int64_t LeadingNumber(std::string_view* text) {
  std::size_t digits = 0;
  while (digits < text->size() && (*text)[digits] >= '0' && (*text)[digits] <= '9') ++digits;
  int64_t value = 0;
  if (!ParseCount(text->substr(0, digits), 9, 999999999, &value)) value = 0;
  text->remove_prefix(digits);
  return value;
}

// Major and minor of a version text such as "1.2.3"; 0.0 when it does not read as one.
bool VersionAtLeast(const char* version, int64_t major, int64_t minor) {
  if (version == nullptr) return false;
  std::string_view text = version;
  const int64_t gotMajor = LeadingNumber(&text);
  int64_t gotMinor = 0;
  if (text.starts_with('.')) {
    text.remove_prefix(1);
    gotMinor = LeadingNumber(&text);
  }
  return gotMajor > major || (gotMajor == major && gotMinor >= minor);
}

// What the terminal is known to do, from what it puts in the environment of its shells. A
// terminal not named here gets neither sequence: one that does not parse an OSC it does not
// know could print it as text.
Attention KnownTerminal(const EnvironmentLookup& environment, bool inMultiplexer) {
  // Inside a multiplexer TERM_PROGRAM and TERM name the multiplexer; what the terminal
  // outside set is still inherited.
  const char* program = inMultiplexer ? nullptr : environment("TERM_PROGRAM");
  const char* term = inMultiplexer ? nullptr : environment("TERM");
  const char* version = environment("TERM_PROGRAM_VERSION");
  Attention known;
  // VTE shows OSC 777 only where the desktop's build carries a patch for it, and says nothing
  // elsewhere: the desktop's own notification reaches the person on every VTE.
  known.notify = NotifyForm::kBus;
  if (Is(program, "iTerm.app") || Is(environment("LC_TERMINAL"), "iTerm2")) {
    known.notify = NotifyForm::kOsc9;  // any OSC 9 text is a notification there: no progress
  } else if (Set(environment("KITTY_WINDOW_ID")) || Is(term, "xterm-kitty")) {
    known.notify = NotifyForm::kOsc99;
  } else if (Is(program, "ghostty")) {
    known.notify = NotifyForm::kOsc777;
    known.progress = VersionAtLeast(version, 1, 2);  // before 1.2, OSC 9;4 was a notification
  } else if (Is(program, "WezTerm") || StartsWith(term, "foot")) {
    // Both show any OSC 9 text as a notification too, so no progress there.
    known.notify = NotifyForm::kOsc777;
  } else if (Set(environment("WT_SESSION")) || Set(environment("ConEmuPID")) ||
             Set(environment("KONSOLE_VERSION")) || Is(program, "mintty")) {
    // Windows Terminal, ConEmu (whose other OSC 9 texts are commands, one a modal message
    // box, so no notification), Konsole, mintty.
    known.progress = true;
  }
  // rxvt keeps no stack of titles: a title set there would outlive the program.
  known.titleStack = !StartsWith(term, "rxvt");
  return known;
}

NotifyForm FormForTerminalName(std::string_view term) {
  if (term == "xterm-kitty") return NotifyForm::kOsc99;
  if (term.substr(0, 4) == "foot") return NotifyForm::kOsc777;
  return NotifyForm::kBus;
}

// ST, the string terminator; inside GNU screen's passthrough, which ends at the first ST, the
// inner sequence ends with the other terminator xterm defined for OSC.
const char* Terminator(Multiplexer multiplexer) {
  return multiplexer == Multiplexer::kScreen ? "\x07" : "\x1b\\";
}

std::string Wrapped(const std::string& sequence, Multiplexer multiplexer) {
  switch (multiplexer) {
    case Multiplexer::kNone:
      return sequence;
    case Multiplexer::kTmux: {
      // tmux's passthrough: a DCS for tmux, every ESC inside doubled.
      std::string out = "\x1bPtmux;";
      for (char c : sequence) {
        if (c == '\x1b') out.push_back('\x1b');
        out.push_back(c);
      }
      return out + "\x1b\\";
    }
    case Multiplexer::kScreen:
      return "\x1bP" + sequence + "\x1b\\";  // GNU screen passes a DCS's text through
  }
  return sequence;
}

}  // namespace

Attention ChooseAttention(const EnvironmentLookup& environment) {
  Attention chosen;
  // GNU screen decides where both are set: screen run inside tmux, or tmux inside screen, cuts
  // OSC strings all the same, and its passthrough is the one that reaches out.
  if (Set(environment("STY"))) {
    chosen.multiplexer = Multiplexer::kScreen;
  } else if (Set(environment("TMUX"))) {
    chosen.multiplexer = Multiplexer::kTmux;
  }
  const Attention known = KnownTerminal(environment, chosen.multiplexer != Multiplexer::kNone);
  chosen.titleStack = known.titleStack;
  const char* notify = environment("DUTYBELL_NOTIFY");
  if (Is(notify, "off")) {
    chosen.notify = NotifyForm::kOff;
  } else if (Is(notify, "osc777")) {
    chosen.notify = NotifyForm::kOsc777;
  } else if (Is(notify, "osc9")) {
    chosen.notify = NotifyForm::kOsc9;
  } else if (Is(notify, "osc99")) {
    chosen.notify = NotifyForm::kOsc99;
  } else if (Is(notify, "dbus")) {
    chosen.notify = NotifyForm::kBus;
  } else {
    chosen.notify = known.notify;
    // Only TERM tells some terminals apart (foot), and tmux replaces it; and a tmux of today
    // lets no sequence through unless told to: tmux itself is asked.
    chosen.askTmux = chosen.multiplexer == Multiplexer::kTmux;
  }
  const char* progress = environment("DUTYBELL_PROGRESS");
  chosen.progress = Is(progress, "on") || (!Is(progress, "off") && known.progress);
  return chosen;
}

NotifyForm ChooseTmuxNotification(const Attention& chosen, std::string_view clientTerm,
                                  std::string_view passthrough) {
  if (!chosen.askTmux) return chosen.notify;
  // tmux 3.3 and later drop a passthrough unless allow-passthrough is on; before, it always
  // passed, and the option has no value.
  const bool passes =
      passthrough.empty() || passthrough == "1" || passthrough == "on" || passthrough == "all";
  if (!passes) return NotifyForm::kBus;
  return chosen.notify != NotifyForm::kBus ? chosen.notify : FormForTerminalName(clientTerm);
}

void AppendOscText(std::string_view text, bool utf8, std::string* out) {
  const std::size_t start = out->size();
  AppendGlyphs(text, utf8, out);
  if (utf8) return;
  // The look-alikes are printable ASCII; whatever the tables say, nothing else gets through.
  for (std::size_t i = start; i < out->size(); ++i) {
    const char c = (*out)[i];
    if (c < 0x20 || c > 0x7e) (*out)[i] = '?';
  }
}

std::string NotificationSequence(NotifyForm form, std::string_view taskName, bool utf8,
                                 Multiplexer multiplexer) {
  if (form == NotifyForm::kOff || form == NotifyForm::kBus) return "";
  utf8 = OscTakesUtf8(utf8, multiplexer);
  std::string name;
  AppendOscText(taskName, utf8, &name);  // never a control
  if (form == NotifyForm::kOsc777) {
    std::replace(name.begin(), name.end(), ';', ',');  // a semicolon would cut the body short
  }
  const std::string upText = std::string(utf8 ? " \xe2\x80\x94 " : " - ") + "time is up";
  std::string sequence;
  switch (form) {
    case NotifyForm::kOsc777:  // urxvt's notify, as VTE, foot, WezTerm and Ghostty take it
      sequence = "\x1b]777;notify;Dutybell;" + name + upText;
      break;
    case NotifyForm::kOsc9:  // iTerm2's notification
      sequence = "\x1b]9;Dutybell: " + name + upText;
      break;
    case NotifyForm::kOsc99:  // kitty's, a title alone
      sequence = "\x1b]99;;Dutybell: " + name + upText;
      break;
    case NotifyForm::kOff:
    case NotifyForm::kBus:
      break;
  }
  return Wrapped(sequence + Terminator(multiplexer), multiplexer);
}

std::string ProgressSequence(Progress state, uint8_t percent, Multiplexer multiplexer) {
  std::string sequence = "\x1b]9;4;";  // ConEmu's progress, as Windows Terminal shows it
  sequence += std::to_string(static_cast<int>(state));
  sequence += ';';
  sequence += std::to_string(static_cast<int>(percent));
  return Wrapped(sequence + Terminator(multiplexer), multiplexer);
}

}  // namespace dutybell

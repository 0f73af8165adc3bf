#include "platform/terminal/attention.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace dutybell {
namespace {

using Env = std::map<std::string, std::string>;

Attention Choose(const Env& env) {
  return ChooseAttention([&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(AttentionTest, TheTerminalsEnvironmentChoosesWhatItIsSent) {
  using N = NotifyForm;
  using M = Multiplexer;
  struct Case {
    Env env;
    N notify;
    bool progress;
    M multiplexer;
  } cases[] = {
      // Where the terminal is not known to show a notification, the desktop shows it.
      {{{"TERM", "xterm-256color"}}, N::kBus, false, M::kNone},
      {{{"TERM_PROGRAM", "iTerm.app"}}, N::kOsc9, false, M::kNone},
      {{{"KITTY_WINDOW_ID", "1"}}, N::kOsc99, false, M::kNone},
      {{{"TERM", "xterm-kitty"}}, N::kOsc99, false, M::kNone},
      {{{"TERM_PROGRAM", "WezTerm"}}, N::kOsc777, false, M::kNone},
      {{{"TERM_PROGRAM", "ghostty"}, {"TERM_PROGRAM_VERSION", "1.1.3"}},
       N::kOsc777,
       false,
       M::kNone},
      {{{"TERM_PROGRAM", "ghostty"}, {"TERM_PROGRAM_VERSION", "1.2.0"}},
       N::kOsc777,
       true,
       M::kNone},
      {{{"TERM", "foot"}}, N::kOsc777, false, M::kNone},
      // VTE shows OSC 777 only in some desktops' builds.
      {{{"VTE_VERSION", "7600"}}, N::kBus, false, M::kNone},
      {{{"WT_SESSION", "0f1e"}}, N::kBus, true, M::kNone},
      {{{"ConEmuPID", "42"}}, N::kBus, true, M::kNone},
      {{{"KONSOLE_VERSION", "240802"}}, N::kBus, true, M::kNone},
      // Inside tmux its own TERM_PROGRAM says nothing of the terminal; what that left does.
      {{{"TMUX", "/run/tmux/default,4242,0"}, {"TERM_PROGRAM", "tmux"}, {"KITTY_WINDOW_ID", "3"}},
       N::kOsc99,
       false,
       M::kTmux},
      {{{"TMUX", "/run/tmux/default,4242,0"}, {"TERM_PROGRAM", "ghostty"}},
       N::kBus,
       false,
       M::kTmux},
      {{{"STY", "1.pts"}, {"KITTY_WINDOW_ID", "3"}}, N::kOsc99, false, M::kScreen},
      // GNU screen inside tmux, or tmux inside it: screen's rules hold.
      {{{"STY", "1.pts"}, {"TMUX", "/run/tmux/default,4242,0"}}, N::kBus, false, M::kScreen},
      // The user's word over the guess.
      {{{"DUTYBELL_NOTIFY", "osc9"}}, N::kOsc9, false, M::kNone},
      {{{"DUTYBELL_NOTIFY", "dbus"}, {"KITTY_WINDOW_ID", "1"}}, N::kBus, false, M::kNone},
      {{{"DUTYBELL_NOTIFY", "off"}, {"KITTY_WINDOW_ID", "1"}}, N::kOff, false, M::kNone},
      {{{"DUTYBELL_NOTIFY", "loud"}, {"KITTY_WINDOW_ID", "1"}}, N::kOsc99, false, M::kNone},
      {{{"DUTYBELL_NOTIFY", "osc777"}, {"DUTYBELL_PROGRESS", "on"}}, N::kOsc777, true, M::kNone},
      {{{"DUTYBELL_PROGRESS", "off"}, {"WT_SESSION", "0f1e"}}, N::kBus, false, M::kNone},
  };
  for (const Case& c : cases) {
    const Attention got = Choose(c.env);
    std::string what;
    for (const auto& [name, value] : c.env) what.append(name).append("=").append(value).append(" ");
    EXPECT_EQ(got.notify, c.notify) << what;
    EXPECT_EQ(got.progress, c.progress) << what;
    EXPECT_EQ(got.multiplexer, c.multiplexer) << what;
  }
}

TEST(AttentionTest, TmuxIsAskedOnlyWhenTheUserLeftTheChoiceToUs) {
  const Env tmux = {{"TMUX", "/run/tmux/default,4242,0"}};
  EXPECT_TRUE(Choose(tmux).askTmux);
  EXPECT_FALSE(Choose({{"TMUX", "/t,1,0"}, {"DUTYBELL_NOTIFY", "osc777"}}).askTmux);
  EXPECT_FALSE(Choose({{"TMUX", "/t,1,0"}, {"STY", "1.pts"}}).askTmux);
  EXPECT_FALSE(Choose({{"TERM", "foot"}}).askTmux);
  // rxvt has no stack of titles; inside a multiplexer the multiplexer keeps the title.
  EXPECT_FALSE(Choose({{"TERM", "rxvt-unicode-256color"}}).titleStack);
  EXPECT_TRUE(Choose({{"TERM", "xterm-256color"}}).titleStack);
}

TEST(AttentionTest, TmuxsAnswerChoosesTheFormItLetsThrough) {
  using N = NotifyForm;
  const Attention asked = Choose({{"TMUX", "/t,1,0"}});
  const Attention kitty = Choose({{"TMUX", "/t,1,0"}, {"KITTY_WINDOW_ID", "3"}});
  struct Case {
    const Attention& chosen;
    std::string clientTerm;
    std::string passthrough;
    N expected;
  } cases[] = {
      {asked, "foot", "1", N::kOsc777},
      {asked, "foot-extra", "", N::kOsc777},  // a tmux from before the option passes all
      {asked, "foot", "0", N::kBus},          // tmux would drop it
      {asked, "xterm-kitty", "on", N::kOsc99},
      {asked, "xterm-256color", "1", N::kBus},
      {asked, "", "1", N::kBus},  // no client attached: unknown
      {kitty, "", "1", N::kOsc99},
      {kitty, "xterm-kitty", "0", N::kBus},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseTmuxNotification(c.chosen, c.clientTerm, c.passthrough), c.expected)
        << c.clientTerm << " " << c.passthrough;
  }
}

// GNU screen cuts each character of an OSC string to its low byte: U+201B becomes ESC, U+0107
// BEL, U+4F1A SUB. Through it only printable ASCII goes, so no name can become a control.
TEST(AttentionTest, ThroughGnuScreenNotificationsCarryPrintableAsciiAlone) {
  using N = NotifyForm;
  const std::string injection = "x\xe2\x80\x9b[2J\xe2\x80\x9b[41mPWNED";
  EXPECT_EQ(NotificationSequence(N::kOsc777, injection, true, Multiplexer::kScreen),
            "\x1bP\x1b]777;notify;Dutybell;x'[2J'[41mPWNED - time is up\x07\x1b\\");
  for (const std::string name : {"\xe4\xbc\x9a", "\xc4\x87", "\xe2\x80\x94", "\x1b\x07\x7f"}) {
    for (N form : {N::kOsc777, N::kOsc9, N::kOsc99}) {
      const std::string sequence = NotificationSequence(form, name, true, Multiplexer::kScreen);
      // Between the passthrough's ESC P ESC ] and the BEL that ends the inner sequence.
      const std::string text = sequence.substr(4, sequence.size() - 7);
      for (char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << static_cast<int>(c);
    }
  }
  std::string title;
  AppendOscText("Caf\xc3\xa9 \xe4\xbc\x9a\x1b", false, &title);
  EXPECT_EQ(title, "Cafe ?*");
}

TEST(AttentionTest, SequencesWholeFilteredAndWrapped) {
  using N = NotifyForm;
  using M = Multiplexer;
  // ESC and BEL from a task file arrive as their glyphs; in OSC 777 a semicolon would split.
  EXPECT_EQ(NotificationSequence(N::kOsc777, "A;B\x1b\x07", true, M::kNone),
            "\x1b]777;notify;Dutybell;A,B\xe2\x86\x90\xe2\x80\xa2 \xe2\x80\x94 time is up\x1b\\");
  EXPECT_EQ(NotificationSequence(N::kOsc9, "Tea;x", false, M::kNone),
            "\x1b]9;Dutybell: Tea;x - time is up\x1b\\");
  EXPECT_EQ(NotificationSequence(N::kOsc99, "T", true, M::kTmux),
            "\x1bPtmux;\x1b\x1b]99;;Dutybell: T \xe2\x80\x94 time is up\x1b\x1b\\\x1b\\");
  EXPECT_EQ(NotificationSequence(N::kOff, "T", true, M::kNone), "");
  EXPECT_EQ(ProgressSequence(Progress::kRunning, 42, M::kNone), "\x1b]9;4;1;42\x1b\\");
  EXPECT_EQ(ProgressSequence(Progress::kCleared, 0, M::kTmux),
            "\x1bPtmux;\x1b\x1b]9;4;0;0\x1b\x1b\\\x1b\\");
  // GNU screen's passthrough ends at the first ST: the inner sequence ends with BEL.
  EXPECT_EQ(ProgressSequence(Progress::kAlarm, 100, M::kScreen), "\x1bP\x1b]9;4;2;100\x07\x1b\\");
}

}  // namespace
}  // namespace dutybell

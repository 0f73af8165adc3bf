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
      {{{"TERM", "xterm-256color"}}, N::kOff, false, M::kNone},  // could print either as text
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
      {{{"VTE_VERSION", "7600"}}, N::kOsc777, false, M::kNone},
      {{{"WT_SESSION", "0f1e"}}, N::kOff, true, M::kNone},
      {{{"ConEmuPID", "42"}}, N::kOff, true, M::kNone},
      {{{"KONSOLE_VERSION", "240802"}}, N::kOff, true, M::kNone},
      // Inside tmux its own TERM_PROGRAM says nothing of the terminal; what that left does.
      {{{"TMUX", "/run/tmux/default,4242,0"}, {"TERM_PROGRAM", "tmux"}, {"KITTY_WINDOW_ID", "3"}},
       N::kOsc99,
       false,
       M::kTmux},
      {{{"TMUX", "/run/tmux/default,4242,0"}, {"TERM_PROGRAM", "ghostty"}},
       N::kOff,
       false,
       M::kTmux},
      {{{"STY", "1.pts"}, {"VTE_VERSION", "7600"}}, N::kOsc777, false, M::kScreen},
      // The user's word over the guess.
      {{{"DUTYBELL_NOTIFY", "osc9"}}, N::kOsc9, false, M::kNone},
      {{{"DUTYBELL_NOTIFY", "off"}, {"KITTY_WINDOW_ID", "1"}}, N::kOff, false, M::kNone},
      {{{"DUTYBELL_NOTIFY", "loud"}, {"KITTY_WINDOW_ID", "1"}}, N::kOsc99, false, M::kNone},
      {{{"DUTYBELL_NOTIFY", "osc777"}, {"DUTYBELL_PROGRESS", "on"}}, N::kOsc777, true, M::kNone},
      {{{"DUTYBELL_PROGRESS", "off"}, {"WT_SESSION", "0f1e"}}, N::kOff, false, M::kNone},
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

// Whole runs, from the command line to the exit code, on the scripted platform.
#include <algorithm>
#include <string>

#include "tasks/task_table.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

const std::string kBlank(40, '\0');
const std::string kPair("\0 ", 2);

std::string Pairs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kPair;
  return s;
}

class RunTest : public ScriptedTest {
 protected:
  /// The screen as it stood after the pass at second `at`.
  void CaptureAt(int64_t at) {
    platform.onIdle = [this, at] {
      if (platform.now == at && !captured_) {
        snapshot = platform.Capture();
        captured_ = true;
      }
    };
  }
  /// The lines written to the output stream: the final report.
  std::vector<std::string> ReportRows() const { return Lines(Stream::kOutput); }
  ScriptedPlatform::Snapshot snapshot;

 private:
  bool captured_ = false;
};

TEST_F(RunTest, TwoTasksFromTheFirstTickToTheFinalReport) {
  platform.AddKey(1, 'x');   // ends the wait after the summary
  platform.AddKey(62, ' ');  // acknowledges the first task after two alarms
  platform.AddKey(65, 's');  // skips the second
  platform.AddKey(70, 'k');  // ends the final wait
  CaptureAt(1);
  int code = RunOn(
      "One|127|1|1|n|n|n|Reply to the letters first\r\n"
      "Two|127|1|1|n|y|n\r\n");
  EXPECT_EQ(code, 0);

  // The screen after the first tick.
  const auto& s = snapshot;
  EXPECT_EQ(s.rows[0], Padded("          The current task is:"));
  EXPECT_EQ(s.rows[1], kBlank);
  EXPECT_EQ(s.rows[2], Padded("                   One"));
  EXPECT_EQ(s.attrs[2][19], 15);
  EXPECT_EQ(s.rows[3], kBlank);
  EXPECT_EQ(s.rows[4], Padded("    ...which has 00:00:59 remaining."));
  EXPECT_EQ(s.rows[5], Padded(" You have worked 00:00:01 on this task."));
  EXPECT_EQ(s.rows[6], Padded("      This task cannot be extended."));
  EXPECT_EQ(s.attrs[6][6], 11);
  EXPECT_EQ(s.rows[7], Padded(""));  // blanked after the extension line
  // The comment's rows, blanked whole before it is written.
  EXPECT_EQ(s.rows[8], "Reply to the letters first " + Pairs(6) + " ");
  EXPECT_EQ(s.attrs[8][0], 8);
  EXPECT_EQ(s.attrs[8][39], 8);
  for (int r = 9; r <= 12; ++r) EXPECT_EQ(s.rows[r], Pairs(19) + "  ") << r;
  EXPECT_EQ(s.rows[13], "Statistics:" + std::string(29, '\0'));
  EXPECT_EQ(s.rows[14], Padded("Total time elapsed: 00:00:01"));
  EXPECT_EQ(s.rows[15], Padded("Time spent on tasks: 00:00:01"));
  EXPECT_EQ(s.rows[16], Padded("Time \"wasted\": 00:00:00"));
  EXPECT_EQ(s.rows[17], kBlank);
  EXPECT_EQ(s.rows[18], "Approximations:" + std::string(25, '\0'));
  EXPECT_EQ(s.rows[19], Padded("Minimum tasktime remaining: 00:02:00"));
  EXPECT_EQ(s.rows[20], Padded("Maximum tasktime remaining: 00:02:00"));
  EXPECT_EQ(s.rows[21], kBlank);
  EXPECT_EQ(s.rows[22], "Actions:  " + std::string(30, '\0'));
  EXPECT_EQ(s.rows[23], Padded(""));
  EXPECT_EQ(s.rows[24], kBlank);

  // The countdown reached 0 in silence at second 60; the alarm sounded at 61 and 62.
  std::vector<int64_t> toneSeconds;
  for (const auto& sound : platform.sounds) toneSeconds.push_back(sound.at);
  EXPECT_EQ(toneSeconds, (std::vector<int64_t>{61, 62}));
  EXPECT_EQ(platform.Tones(), (std::vector<unsigned>{1760, 880, 440, 1760, 880, 440}));

  // The last wait: "Hit a key to continue." on row 24 of the timer screen.
  ASSERT_GE(platform.waits.size(), 2u);
  const auto& finalWait = platform.waits.back();
  EXPECT_EQ(finalWait.mode, 1);
  EXPECT_EQ(finalWait.rows[23], Padded("Hit a key to continue."));
  EXPECT_EQ(finalWait.rows[15], Padded("Time spent on tasks: 00:01:03"));

  // The final report in the restored mode, from the top-left cell.
  EXPECT_EQ(platform.screen.Mode(), 3);
  // Each task of the day first, then the statistics, the report's last lines.
  EXPECT_EQ(ReportRows(), (std::vector<std::string>{
                              "Tasks:",
                              "One  00:01:00  1 min  acknowledged 00:00:02 late",
                              "Two  00:00:03  1 min  skipped",
                              "Statistics:",
                              "Total time elapsed: 00:01:05",
                              "Time spent on tasks: 00:01:03",
                              "Time \"wasted\": 00:00:02",
                              "All tasks were completed!",
                          }));
  EXPECT_EQ(Row(1), Padded("Tasks:", 80));
}

TEST_F(RunTest, PauseBlinksTheActionBarAndSilencesTheAlarm) {
  platform.AddKey(1, 'x');
  platform.AddKey(3, 'p');   // pause while the time runs
  platform.AddKey(6, 'P');   // resume
  platform.AddKey(70, 'p');  // pause while the alarm sounds
  platform.AddKey(75, 27);
  platform.AddKey(80, 'k');
  std::vector<ScriptedPlatform::Snapshot> at;
  platform.onIdle = [&] {
    if (platform.now == 4 || platform.now == 72) at.push_back(platform.Capture());
  };
  ASSERT_EQ(RunOn("Paused|127|1|1|y|n|n\r\n"), 0);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0].rows[23], Padded("un(P)ause"));
  EXPECT_EQ(at[0].attrs[23][0], static_cast<char>(135));
  EXPECT_EQ(at[0].rows[4], Padded("    ...which has 00:00:57 remaining."));
  EXPECT_EQ(at[1].rows[23], Padded("<SPACE> = Acknowledge"));
  EXPECT_EQ(at[1].attrs[23][0], 7);
  // Worked: ticks 1 to 3 and 7 to 63; the alarm sounded at 64 to 70, then the pause silenced it.
  EXPECT_EQ(TaskTable[0].SecondsWorked, 60);
  EXPECT_EQ(platform.Tones().size(), 3u * 7);
  EXPECT_EQ(ReportRows()[1], "Paused  00:01:00  1 min  open when the run ended");
  EXPECT_EQ(ReportRows().back(), "Not all tasks were completed!");
}

// The frame a key makes shows all of its effect: the next task in the panel and its keys in
// the action bar, before the clock moves on.
TEST_F(RunTest, AKeysWholeEffectIsInTheFrameItMakes) {
  platform.AddKey(1, 'x');
  platform.AddKey(3, 's');
  platform.AddKey(5, 27);
  platform.AddKey(6, 'k');
  CaptureAt(3);
  ASSERT_EQ(RunOn("First|127|5|5|n|y|n\r\nSecond|127|5|6|y|n|n\r\n"), 0);
  EXPECT_EQ(snapshot.rows[2], Padded("                 Second"));
  EXPECT_EQ(snapshot.rows[4], Padded("    ...which has 00:05:00 remaining."));
  EXPECT_EQ(snapshot.rows[23], Padded("  (P)ause\u2502(E)xtend"));
  EXPECT_EQ(ElapsedSeconds, 5);  // no second counted for the key's frame
}

// The key that finishes the last task redraws the panels as every other key does: the final
// screen counts nothing left to do.
TEST_F(RunTest, TheLastTaskFinishedByAKeyLeavesNothingInTheApproximations) {
  platform.AddKey(1, 'x');
  platform.AddKey(3, 's');   // skips the only task
  platform.AddKey(10, 'k');  // ends the final wait
  EXPECT_EQ(RunOn("Only|127|4|6|n|y|n\r\n"), 0);
  ASSERT_FALSE(platform.waits.empty());
  const ScriptedPlatform::Snapshot& last = platform.waits.back();
  EXPECT_EQ(last.mode, 1);
  EXPECT_EQ(last.rows[19], Padded("Minimum tasktime remaining: 00:00:00"));
  EXPECT_EQ(last.rows[20], Padded("Maximum tasktime remaining: 00:00:00"));
}

TEST_F(RunTest, AnEmptyTableEndsAfterOnePass) {
  platform.AddKey(1, 'x');
  platform.AddKey(2, 'k');
  EXPECT_EQ(RunOn("# nothing today\r\nOther day|0|5|5|n|n|n\r\n"), 0);
  EXPECT_EQ(ElapsedSeconds, 1);
  EXPECT_TRUE(platform.Tones().empty());
  EXPECT_EQ(platform.idleCount, 0);  // no second pass
  EXPECT_EQ(ReportRows(),
            (std::vector<std::string>{"Statistics:", "Total time elapsed: 00:00:01",
                                      "Time spent on tasks: 00:00:00", "Time \"wasted\": 00:00:01",
                                      "All tasks were completed!"}));
}

TEST_F(RunTest, EscapeWithTasksOpenAndKeysTypedBeforeTheFinalWait) {
  platform.AddKey(1, 'x');
  platform.AddKey(3, 27);
  platform.AddKey(3, 'q');  // typed ahead of the final wait: discarded
  platform.AddKey(9, 'k');
  EXPECT_EQ(RunOn("A|127|5|5|n|n|n\r\nB|127|5|5|n|n|n\r\n"), 0);
  EXPECT_EQ(ElapsedSeconds, 3);
  EXPECT_EQ(platform.now, 9);
  EXPECT_EQ(ReportRows(), (std::vector<std::string>{
                              "Tasks:",
                              "A  00:00:03  5 min  open when the run ended",
                              "B  00:00:00  5 min  open when the run ended",
                              "Statistics:",
                              "Total time elapsed: 00:00:03",
                              "Time spent on tasks: 00:00:03",
                              "Time \"wasted\": 00:00:00",
                              "Not all tasks were completed!",
                          }));
}

TEST_F(RunTest, CtrlCInTheRunQuitsAsEscapeAndBeforeItEndsTheProgram) {
  platform.AddKey(1, 'x');
  platform.AddKey(4, 3);
  platform.AddKey(5, 3);  // at the final wait Ctrl-C is just the key
  EXPECT_EQ(RunOn("A|127|5|5|n|n|n\r\n"), 0);
  EXPECT_EQ(ReportRows().back(), "Not all tasks were completed!");
}

TEST_F(RunTest, CtrlCAtTheSummaryEndsTheProgram) {
  platform.AddKey(1, 3);
  EXPECT_EQ(RunOn("A|127|5|5|n|n|n\r\n"), 130);
}

TEST_F(RunTest, SkippedTasksAndAcknowledgedOnesAllDone) {
  platform.AddKey(1, 'x');
  platform.AddKey(2, 'd');  // defer to B
  platform.AddKey(3, 's');  // skip B: back to A, the lowest open slot
  platform.AddKey(4, 'e');  // extend A once: 0 + 1 minute
  platform.AddKey(65, ' ');
  platform.AddKey(66, 'k');
  EXPECT_EQ(RunOn("A|127|0|1|n|n|y\r\nB|127|3|3|n|y|n\r\n"), 0);
  EXPECT_EQ(TaskTable[0].ExtraMinutes, 1);
  EXPECT_TRUE(TaskTable[0].Done && TaskTable[1].Done);
  EXPECT_EQ(ReportRows()[1],
            "A  00:01:00  0-1 min  acknowledged 00:00:01 late, extended by 1 minute");
  EXPECT_EQ(ReportRows()[2], "B  00:00:01  3 min    skipped");
  EXPECT_EQ(ReportRows().back(), "All tasks were completed!");
}

}  // namespace
}  // namespace dutybell

namespace dutybell {
namespace {

// The time-up moments, as the person hears of them: once when the time is counted down,
// once for a task with no minimum, again only when an extension runs out; a pause, a deferral
// and the return to a task whose time is up are no new moment.
TEST_F(RunTest, EachTimeUpIsAnnouncedOnceWhileTheAlarmBlinksAndTheProgressFollows) {
  platform.AddKey(1, 'x');
  platform.AddKey(62, 'p');  // pause while the alarm sounds
  platform.AddKey(64, 'p');  // and resume
  platform.AddKey(66, 'd');  // defer to the task with no minimum
  platform.AddKey(68, 's');  // skip it: back to the first, whose time is up
  platform.AddKey(70, 'e');  // a minute more
  platform.AddKey(131, ' ');
  platform.AddKey(132, 'k');
  std::vector<ScriptedPlatform::Snapshot> at;
  platform.onIdle = [&] {
    if ((platform.now == 61 || platform.now == 63 || platform.now == 71) && at.size() < 3 &&
        (at.empty() || at.back().at != platform.now)) {
      at.push_back(platform.Capture());
    }
  };
  ASSERT_EQ(RunOn("Mail|127|1|2|y|n|y\r\nZero|127|0|0|n|y|n\r\n"), 0);

  std::vector<std::pair<std::string, int64_t>> announced;
  for (const auto& a : platform.announcements) announced.push_back({a.taskName, a.at});
  EXPECT_EQ(announced, (std::vector<std::pair<std::string, int64_t>>{
                           {"Mail", 60}, {"Zero", 67}, {"Mail", 130}}));

  // The time-left row blinks in yellow while the alarm sounds, and only its text.
  ASSERT_EQ(at.size(), 3u);
  const std::string grey(40, 7);
  EXPECT_EQ(at[0].rows[4], Padded("    ...which has 00:00:00 remaining."));
  EXPECT_EQ(at[0].attrs[4],
            std::string(4, 7) + std::string(32, static_cast<char>(142)) + std::string(4, 7));
  EXPECT_EQ(at[1].attrs[4], grey) << "paused";
  EXPECT_EQ(at[2].rows[4], Padded("    ...which has 00:00:59 remaining."));
  EXPECT_EQ(at[2].attrs[4], grey) << "extended";

  using P = Progress;
  const auto changes = platform.ProgressChanges();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.front(), (ScriptedPlatform::ProgressShown{P::kRunning, 1}));
  EXPECT_NE(
      std::find(changes.begin(), changes.end(), ScriptedPlatform::ProgressShown{P::kRunning, 50}),
      changes.end());
  EXPECT_EQ(changes.back(), (ScriptedPlatform::ProgressShown{P::kCleared, 0}));
  std::vector<P> states;
  for (const auto& c : changes) {
    if (states.empty() || states.back() != c.state) states.push_back(c.state);
  }
  EXPECT_EQ(states, (std::vector<P>{P::kRunning, P::kAlarm, P::kPaused, P::kAlarm, P::kRunning,
                                    P::kAlarm, P::kCleared}));
  for (const auto& c : changes) {
    if (c.state == P::kAlarm || c.state == P::kPaused) {
      EXPECT_EQ(c.percent, 100);
    }
  }
}

// Where the terminal cannot serve, the jobs that need it end at once with code 3 and the
// platform's reason on the error stream, before the file is even looked at; the others run.
TEST_F(RunTest, JobsThatNeedTheTerminalEndWithoutOne) {
  struct Case {
    std::string switches;
    int code;
  } cases[] = {{"", 3}, {"/v", 3}, {"/a", 3}, {"/c", 0}, {"/?", 1}, {"--version", 0}};
  for (const Case& c : cases) {
    ScriptedPlatform run;
    run.terminalProblem = "dutybell: needs a terminal";
    run.commandLine = files.Write("tasks.ini", "Only|127|5|5|n|n|n\r\n") + " " + c.switches;
    EXPECT_EQ(RunScripted(run), c.code) << c.switches;
    const std::string errors = run.streamed[static_cast<int>(Stream::kErrors)];
    EXPECT_EQ(errors, c.code == 3 ? "dutybell: needs a terminal\r\n" : "") << c.switches;
    if (c.code == 3) {
      EXPECT_EQ(run.output, errors) << c.switches;  // nothing else was shown
    }
  }
}

}  // namespace
}  // namespace dutybell

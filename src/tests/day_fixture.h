#ifndef DUTYBELL_TESTS_DAY_FIXTURE_H_
#define DUTYBELL_TESTS_DAY_FIXTURE_H_

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "taskfile/journal.h"
#include "tests/test_fixture.h"

namespace dutybell {

// A: pause, skip, defer, one extension; B: pause and defer; C: nothing but its minutes.
inline constexpr char kDay[] =
    "A|127|2|3|y|y|y|The long one\r\nB|127|1|1|y|n|y\r\nC|127|2|2|n|n|n\r\n";

/// What became of one task at the day's end.
struct Ending {
  int32_t worked;
  TaskOutcome outcome;
  uint16_t extra;
};

/// A day of three tasks, started again and again, with a state folder and a journal.
class DayFileTest : public ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    state = files.Path("state");
    journal = files.Path("journal.tsv");
    tasks = files.Write("tasks.ini", kDay);
  }

  /// A fresh platform for the next start of the day, `away` seconds after the last one ended.
  void NextStart(int64_t away) {
    const int64_t last = platform.now;
    platform = ScriptedPlatform();
    platform.stateFolder = state;
    platform.environment["DUTYBELL_JOURNAL"] = journal;
    platform.idleLimit = 5000;
    clock += last + away;
    platform.startTime.hour = static_cast<int>(10 + clock / 3600);
    platform.startTime.minute = static_cast<int>(clock / 60 % 60);
    platform.startTime.second = static_cast<int>(clock % 60);
  }

  /// A platform of a test's own kind made ready for one run of the day's task file.
  void PrepareRun(ScriptedPlatform* run) const {
    run->stateFolder = state;
    run->environment["DUTYBELL_JOURNAL"] = journal;
    run->commandLine = tasks;
    run->idleLimit = 5000;
  }

  /// The user of the scripted day: each key as the table stands, so that a run resumed after a
  /// kill goes on as the first would have.
  void Drive() {
    platform.onIdle = [this] {
      if (!platform.keys.empty()) return;
      const TaskRecord& t = TaskTable[CurrentTask];
      const int32_t wasted = ElapsedSeconds - TotalSecondsWorked();
      char key = 0;
      switch (CurrentTask) {
        case 0:
          if (!t.Paused && t.SecondsWorked == 20 && wasted == 0) key = 'p';
          if (t.Paused && wasted >= 15) key = 'p';
          if (TimeIsUp(t) && t.ExtraMinutes == 0 && t.LateSeconds >= 5) key = 'e';
          if (TimeIsUp(t) && t.ExtraMinutes == 1 && t.LateSeconds >= 3) key = ' ';
          break;
        case 1:
          if (!t.Deferred && t.SecondsWorked >= 10) key = 'd';
          if (TimeIsUp(t) && t.LateSeconds >= 2) key = ' ';
          break;
        default:
          if (TimeIsUp(t) && t.LateSeconds >= 4) key = ' ';
      }
      if (key != 0) platform.AddKey(platform.now, key);
    };
  }

  std::vector<Ending> Endings() const {
    std::vector<Ending> endings;
    for (uint8_t slot = 0; slot < TaskCount; ++slot) {
      endings.push_back(
          {TaskTable[slot].SecondsWorked, OutcomeOf(slot), TaskTable[slot].ExtraMinutes});
    }
    return endings;
  }

  /// The journal's worked seconds by task.
  std::map<std::string, int32_t> JournalSums() const {
    std::map<std::string, int32_t> sums;
    const std::string text = TempDir::Read(journal);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      JournalRecord record;
      if (line.empty() || line[0] == '#') continue;
      EXPECT_EQ(ParseJournalLine(line, &record), "") << line;
      sums[record.name] += record.workedSeconds;
    }
    return sums;
  }

  /// The day run once, unbroken: what each task ends with.
  std::vector<Ending> Unbroken() {
    NextStart(0);
    Drive();
    platform.AddKey(1, 'x');
    platform.commandLine = tasks;
    EXPECT_EQ(RunScripted(platform), 0);
    return Endings();
  }

  std::string state, journal, tasks;
  int64_t clock = 0;
};

}  // namespace dutybell

#endif  // DUTYBELL_TESTS_DAY_FIXTURE_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "taskfile/day_file.h"
#include "tests/day_fixture.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

// The long runs of many starts: the same on every port, and slow where each file call is a
// message to another process.
/// What the run was doing when it stopped.
enum Stage { kRunning, kAlarm, kPause, kExtended, kDeferred, kFinalWait, kStages };

Stage StageNow(bool finalWait) {
  if (finalWait) return kFinalWait;
  const TaskRecord& t = TaskTable[CurrentTask];
  if (t.Paused) return kPause;
  if (TimeIsUp(t)) return kAlarm;
  if (t.ExtraMinutes > 0) return kExtended;
  if (CurrentTask == 2 && TaskTable[1].Deferred) return kDeferred;
  return kRunning;
}

// The day killed again and again, at random moments of every stage, each time started again
// with --resume: each task ends as the unbroken day does, give or take the seconds since the
// last write of each kill, and the journal holds every second of the day once.
TEST_F(DayFileTest, AKilledDayResumedEndsAsTheUnbrokenOne) {
  const std::vector<Ending> unbroken = Unbroken();
  ASSERT_EQ(unbroken.size(), 3u);
  EXPECT_EQ(unbroken[0].outcome, TaskOutcome::kLate);
  EXPECT_EQ(unbroken[0].extra, 1);
  int kills = 0;
  int stages[kStages] = {};
  for (const unsigned seed : {25u, 26u}) {
    SCOPED_TRACE(seed);
    files.Write("journal.tsv", "");
    ResetDayFile();
    std::filesystem::remove_all(state);
    std::mt19937 random(seed);
    int killsNow = 0;
    std::vector<Ending> ended;
    for (bool first = true;; first = false) {
      NextStart(first ? 0 : 300);
      Drive();
      const auto drive = platform.onIdle;
      const int64_t killAt = std::uniform_int_distribution<int>(3, 25)(random);
      const bool killInFinalWait = random() % 2 == 0;
      platform.onIdle = [&, drive] {
        if (platform.idleCount == killAt) {
          ++stages[StageNow(false)];
          throw ProgramEnded{137};  // as SIGKILL ends it: nothing more is written
        }
        drive();
      };
      platform.onReadKey = [&](int) {
        if (!QuitRequested) return;
        ended = Endings();
        if (!killInFinalWait) return;
        ++stages[kFinalWait];
        throw ProgramEnded{137};
      };
      if (first) platform.AddKey(1, 'x');
      platform.commandLine = first ? tasks : tasks + " --resume";
      const int code = RunScripted(platform);
      if (code == 137) {
        ++killsNow;
        ASSERT_LT(killsNow, 300);
        continue;
      }
      // Killed in the final wait, the day was done: nothing is left to resume.
      if (code == kExitFailed && !ended.empty()) break;
      ASSERT_EQ(code, 0) << platform.streamed[2];
      break;
    }
    kills += killsNow;
    ASSERT_EQ(ended.size(), unbroken.size());
    for (std::size_t i = 0; i < ended.size(); ++i) {
      EXPECT_EQ(ended[i].outcome, unbroken[i].outcome) << i;
      EXPECT_EQ(ended[i].extra, unbroken[i].extra) << i;
      EXPECT_LE(std::abs(ended[i].worked - unbroken[i].worked), 10 * killsNow) << i;
    }
    // One more start has nothing to resume, and the journal holds the whole day, once.
    NextStart(60);
    platform.commandLine = tasks + " --resume";
    EXPECT_EQ(RunScripted(platform), kExitFailed);
    const std::map<std::string, int32_t> sums = JournalSums();
    EXPECT_EQ(sums.at("A"), ended[0].worked);
    EXPECT_EQ(sums.at("B"), ended[1].worked);
    EXPECT_EQ(sums.at("C"), ended[2].worked);
  }
  RecordProperty("kills", kills);
  EXPECT_GE(kills, 50);
  for (int stage = 0; stage < kStages; ++stage) EXPECT_GT(stages[stage], 0) << stage;
}

// The day ended with Esc again and again and resumed each time: it ends exactly as the unbroken
// day, and the journal holds each second once.
TEST_F(DayFileTest, ADayQuitAndResumedEndsAsTheUnbrokenOne) {
  const std::vector<Ending> unbroken = Unbroken();
  files.Write("journal.tsv", "");
  ResetDayFile();
  std::filesystem::remove_all(state);
  std::mt19937 random(7);
  int quits = 0;
  for (bool first = true;; first = false) {
    NextStart(first ? 0 : 120);
    Drive();
    const auto drive = platform.onIdle;
    const int64_t quitAt = std::uniform_int_distribution<int>(2, 30)(random);
    platform.onIdle = [&, drive] {
      drive();
      if (platform.idleCount == quitAt && platform.keys.empty()) platform.AddKey(platform.now, 27);
    };
    if (first) platform.AddKey(1, 'x');
    platform.commandLine = first ? tasks : tasks + " --resume";
    const int code = RunScripted(platform);
    if (code == kExitFailed) break;  // nothing left to resume: the day is done
    ASSERT_EQ(code, 0) << platform.streamed[2];
    ++quits;
    if (AllTasksDone()) break;
    ASSERT_LT(quits, 200);
  }
  EXPECT_GE(quits, 5);
  const std::vector<Ending> ended = Endings();
  for (std::size_t i = 0; i < ended.size(); ++i) {
    EXPECT_EQ(ended[i].outcome, unbroken[i].outcome) << i;
    EXPECT_EQ(ended[i].worked, unbroken[i].worked) << i;
  }
  const std::map<std::string, int32_t> sums = JournalSums();
  EXPECT_EQ(sums.at("A"), ended[0].worked);
  EXPECT_EQ(sums.at("B"), ended[1].worked);
  EXPECT_EQ(sums.at("C"), ended[2].worked);
}

// Today's day file replaced by what a file system can put in its place: the run goes on
// afresh, says why after the report, and leaves the thing as it found it.
TEST(DayFilePosixTest, WhatIsNoDayFileIsLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* why;
  } cases[] = {
      {"symbolic link",
       [](const std::string& path) { ASSERT_EQ(symlink("/etc/hostname", path.c_str()), 0); },
       "it is a symbolic link"},
      {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "it is a FIFO"},
      {"directory", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
       "it is a directory"},
      {"unreadable",
       [](const std::string& path) {
         ASSERT_EQ(chmod(path.c_str(), 0), 0);  // the run's own file, made unreadable
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Permissions do not hold for the superuser: that case needs another user.
    if (std::string(c.name) == "unreadable" && geteuid() == 0) continue;
    TempDir files;
    const std::string tasks = files.Write("tasks.ini", "A|127|1|1|n|n|n\r\n");
    const std::string state = files.Path("state");
    auto run = [&](ScriptedPlatform& platform) {
      platform.stateFolder = state;
      platform.commandLine = tasks;
      platform.idleLimit = 5000;
      platform.AddKey(1, 'x');
      platform.AddKey(5, 27);
      return RunScripted(platform);
    };
    ScriptedPlatform first;
    ASSERT_EQ(run(first), 0);
    std::string dayFile;
    for (const auto& entry : std::filesystem::directory_iterator(state)) {
      if (entry.path().extension() == ".day") dayFile = entry.path().string();
    }
    ASSERT_FALSE(dayFile.empty());
    if (std::string(c.name) != "unreadable") std::filesystem::remove(dayFile);
    c.make(dayFile);
    const auto before = std::filesystem::symlink_status(dayFile).type();
    ScriptedPlatform second;
    ASSERT_EQ(run(second), 0);
    EXPECT_EQ(second.streamed[2], "dutybell: the day file " + dayFile +
                                      " is not used; this run's day is not kept: " + c.why +
                                      "\r\n");
    EXPECT_EQ(std::filesystem::symlink_status(dayFile).type(), before);
  }
}

}  // namespace
}  // namespace dutybell

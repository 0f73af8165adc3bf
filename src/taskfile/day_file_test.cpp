#include "taskfile/day_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/day_fixture.h"

namespace dutybell {
namespace {
/// A disk with no room left: every replacement of a file fails.
class FullDiskPlatform : public ScriptedPlatform {
 public:
  bool ReplaceSmallFile(std::string_view, std::string_view, bool, std::string* error) override {
    *error = "No space left on device";
    return false;
  }
};

/// Notes, at each replacement of the day file, whether the frame of the pass before it had
/// already been sent: a disk that is slow to write must not hold back what the second shows.
class FrameOrderPlatform : public ScriptedPlatform {
 public:
  bool IdleUntilKeyOrNextSecond(bool alsoAtHalfSecond) override {
    sent = false;
    return ScriptedPlatform::IdleUntilKeyOrNextSecond(alsoAtHalfSecond);
  }
  void SendFrame() override { sent = true; }
  bool ReplaceSmallFile(std::string_view path, std::string_view bytes, bool sync,
                        std::string* error) override {
    sentBeforeWrite.push_back(sent);
    return Platform::ReplaceSmallFile(path, bytes, sync, error);
  }
  bool sent = false;
  std::vector<bool> sentBeforeWrite;
};

/// The one day file in the state folder.
std::string DayFileIn(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".day") return entry.path().generic_string();
  }
  return "";
}

// A run on a task file that another run holds touches nothing: not the terminal, not a file.
TEST_F(DayFileTest, ASecondRunOnTheTaskFileIsRefused) {
  NextStart(0);
  std::string holder, error;
  const std::string lockFolder = state;
  // The run's lock as another process would hold it: the first run makes it, a kill keeps it.
  platform.commandLine = tasks;
  platform.onIdle = [] { throw ProgramEnded{137}; };
  platform.AddKey(1, 'x');
  ASSERT_EQ(RunScripted(platform), 137);
  const std::string dayFile = DayFileIn(state);
  const std::string before = TempDir::Read(dayFile);
  // The lock is still held (by the killed run's descriptor, as by another process).
  ScriptedPlatform second;
  second.stateFolder = state;
  second.environment["DUTYBELL_JOURNAL"] = journal;
  second.commandLine = tasks;
  second.onIdle = [] { FAIL() << "the second run ran"; };
  SetHost(&second);
  try {
    HoldTheDay();
    FAIL() << "not refused";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.code, kExitFailed);
  }
  EXPECT_EQ(second.streamed[2], "Dutybell is already timing \"" + tasks +
                                    "\" in another terminal (process " +
                                    std::to_string(second.ProcessId()) + ").\r\n");
  EXPECT_EQ(second.streamed[0] + second.streamed[1], "");
  EXPECT_EQ(TempDir::Read(dayFile), before);
  EXPECT_FALSE(std::filesystem::exists(journal));
  // Once the holder is gone (the kill's descriptor closed), the next run starts.
  ResetDayFile();
  NextStart(10);
  platform.commandLine = tasks;
  platform.AddKey(1, 'x');
  platform.AddKey(3, 27);
  EXPECT_EQ(RunScripted(platform), 0);
  // The killed run's one second had not been written yet (the kill costs it); this run's three
  // are in the journal.
  EXPECT_EQ(JournalSums().at("A"), 3);
}

// A day file that cannot be used is left as it is: the run goes on afresh, and one line after
// the report says why.
TEST_F(DayFileTest, ADayFileThatCannotBeUsedIsLeftAlone) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> change;  // the file's bytes, changed
    const char* why;
  } cases[] = {
      {"another version",
       [](const std::string& t) { return "# dutybell day 2\n" + t.substr(t.find('\n') + 1); },
       "it was written by another version of Dutybell (day file 2)"},
      {"not a day file", [](const std::string&) { return std::string("hello\n"); },
       "it is not a day file"},
      {"cut short", [](const std::string& t) { return t.substr(0, t.size() / 2); },
       "it is cut short"},
      {"another task file",
       [](const std::string& t) {
         std::string changed = t;
         const std::size_t at = changed.find("\npath\t") + 6;
         return changed.insert(at, "/elsewhere");
       },
       "it belongs to another task file"},
      {"another date",
       [](const std::string& t) {
         std::string changed = t;
         return changed.replace(changed.find("date\t") + 5, 10, "2026-12-22");
       },
       "it is of another date (2026-12-22)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDayFile();  // the last run's lock let go, as its end does
    std::filesystem::remove_all(state);
    NextStart(0);
    platform.commandLine = tasks;
    platform.AddKey(1, 'x');
    platform.AddKey(5, 27);
    ASSERT_EQ(RunScripted(platform), 0);
    const std::string dayFile = DayFileIn(state);
    const std::string changed = c.change(TempDir::Read(dayFile));
    files.Write("state/" + std::filesystem::path(dayFile).filename().string(), changed);
    NextStart(60);
    platform.commandLine = tasks;
    platform.AddKey(1, 'x');
    platform.AddKey(5, 27);
    ASSERT_EQ(RunScripted(platform), 0);
    EXPECT_EQ(platform.streamed[2], "dutybell: the day file " + dayFile +
                                        " is not used; this run's day is not kept: " + c.why +
                                        "\r\n");
    EXPECT_EQ(TempDir::Read(dayFile), changed);
    const std::vector<std::string> report = Lines(Stream::kOutput);
    EXPECT_NE(std::find(report.begin(), report.end(), "Statistics:"), report.end());
  }
}

// On a full disk the run goes on, and says after the report that its day was not written.
TEST_F(DayFileTest, AFullDiskCostsTheDayFileNotTheRun) {
  FullDiskPlatform full;
  PrepareRun(&full);
  full.AddKey(1, 'x');
  full.AddKey(5, 27);
  ASSERT_EQ(RunScripted(full), 0);
  EXPECT_EQ(full.streamed[2].rfind("dutybell: the day file ", 0), 0u) << full.streamed[2];
  EXPECT_NE(full.streamed[2].find(" could not be written: No space left on device\r\n"),
            std::string::npos)
      << full.streamed[2];
  EXPECT_EQ(JournalSums().at("A"), 5);  // the journal has the run all the same
}

// The day is kept every ten seconds and after each command, each time once the frame has gone
// out; the writes at the start and the end of the run come with no frame of their own.
TEST_F(DayFileTest, TheFrameGoesOutBeforeTheDayIsKept) {
  FrameOrderPlatform run;
  PrepareRun(&run);
  run.AddKey(1, 'x');
  run.AddKey(15, 'p');
  run.AddKey(25, 27);
  ASSERT_EQ(RunScripted(run), 0);
  ASSERT_GE(run.sentBeforeWrite.size(), 4u);  // the start, 10 s, the pause, the end
  const std::vector<bool> during(run.sentBeforeWrite.begin() + 1, run.sentBeforeWrite.end() - 1);
  EXPECT_EQ(during, std::vector<bool>(during.size(), true));
}

// The summary offers the resume under its rule, and R takes it; a changed task file offers
// none and says so.
TEST_F(DayFileTest, TheSummaryOffersTheResume) {
  NextStart(0);
  platform.commandLine = tasks;
  platform.AddKey(1, 'x');
  platform.AddKey(30, 27);
  ASSERT_EQ(RunScripted(platform), 0);
  NextStart(600);
  platform.commandLine = tasks;
  platform.AddKey(1, 'R');
  platform.AddKey(10, 27);
  ASSERT_EQ(RunScripted(platform), 0);
  const ScriptedPlatform::Snapshot& summary = platform.waits.front();
  int rule = 0;
  for (int r = 0; r < 25; ++r) {
    if (summary.rows[static_cast<std::size_t>(r)].rfind("R = ", 0) == 0) rule = r;
  }
  ASSERT_GT(rule, 0);
  EXPECT_EQ(summary.rows[static_cast<std::size_t>(rule)],
            Padded("R = resume (0 of 3 done, 0:00 worked)"));
  EXPECT_EQ(summary.attrs[static_cast<std::size_t>(rule)][0], 14);
  EXPECT_EQ(summary.rows[static_cast<std::size_t>(rule + 1)], Padded("Hit a key to continue."));
  // 30 seconds before, 9 after (the first tick comes with the next second): the time away
  // counted nothing.
  EXPECT_EQ(TaskTable[0].SecondsWorked, 30 + 9);
  EXPECT_EQ(ElapsedSeconds, 30 + 9);
  EXPECT_EQ(JournalSums().at("A"), 39);
  // The task file edited: no resume, and the summary says why.
  files.Write("tasks.ini", std::string(kDay) + "D|127|1|1|n|n|n\r\n");
  NextStart(600);
  platform.commandLine = tasks;
  platform.AddKey(1, 'R');
  platform.AddKey(10, 27);
  ASSERT_EQ(RunScripted(platform), 0);
  EXPECT_EQ(TaskTable[0].SecondsWorked, 10);
  bool said = false;
  for (const std::string& row : platform.waits.front().rows) {
    said = said || row == Padded("Tasks changed since 10:00: no resume.");
  }
  EXPECT_TRUE(said);
  EXPECT_EQ(JournalSums().at("A"), 49);
}

}  // namespace
}  // namespace dutybell

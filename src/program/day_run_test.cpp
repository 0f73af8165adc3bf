// The day in view on the scripted platform: what became of each task, in the report and in the
// journal, however the run ends.
#include <string>
#include <vector>

#include "taskfile/journal.h"
#include "tests/test_fixture.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

class DayRunTest : public ScriptedTest {
 protected:
  std::string JournalOn() {
    std::string path = files.Path("journal.tsv");
    platform.environment["DUTYBELL_JOURNAL"] = path;
    return path;
  }
};

// Acknowledged in the second its time ran out (before any alarm), deferred and left behind,
// extended and still open at ESC.
TEST_F(DayRunTest, EachOutcomeInTheReportAndTheJournal) {
  const std::string journal = JournalOn();
  platform.AddKey(1, 'x');
  platform.AddKey(60, ' ');
  platform.AddKey(61, 'd');
  platform.AddKey(62, 'e');
  platform.AddKey(63, 27);
  platform.AddKey(64, 'k');
  ASSERT_EQ(RunOn("Prompt|127|1|1|n|n|n\r\nPut off|127|5|5|n|n|y\r\nLong|127|5|6|n|n|n\r\n"), 0);
  EXPECT_EQ(Lines(Stream::kOutput),
            (std::vector<std::string>{
                "Tasks:",
                "Prompt   00:01:00  1 min    done",
                "Put off  00:00:01  5 min    deferred, not reached",
                "Long     00:00:02  5-6 min  open when the run ended, extended by 1 minute",
                "Statistics:",
                "Total time elapsed: 00:01:03",
                "Time spent on tasks: 00:01:03",
                "Time \"wasted\": 00:00:00",
                "Not all tasks were completed!",
            }));
  EXPECT_EQ(TempDir::Read(journal), std::string(kJournalHeader) +
                                        "2026-12-23\t10:00:01\tPrompt\t60\t1\t1\tdone\t0\n"
                                        "2026-12-23\t10:00:01\tPut off\t1\t5\t5\tdeferred\t0\n"
                                        "2026-12-23\t10:00:01\tLong\t2\t5\t6\topen\t1\n");
  EXPECT_TRUE(platform.streamed[static_cast<int>(Stream::kErrors)].empty());
}

// As a SIGTERM marks it: the run stops at once, its lines are in the journal, and the program
// ends with no report.
TEST_F(DayRunTest, AnEndRequestKeepsTheRunInTheJournal) {
  const std::string journal = JournalOn();
  platform.AddKey(1, 'x');
  bool heldDuringTheRun = false;
  platform.onIdle = [&] {
    heldDuringTheRun = platform.endsHeld;
    if (platform.now == 5) platform.endRequested = true;  // the pass after it counts second 6
  };
  EXPECT_EQ(RunOn("Only|127|5|5|n|n|n\r\n"), 0);
  EXPECT_TRUE(heldDuringTheRun);
  EXPECT_FALSE(platform.endsHeld);
  EXPECT_EQ(TempDir::Read(journal),
            std::string(kJournalHeader) + "2026-12-23\t10:00:01\tOnly\t6\t5\t5\topen\t0\n");
  EXPECT_TRUE(platform.streamed[static_cast<int>(Stream::kOutput)].empty());
  EXPECT_EQ(platform.screen.Mode(), 3);
}

TEST_F(DayRunTest, AJournalThatCannotBeWrittenIsOneLineAfterTheWholeReport) {
  files.Write("plain", "");
  platform.environment["DUTYBELL_JOURNAL"] = files.Path("plain/journal.tsv");
  platform.AddKey(1, 'x');
  platform.AddKey(2, 27);
  platform.AddKey(3, 'k');
  EXPECT_EQ(RunOn("Only|127|5|5|n|n|n\r\n"), 0);
  EXPECT_EQ(Lines(Stream::kOutput).back(), "Not all tasks were completed!");
  EXPECT_EQ(Lines(Stream::kErrors),
            (std::vector<std::string>{"dutybell: the journal (" + files.Path("plain/journal.tsv") +
                                      ") could not be written: " + files.Path("plain") +
                                      ": Not a directory"}));
}

TEST_F(DayRunTest, ANameTooLongForTheOutcomeMovesItToALineOfItsOwn) {
  platform.AddKey(1, 'x');
  platform.AddKey(2, 'e');  // 0 + 1 minute: up at 62, the alarm from 63
  platform.AddKey(65, ' ');
  platform.AddKey(66, 'k');
  const std::string name(38, 'N');
  ASSERT_EQ(RunOn(name + "|127|0|12|n|n|n\r\n"), 0);
  const std::vector<std::string> lines = Lines(Stream::kOutput);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], name + "  00:01:00  0-12 min");
  EXPECT_EQ(lines[2], std::string(31, ' ') + "acknowledged 00:00:03 late, extended by 1 minute");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

// A name of wide characters is cut to the 38 cells the grid shows of it, between two of them:
// its column, the times and the outcome stay within the 80 columns.
TEST_F(DayRunTest, AWideNameIsCutToItsCellsAsOnTheGrid) {
  platform.AddKey(1, 'x');
  platform.AddKey(3, 27);
  platform.AddKey(4, 'k');
  std::string name;
  for (int i = 0; i < 36; ++i) name += "\u4f1a";  // 72 cells
  ASSERT_EQ(RunOn(name + "|127|5|5|n|n|n\r\nShort|127|5|5|n|n|n\r\n"), 0);
  const std::vector<std::string> lines = Lines(Stream::kOutput);
  ASSERT_GE(lines.size(), 5u);
  const std::string shown = name.substr(0, 19 * 3);  // 19 of them: 38 cells
  EXPECT_EQ(lines[1], shown + "  00:00:03  5 min");
  EXPECT_EQ(lines[2], std::string(40, ' ') + "open when the run ended");
  EXPECT_EQ(lines[3], "Short" + std::string(33, ' ') + "  00:00:00  5 min");
  EXPECT_EQ(lines[4], std::string(40, ' ') + "open when the run ended");
  for (const std::string& line : lines) EXPECT_LE(TextWidth(line), 79) << line;
}

TEST_F(DayRunTest, TheHintNamesTheConfigurationFolderWhenNoFileIsNamed) {
  platform.configFolder = files.Path("config/dutybell");
  EXPECT_EQ(RunScripted(platform), 3);
  const std::vector<std::string> lines = Lines(Stream::kErrors);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Task configuration file (\"tasks.ini\") not found!");
  EXPECT_EQ(lines[2],
            "Or keep it where every folder finds it: " + files.Path("config/dutybell/tasks.ini"));
}

TEST_F(DayRunTest, TheWeekWithTheJournalOffOrNowhere) {
  platform.commandLine = "--week";
  EXPECT_EQ(RunScripted(platform), 0);
  EXPECT_EQ(Lines(Stream::kOutput)[0],
            "The journal is off (DUTYBELL_JOURNAL=off): there is no week to show.");
  platform = ScriptedPlatform();
  platform.commandLine = "--week";
  platform.environment.clear();
  EXPECT_EQ(RunScripted(platform), 0);
  EXPECT_EQ(Lines(Stream::kOutput)[0],
            "There is no journal: no folder to keep it in is known (set DUTYBELL_JOURNAL, or "
            "XDG_STATE_HOME or HOME).");
}

}  // namespace
}  // namespace dutybell

/*
 * Checks that journal lines are written and read back with the same meaning, that malformed ones
 * are refused with the right message, and that the journal's path follows the environment and the
 * state folder. Parsing is tested on plain strings, while the fixture's tests set the task table,
 * the run's start and the scripted platform directly before calling the code.
 */
#include "taskfile/journal.h"

#include <string>

#include "tests/test_fixture.h"

namespace dutybell {
namespace {

TEST(JournalLineTest, LinesEditedByHand) {
  struct Case {
    std::string line;
    std::string wrong;  // "" for a record
  };
  // Each bad line spoils one thing in an otherwise valid line, so the message shows which check
  // refused it. The long number has eleven digits, one more than CountField takes, and 65536 is
  // one more than a uint16_t holds.
  const Case cases[] = {
      {"2026-12-23\t10:00:01\tReading\t65\t5\t9\tlate\t2", ""},
      {"2026-12-23\t10:00:01\tReading\t65\t5\t9\tlate", "it has 7 tab-separated fields, not 8"},
      {"2026-12-23\t10:00:01\tReading\t65\t5\t9\tlate\t2\textra",
       "it has 9 tab-separated fields, not 8"},
      {"2026-02-30\t10:00:01\tReading\t65\t5\t9\tdone\t0", "the date is not a date as YYYY-MM-DD"},
      {"23.12.2026\t10:00:01\tReading\t65\t5\t9\tdone\t0", "the date is not a date as YYYY-MM-DD"},
      {"2026-12-23\t24:00:00\tReading\t65\t5\t9\tdone\t0",
       "the start time is not a time as HH:MM:SS"},
      {"2026-12-23\t10:00:01\t\t65\t5\t9\tdone\t0", "the task's name is empty"},
      {"2026-12-23\t10:00:01\tRe\xff\t65\t5\t9\tdone\t0", "the task's name is not UTF-8"},
      {"2026-12-23\t10:00:01\tReading\t-65\t5\t9\tdone\t0", "the worked seconds are not a number"},
      {"2026-12-23\t10:00:01\tReading\t 65\t5\t9\tdone\t0", "the worked seconds are not a number"},
      {"2026-12-23\t10:00:01\tReading\t99999999999\t5\t9\tdone\t0",
       "the worked seconds are not a number"},
      {"2026-12-23\t10:00:01\tReading\t65\t5\t65536\tdone\t0",
       "the minimum or maximum minutes are not a number"},
      {"2026-12-23\t10:00:01\tReading\t65\t5\t9\tfinished\t0",
       "the outcome is not one of done, late, skipped, deferred, open"},
      {"2026-12-23\t10:00:01\tReading\t65\t5\t9\tdone\tx", "the extensions are not a number"},
  };
  for (const Case& c : cases) {
    // A new record for each case, as a refused line can leave its date and name filled in.
    JournalRecord record;
    EXPECT_EQ(ParseJournalLine(c.line, &record), c.wrong) << c.line;
  }
  JournalRecord record;
  // The extremes that must pass: a leap day, the last second of a day, and a name with characters
  // of two and three bytes.
  ASSERT_EQ(ParseJournalLine("2024-02-29\t23:59:59\t\xc3\xa9tude \xe2\x99\xab\xe2\x82\xac\t7\t1\t2"
                             "\tskipped\t1",
                             &record),
            "");
  EXPECT_EQ(record.date, std::chrono::year_month_day(std::chrono::year(2024), std::chrono::February,
                                                     std::chrono::day(29)));
  EXPECT_EQ(record.name, "\xc3\xa9tude \xe2\x99\xab\xe2\x82\xac");  // as the task table holds it
  EXPECT_EQ(record.workedSeconds, 7);
  EXPECT_EQ(record.outcome, TaskOutcome::kSkipped);
  EXPECT_EQ(record.extensions, 1);
}

class JournalRecordsTest : public ScriptedTest {};

// A name is UTF-8 in the journal, as the task table holds it whatever the file's encoding; a
// tab in it would split the line, so it is a blank.
TEST_F(JournalRecordsTest, NamesAsUtf8WithNoTabs) {
  // Journaled is left alone: the full 75 seconds and 2 extensions are expected because it holds
  // nothing for slot 0.
  TaskCount = 1;
  TaskTable[0].Name.Assign("\u00e9tude\tone");
  TaskTable[0].SecondsWorked = 75;
  TaskTable[0].MinMinutes = 1;
  TaskTable[0].MaxMinutes = 3;
  TaskTable[0].Done = true;
  // Done and Skipped are both set, and the expected word shows that skipped wins.
  TaskTable[0].Skipped = true;
  TaskTable[0].ExtraMinutes = 2;
  // Single-digit values, so that the padding shows: month 1 becomes "01" and hour 7 becomes "07".
  RunStartedAt = {2027, 1, 5, 7, 8, 9};
  EXPECT_EQ(JournalRecords(), "2027-01-05\t07:08:09\t\xc3\xa9tude one\t75\t1\t3\tskipped\t2\n");
  JournalRecord back;
  // The line end is dropped because the parser would take it as part of the last field and refuse
  // "2\n" as a number. Calling JournalRecords repeatedly gives the same text, since it does not
  // mark anything as journaled.
  EXPECT_EQ(ParseJournalLine(JournalRecords().substr(0, JournalRecords().size() - 1), &back), "");
  EXPECT_EQ(back.name, "\u00e9tude one");
}

TEST_F(JournalRecordsTest, WhereTheJournalIs) {
  platform.environment.clear();
  std::string why;
  EXPECT_EQ(JournalPath(&why), "");
  EXPECT_NE(why, "");
  platform.stateFolder = "/home/u/.local/state/dutybell";
  EXPECT_EQ(JournalPath(&why), "/home/u/.local/state/dutybell/journal.tsv");
  platform.stateFolder = "C:\\Users\\u\\AppData\\Local\\dutybell";
  EXPECT_EQ(JournalPath(&why), "C:\\Users\\u\\AppData\\Local\\dutybell\\journal.tsv");
  // The state folder is still set, so this shows that the variable takes precedence.
  platform.environment["DUTYBELL_JOURNAL"] = "/elsewhere/j.tsv";
  EXPECT_EQ(JournalPath(&why), "/elsewhere/j.tsv");
  // JournalPath never clears `why`, so the text from the first call has to go before the last
  // check can show that "off" adds none.
  why.clear();
  platform.environment["DUTYBELL_JOURNAL"] = "off";
  EXPECT_EQ(JournalPath(&why), "");
  EXPECT_EQ(why, "");
}

}  // namespace
}  // namespace dutybell

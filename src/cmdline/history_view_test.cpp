// The history beyond the week on the scripted platform, whose today is Wednesday 2026-12-23:
// the table that fits the window, CSV and JSON, and the values that mean nothing.
#include <string>
#include <vector>

#include "taskfile/journal.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

// Three weeks and a day before today, a damaged line, a day of 40 hours (runs on several
// terminals) that makes a task's total pass 100 hours, a name with a comma and a quote.
constexpr const char* kJournal =
    "2026-11-30\t09:00:00\tReading\t3600\t60\t60\tdone\t0\n"
    "2026-12-02\t09:00:00\tReading\t1800\t30\t30\tdone\t0\n"
    "2026-12-20\tbroken by hand\n"
    "2026-12-20\t08:00:00\tLong haul\t144000\t60\t60\tlate\t0\n"
    "2026-12-21\t08:00:00\tLong haul\t144000\t60\t60\tlate\t0\n"
    "2026-12-22\t08:00:00\tLong haul\t72600\t60\t60\tlate\t0\n"
    "2026-12-22\t08:00:00\tScales, \"\xc3\xa9tudes\"\t90\t60\t60\topen\t0\r\n"
    "2026-12-23\t10:00:00\tReading\t0\t30\t30\tdeferred\t0\n"
    "2026-12-23\t11:00:00\tReading\t600\t30\t30\tdone\t0\n"
    "2026-12-24\t11:00:00\tReading\t600\t30\t30\tdone\t0\n";  // the clock was put back

// Tests go through Show to write a journal, set the platform up and run the program, then compare
// what the run left on the output and error streams. A test that runs more than once puts a fresh
// ScriptedPlatform in place between runs, so that text and settings of the earlier run don't reach
// the next check.
class HistoryTest : public ScriptedTest {
 protected:
  /// Runs the switches on the journal of the given lines in a window of `columns`.
  int Show(const std::string& switches, const std::string& lines = kJournal,
           const char* columns = "80") {
    const std::string journal = files.Write("journal.tsv", std::string(kJournalHeader) + lines);
    platform.environment["DUTYBELL_JOURNAL"] = journal;
    platform.environment["COLUMNS"] = columns;
    platform.commandLine = switches;
    // ShowHistory ends the program instead of returning; the exit code it ends with comes back
    // here for the test to compare.
    return RunScripted(platform);
  }
  // The count is in cells, not bytes: the character takes one cell but three bytes in UTF-8, so
  // Rule(49) is a string of 147 bytes.
  std::string Rule(int cells) {
    std::string rule;
    for (int i = 0; i < cells; ++i) rule += "\xe2\x94\x80";  // 196
    return rule;
  }
};

TEST_F(HistoryTest, DayByDayWhenTheDaysFitTheWindow) {
  // Today counts as one of the four days, so they run from the 20th to the 23rd and the record of
  // the 24th stays out. With 18 cells for names, 6 for a day and 7 for the total, the table takes
  // 18 + 4 * 6 + 7 = 49 of the 80 columns.
  ASSERT_EQ(Show("--days 4"), 0);
  // Figures are rounded to the nearest minute: 90 seconds show as 0:02, and Tuesday's 72600 + 90 =
  // 72690 seconds as 20:12. Reading's deferred record of 0 seconds and its 600 seconds on
  // Wednesday add up to one 0:10.
  EXPECT_EQ(Lines(Stream::kOutput),
            (std::vector<std::string>{
                "Hours and minutes worked from 2026-12-20 to 2026-12-23, day by day:",
                "Task                 Sun   Mon   Tue   Wed  Total",
                "                   12-20 12-21 12-22 12-23",
                "Long haul          40:00 40:00 20:10     - 100:10",
                "Scales, \"\xc3\xa9tudes\"       -     -  0:02     -   0:02",
                "Reading                -     -     -  0:10   0:10",
                Rule(49),
                "Day total          40:00 40:00 20:12  0:10 100:22",
            }));
  EXPECT_EQ(Lines(Stream::kErrors),
            (std::vector<std::string>{
                "dutybell: journal line 4 passed over: it has 2 tab-separated fields, not 8"}));
}

TEST_F(HistoryTest, WeekByWeekThenInAllAsTheWindowNarrows) {
  // Day by day, these 24 days would need 18 + 24 * 6 + 7 = 169 cells, more than the 100 given,
  // while four weeks need 49. The last week is cut short at the 23rd; its 144000 + 72600 seconds
  // of Long haul make 60:10.
  ASSERT_EQ(Show("--from 2026-11-30 --to 2026-12-23", kJournal, "100"), 0);
  EXPECT_EQ(Lines(Stream::kOutput),
            (std::vector<std::string>{
                "Hours and minutes worked from 2026-11-30 to 2026-12-23, week by week:",
                "Task               11-30 12-07 12-14 12-21  Total",
                "                   12-06 12-13 12-20 12-23",
                "Reading             1:30     -     -  0:10   1:40",
                "Long haul              -     - 40:00 60:10 100:10",
                "Scales, \"\xc3\xa9tudes\"       -     -     -  0:02   0:02",
                Rule(49),
                "Day total           1:30     - 40:00 60:22 101:52",
            }));
  platform = ScriptedPlatform();
  // 366 is the largest number accepted and reaches back to 2025-12-23. Its 53 weeks can't fit 40
  // columns either, which leaves only the totals.
  ASSERT_EQ(Show("--days=366", kJournal, "40"), 0);
  // Days are counted once however many records they hold, so Reading's two on the 23rd give 3 in
  // all. The last row counts distinct days too: 6, not 3 + 3 + 1 = 7, because Long haul and Scales
  // share the 22nd.
  EXPECT_EQ(Lines(Stream::kOutput),
            (std::vector<std::string>{
                "Hours and minutes worked from 2025-12-23 to 2026-12-23, in all:",
                "Task                Days  Total",
                "Reading                3   1:40",
                "Long haul              3 100:10",
                "Scales, \"\xc3\xa9tudes\"       1   0:02",
                Rule(31),
                "Day total              6 101:52",
            }));
}

TEST_F(HistoryTest, CsvAndJsonHaveARowForEachTaskAndDay) {
  ASSERT_EQ(Show("--from 2026-12-21 --to 2026-12-23 --format=csv"), 0);
  // Seconds are exact here, not rounded to minutes. The name with a comma and quotes is quoted as
  // a whole and its inner quotes doubled, so it stays one field.
  EXPECT_EQ(Lines(Stream::kOutput), (std::vector<std::string>{
                                        "date,task,seconds",
                                        "2026-12-21,Long haul,144000",
                                        "2026-12-22,Long haul,72600",
                                        "2026-12-22,\"Scales, \"\"\xc3\xa9tudes\"\"\",90",
                                        "2026-12-23,Reading,600",
                                    }));
  platform = ScriptedPlatform();
  ASSERT_EQ(Show("--format json --days 2"), 0);
  const std::string quoted = "\"Scales, \\\"\xc3\xa9tudes\\\"\"";  // the quotes escaped
  EXPECT_EQ(Lines(Stream::kOutput),
            (std::vector<std::string>{
                "[",
                "  {\"date\": \"2026-12-22\", \"task\": \"Long haul\", \"seconds\": 72600},",
                "  {\"date\": \"2026-12-22\", \"task\": " + quoted + ", \"seconds\": 90},",
                "  {\"date\": \"2026-12-23\", \"task\": \"Reading\", \"seconds\": 600}",
                "]",
            }));
  // --week for a script: the same seven days as its table.
  platform = ScriptedPlatform();
  ASSERT_EQ(Show("--week --format=csv"), 0);
  // The seven days start on 2026-12-17 and days without a record get no row, so the first row
  // after the header is the 20th.
  EXPECT_EQ(Lines(Stream::kOutput)[1], "2026-12-20,Long haul,144000");
}

TEST_F(HistoryTest, NothingToShowIsStillADocument) {
  struct Case {
    std::string switches;
    std::string journal;  // the lines after the header
    std::vector<std::string> output;
    std::vector<std::string> errors;
  };
  // The first range falls in the gap between the records of the 2nd and the 20th. The damaged line
  // is still warned of, though its date is outside the range.
  const Case cases[] = {
      {"--from 2026-12-03 --to 2026-12-19",
       kJournal,
       {"Nothing in the journal from 2026-12-03 to 2026-12-19."},
       {"dutybell: journal line 4 passed over: it has 2 tab-separated fields, not 8"}},
      {"--days 1 --format=json", "", {"[]"}, {}},
      {"--days 1 --format=csv", "", {"date,task,seconds"}, {}},
  };
  for (const Case& c : cases) {
    platform = ScriptedPlatform();
    ASSERT_EQ(Show(c.switches, c.journal), 0) << c.switches;
    EXPECT_EQ(Lines(Stream::kOutput), c.output) << c.switches;
    if (!c.errors.empty()) {
      EXPECT_EQ(Lines(Stream::kErrors), c.errors) << c.switches;
    }
  }
  // No journal file: the table says so; a script's document stays whole, the reason aside.
  platform = ScriptedPlatform();
  // Set by hand because Show would create the journal; this path names a file that was never
  // written.
  platform.environment["DUTYBELL_JOURNAL"] = files.Path("none.tsv");
  platform.commandLine = "--days 3 --format=json";
  ASSERT_EQ(RunScripted(platform), 0);
  EXPECT_EQ(Lines(Stream::kOutput), (std::vector<std::string>{"[]"}));
  EXPECT_EQ(Lines(Stream::kErrors),
            (std::vector<std::string>{"dutybell: There is no journal yet at " +
                                      files.Path("none.tsv") + "."}));
}

TEST_F(HistoryTest, AValueThatMeansNothingIsOneErrorAndTheUsage) {
  struct Case {
    const char* switches;
    const char* error;
  };
  // 2026 has no February 29, so a well-formed date can still be refused. Without --to the range
  // ends today, which puts a --from of the 24th after the 23rd. The -5 is taken as the value of
  // --days, not as another switch.
  const Case cases[] = {
      {"--days 0", "--days takes a number of days from 1 to 366, not \"0\""},
      {"--days 367", "--days takes a number of days from 1 to 366, not \"367\""},
      {"--days -5", "--days takes a number of days from 1 to 366, not \"-5\""},
      {"--days=1w", "--days takes a number of days from 1 to 366, not \"1w\""},
      {"--days", "--days needs a value"},
      {"--from 2026-02-29", "--from takes a date as YYYY-MM-DD, not \"2026-02-29\""},
      {"--from 2026-12-01 --to 12/24/2026", "--to takes a date as YYYY-MM-DD, not \"12/24/2026\""},
      {"--from 2026-12-20 --to 2026-12-01", "--from 2026-12-20 is after --to 2026-12-01"},
      {"--from 2026-12-24", "--from 2026-12-24 is after --to 2026-12-23"},
      {"--to 2026-12-01", "--to goes with --from, which gives the first day"},
      {"--days 3 --format=xml", "--format takes table, csv or json, not \"xml\""},
      {"--format=csv", "--format needs the days to show: --week, --days N or --from YYYY-MM-DD"},
      {"--week --days 3", "--week, --days and --from each choose the days: give one of them"},
      {"--days 3 --from 2026-12-01",
       "--week, --days and --from each choose the days: give one of them"},
  };
  for (const Case& c : cases) {
    platform = ScriptedPlatform();
    EXPECT_EQ(Show(c.switches), 1) << c.switches;
    // Nothing may reach the output before the switches are accepted, so a script never receives
    // the start of a document along with exit code 1.
    EXPECT_EQ(platform.streamed[static_cast<int>(Stream::kOutput)], "") << c.switches;
    EXPECT_EQ(Lines(Stream::kErrors),
              (std::vector<std::string>{std::string("dutybell: ") + c.error,
                                        "Usage: dutybell --days N | --from YYYY-MM-DD [--to "
                                        "YYYY-MM-DD] [--format=table|csv|json]"}))
        << c.switches;
  }
}

}  // namespace
}  // namespace dutybell

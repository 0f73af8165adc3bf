/*
 * Runs the loader on files written for each test and checks the tasks, warnings, output and exit
 * code that come out. Load sets the weekday, queues keys and hands the bytes to RunOn; the checks
 * with /c need no keys because they wait for none. A run fills the globals TaskCount and
 * TaskTable, so they must be read after the run they belong to and before the next. The tests of
 * fields and of warnings are tables of cases, one file line per case, while WrapText and
 * InstalledFile are called directly.
 */
#include "taskfile/task_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "tasks/task_table.h"
#include "tests/case_name.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

// Days are numbered from Sunday as 0, and a task is due when its day mask has the bit 1 << day.
// The default 3 is Wednesday, bit 8, which is why so many lines below carry 8 as their days.
class TaskFileTest : public ScriptedTest {
 protected:
  /// Loads a file of these bytes on the given day; the summary's key wait gets a key.
  int Load(std::string_view bytes, const std::string& switches = "", uint8_t day = 3) {
    platform.dayOfWeek = day;
    platform.AddKey(1, 'x');
    platform.AddKey(2, 27);
    platform.AddKey(3, 'k');
    return RunOn(bytes, switches);
  }
};

TEST_F(TaskFileTest, OnSaturdayTheWalkLine) {
  // Saturday is bit 64. Walk has 65 = 64 + 1, Saturday and Sunday, and is loaded; Correspondence
  // has 62 = 2 + 4 + 8 + 16 + 32, Monday to Friday, and is left out.
  Load(
      "# -MTWTF-\r\nCorrespondence|62|30|45|y|n|y|Reply to the letters first\r\n\r\n"
      "Walk|65|20|20|Y|y|n\r\n",
      "", /*Saturday*/ 6);
  ASSERT_EQ(TaskCount, 1);
  const TaskRecord& walk = TaskTable[0];
  EXPECT_EQ(walk.Name.ToString(), "Walk");
  EXPECT_EQ(walk.Days, 65);
  EXPECT_EQ(walk.MinMinutes, 20);
  EXPECT_TRUE(walk.CanPause && walk.CanSkip);
  // The three flags of a line are pause, skip and defer. CanExtend follows from the minutes: 20 to
  // 20 leaves nothing to extend, while 30 to 45 in the next test does.
  EXPECT_FALSE(walk.CanDefer || walk.CanExtend);
  // Without a comment field the text is 199 NUL characters, the same length as a wrapped comment
  // but with no spaces or line ends in it.
  EXPECT_EQ(walk.Comment.ToString(), std::string(199, '\0'));
}

TEST_F(TaskFileTest, OnAWorkdayTheCorrespondenceLine) {
  Load(
      "# -MTWTF-\r\nCorrespondence|62|30|45|y|n|y|Reply to the letters first\r\n\r\n"
      "Walk|65|20|20|Y|y|n\r\n");
  ASSERT_EQ(TaskCount, 1);
  const TaskRecord& mail = TaskTable[0];
  EXPECT_EQ(mail.Name.ToString(), "Correspondence");
  EXPECT_EQ(mail.Days, 62);
  EXPECT_EQ(mail.MinMinutes, 30);
  EXPECT_EQ(mail.MaxMinutes, 45);
  EXPECT_TRUE(mail.CanPause && mail.CanDefer && mail.CanExtend);
  EXPECT_FALSE(mail.CanSkip);
  // The minimum of 30 minutes is 1800 seconds. The two counters are added so that the check holds
  // even if the run has already moved some seconds from one to the other.
  EXPECT_EQ(mail.SecondsLeft + mail.SecondsWorked, 1800);
  EXPECT_EQ(mail.Comment.Length(), 199u);
  // 26 characters of text and the space that the wrapping puts after a word make 27.
  EXPECT_EQ(mail.Comment.View().substr(0, 27), "Reply to the letters first ");
}

// One line of a task file and what it must load as on a Wednesday. When due is false, the members
// after it are not looked at.
struct FieldCase {
  std::string label;
  std::string line;
  bool due;
  std::string name;
  uint16_t min, max;
  bool pause, skip, defer, extend;
};

class FieldTest : public TaskFileTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldTest, ReadsAsTheRulesSay) {
  const FieldCase& c = GetParam();
  Load(c.line + "\r\n");
  // A wrong count ends the test here, since TaskTable[0] would then not hold this line's task.
  ASSERT_EQ(TaskCount, c.due ? 1 : 0);
  if (!c.due) return;
  const TaskRecord& t = TaskTable[0];
  EXPECT_EQ(t.Name.ToString(), c.name);
  EXPECT_EQ(t.MinMinutes, c.min);
  EXPECT_EQ(t.MaxMinutes, c.max);
  EXPECT_EQ(t.CanPause, c.pause);
  EXPECT_EQ(t.CanSkip, c.skip);
  EXPECT_EQ(t.CanDefer, c.defer);
  EXPECT_EQ(t.CanExtend, c.extend);
  // What counts down is the minimum after the lowering.
  EXPECT_EQ(t.SecondsLeft + t.SecondsWorked, t.MinMinutes * 60);
}

// Blanks before a number are accepted, but one after it makes the field read as 0, so "127 " is
// due on no day. 200 = 128 + 64 + 8 still has Wednesday's bit. Minutes keep their low 16 bits:
// 70000 - 65536 = 4464, and -1 becomes 65535. A $ starts a hexadecimal number, $1E being 30. A
// flag is set only by a field that is exactly y or Y, so "yes", " Y" and "Y " all read as no.
INSTANTIATE_TEST_SUITE_P(FieldsFlagsAndNumbers, FieldTest,
                         ::testing::Values(

                             FieldCase{"OnlyAName", "Only a name", false, "", 0, 0, false, false,
                                       false, false},
                             FieldCase{"DaysWithASpace", "Space|127 |5|5|y|y|y", false, "", 0, 0,
                                       false, false, false, false},
                             FieldCase{"DaysAbove127", "Days 200|200|5|5|y|n|n", true, "Days 200",
                                       5, 5, true, false, false, false},
                             FieldCase{"FlagsOtherThanY", "Flags| 8|1|2|yes| Y|Y ", true, "Flags",
                                       1, 2, false, false, false, true},
                             FieldCase{"HexNumbers", "Hex|$8|$1E|-1|y|Y|n", true, "Hex", 30, 65535,
                                       true, true, false, true},
                             FieldCase{"MinutesBeyond65535", "Wide|8|70000|70000|n|n|n", true,
                                       "Wide", 4464, 4464, false, false, false, false},
                             FieldCase{"MinimumAboveMaximum", "Lowered|8|30|20|n|n|n", true,
                                       "Lowered", 20, 20, false, false, false, false},
                             FieldCase{"ANameOf40", std::string(40, 'N') + "|8|1|1", true,
                                       std::string(38, 'N'), 1, 1, false, false, false, false},
                             FieldCase{"AHashAfterABlank", " #not a comment|8|1|1", true,
                                       " #not a comment", 1, 1, false, false, false, false}),
                         LabelledCase());

TEST_F(TaskFileTest, CommentsAreWrappedAndFilledTo199) {
  String255 single = WrapText("Reply to the letters first", 40);
  // Leading blanks and runs of blanks leave no trace in the result, and neither does a word that
  // is just #0.
  EXPECT_EQ(WrapText("  Reply  to the   letters first  ", 40).ToString(), single.ToString());
  EXPECT_EQ(WrapText("Reply #0 to the letters #0 first", 40).ToString(), single.ToString());
  // The text and its space take 27 cells, and six fillers of NUL and space bring the row to 39; a
  // seventh would pass 40. A fresh row takes nineteen, 38 cells, because a twentieth would make
  // exactly 40, which already breaks the line. With the line ends that is 41 characters, then 40 a
  // row, until the cut at 255. The explicit length 2 is needed because a NUL would end the
  // literal.
  std::string expected = "Reply to the letters first ";
  for (int i = 0; i < 6; ++i) expected += std::string("\0 ", 2);
  expected += "\r\n";
  while (expected.size() < 255) {
    for (int i = 0; i < 19; ++i) expected += std::string("\0 ", 2);
    expected += "\r\n";
  }
  expected.resize(255);
  EXPECT_EQ(single.ToString(), expected);

  // A word that would bring the line to the full width goes on the next line.
  std::string wrapped = WrapText(std::string(30, 'a') + " " + std::string(8, 'b'), 40).ToString();
  // The space after a word counts as well: 30 + 1 + 8 + 1 = 40 cells is the full width, so the
  // second word starts a new line.
  EXPECT_EQ(wrapped.substr(0, 33), std::string(30, 'a') + " \r\n");
  // A word longer than the width stands alone.
  wrapped = WrapText("x " + std::string(45, 'c'), 40).ToString();
  EXPECT_EQ(wrapped.substr(0, 4 + 46), "x \r\n" + std::string(45, 'c') + " ");
  // Measured in cells: 15 wide characters, a letter with its mark and a word of 3 wide ones
  // are 21 characters but 39 cells, so the word goes on the next line; a mark adds no cell.
  const std::string wide15 =
      "\u4f1a\u8b70\u306e\u8cc7\u6599\u3092\u6e96\u5099\u3059\u308b"
      "\u4f1a\u8b70\u306e\u8cc7\u6599";
  wrapped = WrapText(wide15 + " e\u0301 \u4f1a\u8b70\u306e x", 40).ToString();
  // Ten bytes follow the wide text: a space, the e, two for its mark, a space, CR, LF and three
  // for the first character of the moved word.
  EXPECT_EQ(wrapped.substr(0, wide15.size() + 10), wide15 + " e\u0301 \r\n\u4f1a");
  wrapped = WrapText(wide15 + " e\u0301 x\u4f1a", 40).ToString();  // 30 + 1 + 1 + 1 + 3 = 36
  EXPECT_EQ(wrapped.substr(0, wide15.size() + 10), wide15 + " e\u0301 x\u4f1a ");
  // Width 80 when only checking.
  wrapped = WrapText(std::string(60, 'w'), 80).ToString();
  // 60 letters and a space take 61 cells, and nine fillers of two bring them to 79; a tenth would
  // pass 80.
  EXPECT_EQ(
      wrapped.substr(0, 61 + 9 * 2), std::string(60, 'w') + " " + [] {
        std::string s;
        for (int i = 0; i < 9; ++i) s += std::string("\0 ", 2);
        return s;
      }());
  // Long runs of spaces use up no word positions: the filler still runs to the end, so the
  // panel's comment rows are all covered.
  EXPECT_EQ(WrapText("a" + std::string(120, ' ') + "b", 40).ToString(),
            WrapText("a b", 40).ToString());
  // 150 + 1 + 48 = 199 characters, the length a loaded comment has, with a single word among them.
  EXPECT_EQ(WrapText(std::string(150, ' ') + "x" + std::string(48, ' '), 40).Length(), 255u);
  std::string many;
  for (int i = 0; i < 150; ++i) many += "a ";
  // These 300 characters are more than the result can hold, so it stops at 255.
  EXPECT_EQ(WrapText(many, 40).Length(), 255u);
}

TEST_F(TaskFileTest, ProgressTextOverwritesOneRow) {
  Load("# one\r\n\r\nTask|8|1|1|n|n|n\r\n");
  // Each text is 18 characters and a carriage return, and 3 * 19 = 57. With no line feed the next
  // text lands on the same row. The comment and the empty line are counted too.
  EXPECT_EQ(platform.output.substr(0, 57),
            "Processing line #1\rProcessing line #2\rProcessing line #3\r");
  const auto& summary = platform.waits.front();
  EXPECT_EQ(summary.rows[0], Padded("There are currently 1 tasks loaded:"));  // row 1 overwritten
}

TEST_F(TaskFileTest, TheTwoHundredFiftySixthLineIsNumberZero) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += "#\r\n";
  Load(bytes);
  EXPECT_NE(platform.output.find("Processing line #255\rProcessing line #0\r"), std::string::npos);
}

TEST_F(TaskFileTest, VerboseEchoesEveryDataLine) {
  Load("#c\r\nCorrespondence|62|30|45|y|n|y\r\nWeekend|65|1|1|n|n|n\r\n", "/v");
  // Weekend is echoed although it is not due on Wednesday, while the comment line is not echoed:
  // 24 + 17 = 41 characters.
  EXPECT_EQ(platform.output.substr(0, 41), "-MTWTF- Correspondence\r\nS-----S Weekend\r\n");
  EXPECT_EQ(platform.output.find("Processing"), std::string::npos);
}

TEST_F(TaskFileTest, VerboseEchoesAFirstFieldOf250CharactersWhole) {
  const std::string name(250, 'n');
  Load(name + "|8|1|1\r\n", "/v");
  // Seven day letters, a space, 250 characters and CR LF make 260. The cut of names to 38 applies
  // to the table, not to this echo.
  EXPECT_EQ(platform.output.substr(0, 260), "---W--- " + name + "\r\n");
}

// A task line is echoed as its day letters and name; when it gives no task today, the line itself
// follows, as for Other (Monday) and Nothing (no day). Comment lines are listed as they stand.
// Byte 0x82 is read as code page 437 and comes out as an e with an acute accent.
TEST_F(TaskFileTest, CheckOnlyListsTheLinesThatGiveNoTaskToday) {
  int code = RunOn(
      "# comment\r\nToday|8|1|1|n|n|n\r\nOther|2|1|1|n|n|n\r\n"
      "Nothing|0|1|1\r\nCaf\x82|8|1|1\r\n" +
          std::string(40, 'L') + "|8\r\n",
      "/c");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(platform.streamed[static_cast<int>(Stream::kOutput)],
            std::string("# comment\r\n"
                        "---W--- Today\r\n"
                        "-M----- Other\r\nOther|2|1|1|n|n|n\r\n"
                        "------- Nothing\r\nNothing|0|1|1\r\n"
                        "---W--- Caf\u00e9\r\n") +
                "---W--- " + std::string(40, 'L') + "\r\n");
  EXPECT_EQ(platform.screen.Mode(), 3);
  EXPECT_TRUE(platform.waits.empty());
  // Today, the accented name and the long name are loaded. The last has no minutes at all, which
  // earns a warning but does not keep it out.
  EXPECT_EQ(TaskCount, 3);
  const std::string at = files.Path("tasks.ini") + ":6: warning: ";
  EXPECT_EQ(platform.streamed[static_cast<int>(Stream::kErrors)],
            at +
                "2 fields where a task has at least 4 (name, days, minimum, maximum); the "
                "missing numbers read as 0\r\n" +
                at + "name longer than 38 characters; cut at 38\r\n");
}

// Repeats a whole string, as the multi-byte characters in the cases need; the std::string
// constructor with a count repeats a single char only.
std::string Repeated(std::string_view text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// One line and the warnings it must give. Several warnings for one line are separated by a line
// feed, in the order they are written.
struct WarningCase {
  const char* name;
  std::string line;
  std::string warning;  // after "FILE:2: warning: "; empty for none
};

class WarningTest : public TaskFileTest, public ::testing::WithParamInterface<WarningCase> {};

// What the loader reads other than the line says, in /c and /v; the check's listing, its exit
// code and the tasks loaded are as ever.
TEST_P(WarningTest, NamesTheFileTheLineAndWhatWasRead) {
  const WarningCase& c = GetParam();
  std::string expected;
  // Splits the warnings at line feeds and puts the file and line before each. For the last one
  // find returns npos, which min brings down to the size, so start then passes the end. An empty
  // text skips the loop and expects no output.
  for (std::size_t start = 0; start < c.warning.size();) {
    const std::size_t end = std::min(c.warning.find('\n', start), c.warning.size());
    expected += files.Path("tasks.ini") + ":2: warning: " + c.warning.substr(start, end - start);
    expected += "\r\n";
    start = end + 1;
  }
  // The comment line in front puts the tested line second, so the 2 in the warnings shows that
  // lines are really counted.
  const std::string path = files.Write("tasks.ini", "# first\r\n" + c.line);
  for (const char* switches : {"/c", "/v", ""}) {
    // A new platform for each run, so that the error stream compared below holds this run's
    // warnings alone.
    ScriptedPlatform run;
    run.AddKeys(1, "x\x1bk");
    run.commandLine = path + " " + switches;
    EXPECT_EQ(RunScripted(run), 0);
    // Nothing without /c or /v.
    EXPECT_EQ(run.streamed[static_cast<int>(Stream::kErrors)], *switches != '\0' ? expected : "")
        << switches;
  }
}

// Days keep their low seven bits: 300 - 256 = 44 = 4 + 8 + 32 is Tuesday, Wednesday and Friday,
// and -1 sets all seven. When both minutes wrap to 4464 they are equal, so no third warning about
// their order follows. Names are measured in characters: 38 of two bytes each, 76 bytes, pass. The
// long line has 14 + 250 = 264 characters. An end-of-file mark is worth a warning only when
// something stands after it.
INSTANTIATE_TEST_SUITE_P(
    EveryFieldReadOtherThanWritten, WarningTest,
    ::testing::Values(
        WarningCase{"FineLine", "Fine|127|5|6|y|n|y|A comment\r\n", ""},
        WarningCase{"FineHexAndSign", "Fine|$7F|+5|6\r\n", ""},
        // Twenty letters, each with its accent as a combining mark: twenty characters.
        WarningCase{"CombiningAccents", Repeated("e\u0301", 20) + "|127|5|6\r\n", ""},
        WarningCase{"LettersForDays", "T|abc|5|5\r\n", "days \"abc\" is not a number; read as 0"},
        WarningCase{"SpaceAfterDays", "T|16 |5|5\r\n", "days \"16 \" is not a number; read as 0"},
        WarningCase{"LetterAfterMinimum", "T|8|5x|5\r\n",
                    "minimum \"5x\" is not a number; read as 0"},
        WarningCase{"EmptyMaximum", "T|8|0|\r\n", "maximum \"\" is not a number; read as 0"},
        WarningCase{"DaysAbove127", "T|300|5|5\r\n", "days 300 outside 0-127; read as --TW-F-"},
        WarningCase{"NegativeDays", "T|-1|5|5\r\n", "days -1 outside 0-127; read as SMTWTFS"},
        WarningCase{"MinutesAbove65535", "T|8|70000|70000\r\n",
                    "minimum 70000 outside 0-65535; read as 4464\n"
                    "maximum 70000 outside 0-65535; read as 4464"},
        WarningCase{"MaximumBelowMinimum", "T|8|30|20\r\n",
                    "maximum 20 below the minimum 30; the minimum is lowered to 20"},
        WarningCase{"ThreeFields", "T|8|5\r\n",
                    "3 fields where a task has at least 4 (name, days, minimum, maximum); the "
                    "missing numbers read as 0"},
        WarningCase{"LongName", std::string(39, 'n') + "|8|5|5\r\n",
                    "name longer than 38 characters; cut at 38"},
        WarningCase{"NameOf38TwoByteCharacters", Repeated("\xc3\xa9", 38) + "|8|5|5\r\n", ""},
        WarningCase{"NameOf39TwoByteCharacters", Repeated("\xc3\xa9", 39) + "|8|5|5\r\n",
                    "name longer than 38 characters; cut at 38"},
        WarningCase{"LeadingZerosAndTheLargestNumbers", "T|0127|065535|65535\r\n", ""},
        WarningCase{"LongLine", "T|8|5|5|n|n|n|" + std::string(250, 'c') + "\r\n",
                    "line longer than 255 characters; the rest of it is not read"},
        WarningCase{"BytesAfterTheMark", "T|8|5|5\x1a after",
                    "end-of-file mark (code 26); what follows it is not read"},
        WarningCase{"MarkAtTheEnd", "T|8|5|5\x1a", ""}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

TEST_F(TaskFileTest, LineFeedAloneEndsALine) {
  Load("# written on Linux\nOne|8|1|1|n|n|n\nTwo|8|1|1|n|n|n\n");
  // A carriage return is not needed before the line feed, and none of the line ends may stick to
  // the fields.
  ASSERT_EQ(TaskCount, 2);
  EXPECT_EQ(TaskTable[1].Name.ToString(), "Two");
}

/// 35 tasks due every day.
std::string ThirtyFiveTasks() {
  std::string bytes;
  for (int i = 0; i < 35; ++i) bytes += "T" + std::to_string(i) + "|127|1|1|n|n|n\r\n";
  return bytes;
}

TEST_F(TaskFileTest, AtMost32TasksAndTheRestAreReported) {
  Load(ThirtyFiveTasks());
  EXPECT_EQ(TaskCount, 32);
  // Tasks are kept in file order until the table is full, so its last place holds the 32nd, T31.
  EXPECT_EQ(TaskTable[31].Name.ToString(), "T31");
  // Broken between words in 40 columns.
  EXPECT_NE(
      platform.output.find("3 more tasks were due today and\r\nleft out: at most 32 fit.\r\n"),
      std::string::npos);
}

TEST_F(TaskFileTest, TheCheckReportsTheTasksLeftOutToo) {
  RunOn(ThirtyFiveTasks(), "/c");
  EXPECT_EQ(TaskCount, 32);
  // Only the end of the output is searched, to show that the report comes after the whole listing.
  // T34 is listed in full because it was left out of the table.
  std::string tail = platform.output.substr(platform.output.size() - 120);
  EXPECT_NE(tail.find("T34|127|1|1|n|n|n\r\n3 more tasks were due today and left out"),
            std::string::npos);
}

TEST_F(TaskFileTest, AMissingFileEndsWithCode3) {
  platform.commandLine = files.Path("none.ini");
  EXPECT_EQ(RunScripted(platform), 3);
  EXPECT_EQ(platform.screen.Mode(), 3);  // the narrow mode was left before the message
  EXPECT_EQ(Row(1),
            Padded("Task configuration file (\"" + files.Path("none.ini") + "\") not found!", 80));
}

// The example is named where the program is installed beside it, and only then.
TEST_F(TaskFileTest, AMissingDefaultFileSaysHowToStartOne) {
  // The test folder stands in for the installation prefix, with the program in its binary folder
  // and the example at its installed place.
  const std::string example = files.Path(DUTYBELL_EXAMPLE_TASKS);
  const std::string program = files.Path(DUTYBELL_BINDIR "/dutybell");
  const std::string withExample = "To start one, copy the example (" + example +
                                  ") or create an empty file, then add tasks with: dutybell /a "
                                  "tasks.ini\r\n";
  const std::string without =
      "To start one, create an empty file, then add tasks with: dutybell /a tasks.ini\r\n";
  struct Case {
    std::string executable;
    bool installed;
    std::string hint;
  } cases[] = {
      {program, true, withExample},
      {program, false, without},
      {files.Path("elsewhere/dutybell"), true, without},
      {"", true, without},
  };
  for (const Case& c : cases) {
    // The cases share one folder, so an example left by the case before would otherwise count as
    // installed in the second one. Removing a file that is not there is no error.
    std::filesystem::remove(example);
    if (c.installed) {
      std::filesystem::create_directories(std::filesystem::path(example).parent_path());
      files.Write(DUTYBELL_EXAMPLE_TASKS, "# example\r\n");
    }
    ScriptedPlatform run;
    // This relies on there being no tasks.ini in the directory the tests run from; one there would
    // be loaded instead of being reported missing.
    run.commandLine = "/c";  // the default name, in the current directory
    run.executablePath = c.executable;
    EXPECT_EQ(RunScripted(run), 3);
    EXPECT_EQ(run.output, "Task configuration file (\"tasks.ini\") not found!\r\n" + c.hint)
        << c.executable;
  }
}

// The prefix is what remains of the program's path without its name and the binary folder. That
// folder must match as a whole component: sbin does not pass for bin, and the result is then
// empty, as it is for an unknown program path. A trailing slash in the binary folder is ignored,
// an absolute file is returned unchanged, and a path with backslashes gets them throughout, so
// share/x.ini becomes share\x.ini.
TEST(InstalledFileTest, FromTheProgramsPlaceToThePrefixsFile) {
  struct Case {
    const char* executable;
    const char* bindir;
    const char* file;
    const char* path;
  } cases[] = {
      {"/opt/db/bin/dutybell", "bin", "share/doc/x.ini", "/opt/db/share/doc/x.ini"},
      {"/bin/dutybell", "bin", "share/x.ini", "/share/x.ini"},
      {"/opt/db/lib/x/dutybell", "lib/x/", "share/x.ini", "/opt/db/share/x.ini"},
      {"/opt/db/sbin/dutybell", "bin", "share/x.ini", ""},  // not in its bindir
      {"/opt/db/bin/dutybell", "bin", "/etc/x.ini", "/etc/x.ini"},
      {"C:\\Tools\\bin\\dutybell.exe", "bin", "share/x.ini", "C:\\Tools\\share\\x.ini"},
      {"", "bin", "share/x.ini", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstalledFile(c.executable, c.bindir, c.file), c.path) << c.executable;
  }
}

// Read-only is enough for a run and a check.
TEST_F(TaskFileTest, AReadOnlyFileIsEnoughForACheck) {
  const std::string readOnly = files.Write("ro.ini", "A|127|1|1\r\n");
  chmod(readOnly.c_str(), 0444);
  platform.commandLine = readOnly + " /c";
  EXPECT_EQ(RunScripted(platform), 0);
}

TEST_F(TaskFileTest, AReadErrorEndsWithCode3) {
  platform.readFailsAfter = 10;
  // A read error must not pass for the end of the file, or the run would go on with only part of
  // the tasks.
  EXPECT_EQ(RunOn("First|8|1|1|n|n|n\r\nSecond|8|1|1|n|n|n\r\n"), 3);
  EXPECT_NE(platform.output.find("\") could not be read: Input/output error\r\n"),
            std::string::npos);
}

// Odd and large files read without harm. (The 10-million-line and 1 GB files are bench/scale.py.)
class OddFileTest : public ScriptedTest {
 protected:
  int Check(const std::string& path) {
    platform.commandLine = path + " /c";
    return RunScripted(platform);
  }
};

TEST_F(OddFileTest, AMegabyteLine) {
  std::string bytes = "Long|8|1|1|n|n|n|" + std::string(1 << 20, 'w') + "\r\nNext|8|2|2\r\n";
  EXPECT_EQ(Check(files.Write("long.ini", bytes)), 0);
  ASSERT_EQ(TaskCount, 2);
  EXPECT_EQ(TaskTable[1].Name.ToString(), "Next");
}

TEST_F(OddFileTest, AMegabyteOfRandomBytes) {
  std::string noise;
  uint32_t state = 12345;
  for (int i = 0; i < (1 << 20); ++i) {
    // A linear congruential generator with a fixed start gives the same bytes in each run.
    // Unsigned overflow wraps by definition, and the top byte is taken because the low bits of
    // such a generator repeat after short periods.
    state = state * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(state >> 24));
  }
  for (char& c : noise) {
    if (c == 26) c = 0;  // no end-of-file mark: all of it is read
  }
  EXPECT_EQ(Check(files.Write("noise.ini", noise)), 0);
  // How many tasks the noise yields is not fixed, so only the limits are checked: the table's size
  // and the comment length, which holds whatever the bytes were.
  EXPECT_LE(TaskCount, 32);
  for (int i = 0; i < TaskCount; ++i) EXPECT_EQ(TaskTable[i].Comment.Length(), 199u);
}

TEST_F(OddFileTest, NulBytes) {
  // The length 19 is given because a string built from the literal alone would end at the first
  // NUL. The flag field is y and a NUL, two characters, so it does not count as yes.
  EXPECT_EQ(Check(files.Write("nuls.ini", std::string("N\0ul|8|1|1|y\0|n|n\r\n", 19))), 0);
  ASSERT_EQ(TaskCount, 1);
  EXPECT_EQ(TaskTable[0].Name.ToString(), std::string("N\0ul", 4));
  EXPECT_FALSE(TaskTable[0].CanPause);
}

// A name's combining marks ride on its letters: 38 letters with their accents are kept whole.
TEST_F(OddFileTest, ANameWithCombiningAccentsCountsItsLetters) {
  // 38 letters and 38 marks are 76 code points in 114 bytes. The x added below is the 39th letter
  // and is cut, which leaves the name as built here.
  const std::string name = Repeated("a\u0301", 38);
  EXPECT_EQ(Check(files.Write("marks.ini", name + "x|8|1|1\r\n")), 0);
  ASSERT_EQ(TaskCount, 1);
  EXPECT_EQ(TaskTable[0].Name.ToString(), name);
}

TEST_F(OddFileTest, NoLineEndAtAll) {
  // The end of the file closes the last line just as a line end would, so the task counts although
  // 5 MiB follow its flags.
  EXPECT_EQ(Check(files.Write("one.ini", "One|8|1|1|n|n|n|" + std::string(5 << 20, 'z'))), 0);
  ASSERT_EQ(TaskCount, 1);
  EXPECT_EQ(TaskTable[0].Name.ToString(), "One");
}

}  // namespace
}  // namespace dutybell

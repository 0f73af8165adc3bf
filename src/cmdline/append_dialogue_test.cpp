/*
 * Runs the whole append dialogue from scripted keys and compares the three things it leaves
 * behind: the exit code, the bytes of the task file and the text written to the console. Append
 * takes the file's content beforehand and the keys, and gives the exit code; File then reads the
 * result back. Code 2 means a task was written; with code 3 the tests also check that the file
 * holds what it held before the refusal. Hooks and settings on the platform, such as onReadKey or
 * keysTyped, have to be set before Append, because the dialogue runs to its end inside that call.
 * Cases that differ only in their data are tables of parameters, named by their labels.
 */
#include "cmdline/append_dialogue.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tasks/task_table.h"
#include "tests/case_name.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

using namespace std::string_literals;

// The rows come in the dialogue's own order: the single days, then useful sums. A value is the sum
// of its days' bits, Sunday being 1, so -MTWTF- is 2+4+8+16+32 = 62, and it is padded to three
// columns.
const char kDaysTable[] =
    "   Days ... BVal\r\n"
    "   ~~~~     ~~~~\r\n"
    "S------ ...   1\r\n"
    "-M----- ...   2\r\n"
    "--T---- ...   4\r\n"
    "---W--- ...   8\r\n"
    "----T-- ...  16\r\n"
    "-----F- ...  32\r\n"
    "------S ...  64\r\n"
    "SMTWTFS ... 127\r\n"
    "S-----S ...  65\r\n"
    "-MTWTF- ...  62\r\n"
    "-M-W-F- ...  42\r\n"
    "--T-T-- ...  20\r\n";

class AppendTaskTest : public DialogueTest {};

TEST_F(AppendTaskTest, PracticeByteForByte) {
  // The four yes-or-no questions take one key each with no Enter, so "ynyy45" is four answers
  // followed by the start of the maximum.
  EXPECT_EQ(Append("Old|1|1|1|n|n|n\r\n", "Practice\r62\r30\rynyy45\rScales first\r"), 2);
  // The answer to Extendable is not stored as a letter: the three letters are pausable, skippable
  // and deferrable, and extending shows only in the maximum, 45 against the minimum of 30.
  EXPECT_EQ(File(), "Old|1|1|1|n|n|n\r\n# -MTWTF-\r\nPractice|62|30|45|y|n|y|Scales first\r\n\r\n");
  // The name prompt draws its closing bracket first, then returns to the start of the line for the
  // opening one, which leaves 38 columns between them, as many as a name may have.
  EXPECT_EQ(platform.output,
            "What is the name of the new task? \r\n" + std::string(39, ' ') + "]\r[" +
                "Practice\r\n" + kDaysTable +
                "On what days should this task should run?  (enter numeric bitfield value) "
                "62\r\n"
                "What's the minimum number of minutes to spend on this task? 30\r\n"
                "Is this task: \r\n"
                "  Pausable? (Y/N) Y\r\n"
                "  Skippable? (Y/N) N\r\n"
                "  Deferrable? (Y/N) Y\r\n"
                "  Extendable? (Y/N) Y\r\n"
                "How many minutes can this task be extended to? 45\r\n"
                "Enter a comment for this task (127 chars maximum) or <ENTER> for none:\r\n"
                "Scales first\r\n"
                "Adding this task to " +
                path +
                ":\r\n"
                "Practice|62|30|45|y|n|y|Scales first\r\n"
                "Done.\r\n");
  // The append ends the program from within the switch loop, before ProcessSwitches gets to
  // EnterNarrowMode, so the screen's mode must be unchanged.
  EXPECT_EQ(platform.screen.Mode(), 3);
  EXPECT_EQ(platform.appendOpens, 1);  // checked before the questions, written after, one open
}

struct Reply {
  std::string label;
  std::string typed;
  // The whole file afterwards, not just the new line: the test starts from an empty file.
  std::string written;
};

class ReplyTest : public AppendTaskTest, public ::testing::WithParamInterface<Reply> {};

TEST_P(ReplyTest, GivesItsLine) {
  EXPECT_EQ(Append("", GetParam().typed), 2);
  EXPECT_EQ(File(), GetParam().written);
}

// A yes-or-no key that is neither Y nor an abandoning key counts as no, which is how Esc, Enter
// and z answer here. A refused extension repeats the minimum as the maximum. $3E is hexadecimal
// for 62, and of " +7 extra" only the first word is read, giving 7. Strings with \x00 in them need
// the s suffix, or they would end at that character.
INSTANTIATE_TEST_SUITE_P(
    RepliesAndTheLinesTheyGive, ReplyTest,
    ::testing::Values(

        Reply{"Quick", "Quick\r2\r5\rnnnn\r", "# -M-----\r\nQuick|2|5|5|n|n|n|\r\n\r\n"},
        Reply{"EmptyNameEscAndKeysWithoutACharacter", "\r127\r1\r\x1b\r\x00z\r"s,
              "# SMTWTFS\r\n|127|1|1|n|n|n|\r\n\r\n"},
        Reply{"NoDaysAndAMaximumAtTheMinimum", "T\r0\r1\rnnny1\r\r",
              "# -------\r\nT|0|1|1|n|n|n|\r\n\r\n"},
        Reply{"HexDaysAndANumberBeforeText", "T\r$3E\r +7 extra\rnnnn\r",
              "# -MTWTF-\r\nT|62|7|7|n|n|n|\r\n\r\n"},
        // Blank lines before a number are passed over; the question is not asked again.
        Reply{"BlankLinesBeforeANumber", "T\r\r  \r8\r5\rnnnn\r",
              "# ---W---\r\nT|8|5|5|n|n|n|\r\n\r\n"},
        // The line input: Backspace, Esc and keys without a character.
        Reply{"BackspaceEscAndKeysWithoutACharacter",
              "Tx\b\x7f"
              "Ab\x1b"
              "Name\x00\r8\r5\rnnnn\r"s,
              "# ---W---\r\nName|8|5|5|n|n|n|\r\n\r\n"},
        Reply{"ANameCutAt38", std::string(40, 'n') + "\r8\r5\rnnnn\r",
              "# ---W---\r\n" + std::string(38, 'n') + "|8|5|5|n|n|n|\r\n\r\n"},
        Reply{"ACommentCutAt126", "T\r8\r5\rnnnn" + std::string(130, 'c') + "\r",
              "# ---W---\r\nT|8|5|5|n|n|n|" + std::string(126, 'c') + "\r\n\r\n"},
        // The field delimiter is refused in a name and a comment.
        Reply{"TheDelimiterRefused", "a|b\r8\r5\rnnnn|x\r",
              "# ---W---\r\nab|8|5|5|n|n|n|x\r\n\r\n"}),
    LabelledCase());

// Written after each refused answer to the days question. The hint for minutes is a different
// text, since minutes have no names.
constexpr const char* kDaysHint =
    "Please type a whole number from 0 to 127, such as 30 or $1E, or the days by name, such as "
    "Mon-Fri, weekend or Mon Wed Fri: ";

// The days may be named as well as summed; what names no days is asked again.
TEST_F(AppendTaskTest, TheDaysCanBeNamed) {
  // Mon Wed Fri is 2+8+32, stored as 42; the names themselves do not reach the file.
  EXPECT_EQ(Append("", "T\rsomeday\rMon Wed Fri\r5\rnnnn\r"), 2);
  EXPECT_EQ(File(), "# -M-W-F-\r\nT|42|5|5|n|n|n|\r\n\r\n");
  // The refused word, the hint and the next answer must adjoin, which shows that the hint takes
  // the place of the question and the question is not repeated.
  EXPECT_NE(platform.output.find("value) someday\r\n" + std::string(kDaysHint) + "Mon Wed Fri\r\n"),
            std::string::npos);
}

TEST_F(AppendTaskTest, ANumberThatIsNotANumberIsAskedAgain) {
  // "12x" is refused as a whole rather than read as 12. The 12 that is accepted is 4+8, Tuesday
  // and Wednesday.
  EXPECT_EQ(Append("", "T\rtwelve\r12x\r12\r5\rnnnn\r"), 2);
  EXPECT_EQ(File(), "# --TW---\r\nT|12|5|5|n|n|n|\r\n\r\n");
  std::string hint = kDaysHint;
  EXPECT_NE(platform.output.find("value) twelve\r\n" + hint + "12x\r\n" + hint + "12\r\n"),
            std::string::npos);
}

// A number the field cannot hold would be written as another one: asked again instead.
TEST_F(AppendTaskTest, ANumberOutOfItsRangeIsAskedAgain) {
  // Tries both sides of each limit: $80 is 128, one above the highest days value, and 65536 is one
  // above the highest minutes. Cut to eight bits, 300 would have been stored as 44. The last range
  // error comes at the maximum, which is asked only because Extendable was answered with y.
  EXPECT_EQ(Append("", "T\r300\r-5\r$80\r127\r70000\r-1\r65535\rnnny65536\r90\r\r"), 2);
  EXPECT_EQ(File(), "# SMTWTFS\r\nT|127|65535|90|n|n|n|\r\n\r\n");
  const std::string days = kDaysHint;
  const std::string minutes = "Please type a whole number from 0 to 65535, such as 30 or $1E: ";
  EXPECT_NE(platform.output.find("300\r\n" + days + "-5\r\n" + days + "$80\r\n" + days + "127\r\n"),
            std::string::npos);
  EXPECT_NE(platform.output.find("70000\r\n" + minutes + "-1\r\n" + minutes + "65535\r\n"),
            std::string::npos);
  EXPECT_NE(platform.output.find("65536\r\n" + minutes + "90\r\n"), std::string::npos);
}

TEST_F(AppendTaskTest, TheFieldDelimiterIsRefusedWithAHint) {
  EXPECT_EQ(Append("", "Re|ad\r8\r5\rnnnnA|B\r"), 2);
  EXPECT_EQ(File(), "# ---W---\r\nRead|8|5|5|n|n|n|AB\r\n\r\n");
  const std::string hint =
      "\r\n(The | separates a task's fields, so it cannot be part of the answer.)\r\n";
  // The hint breaks into the line being typed, so the prompt and the "Re" typed so far are drawn
  // again before "ad" follows. The delimiter itself is neither echoed nor kept.
  EXPECT_NE(platform.output.find("[Re" + hint + std::string(39, ' ') + "]\r[Read\r\n"),
            std::string::npos);
  // The comment has no prompt on its own line, so only the text typed so far is drawn again.
  EXPECT_NE(platform.output.find("none:\r\nA" + hint + "AB\r\n"), std::string::npos);
}

// Piped answers cannot be typed again: a character the file cannot take ends the dialogue,
// nothing written, the character named.
struct PipedRefusal {
  std::string label;
  // The file's content, the answers, and how the error goes on after "The answer holds ".
  std::string before, typed, named;
};

class PipedRefusalTest : public DialogueTest, public ::testing::WithParamInterface<PipedRefusal> {};

TEST_P(PipedRefusalTest, WritesNothingAndNamesTheCharacter) {
  const PipedRefusal& c = GetParam();
  // Makes the answers count as piped. With typed keys the same delimiter is merely dropped and the
  // dialogue goes on to exit code 2.
  platform.keysTyped = false;
  EXPECT_EQ(Append(c.before, c.typed), 3);
  EXPECT_EQ(File(), c.before);
  const std::string& errors = platform.streamed[static_cast<int>(Stream::kErrors)];
  // A search allowed to match only at position 0, so the message must be the first thing on the
  // error stream.
  EXPECT_EQ(errors.rfind("The answer holds " + c.named, 0), 0u) << errors;
  EXPECT_NE(errors.find("; nothing was added to \"" + path + "\".\r\n"), std::string::npos)
      << errors;
}

// The lone byte \x82 is not valid UTF-8, so the first file counts as a DOS one, and code page 437
// has no cup. The delimiter is refused whatever the encoding, hence the empty files.
INSTANTIATE_TEST_SUITE_P(
    PipedAnswers, PipedRefusalTest,
    ::testing::Values(PipedRefusal{"ACupInADosFile", "Old|1|1|1|n|n|n\r\n\x82\r\n",
                                   "Tea \xe2\x98\x95\r8\r5\rnnnn\r",
                                   "U+2615 \"\xe2\x98\x95\" cannot be written to"},
                      PipedRefusal{"TheDelimiterInTheName", "", "Re|ad\r8\r5\rnnnn\r",
                                   "U+007C \"|\" separates a task's fields"},
                      PipedRefusal{"TheDelimiterInTheComment", "", "Read\r8\r5\rnnnnA|B\r",
                                   "U+007C \"|\" separates a task's fields"}),
    LabelledCase());

struct Mend {
  std::string label;
  std::string before, after;
};

// What the fixed answers of MendTest add to a file with CR LF ends: the days line, the task and a
// blank line.
const char kTaskCrLf[] = "# ---W---\r\nQ|8|5|5|n|n|n|\r\n\r\n";

class MendTest : public AppendTaskTest, public ::testing::WithParamInterface<Mend> {};

TEST_P(MendTest, TheTaskFollowsInTheFilesOwnLineEnds) {
  EXPECT_EQ(Append(GetParam().before, "Q\r8\r5\rnnnn\r"), 2);
  EXPECT_EQ(File(), GetParam().after);
}

// A mark at or near the end is dropped with what follows it, since a task written behind it would
// not be read. An unfinished last line is ended first, or the new lines would run on from it. An
// empty file has no line ends to follow and gets CR LF.
INSTANTIATE_TEST_SUITE_P(TheFileIsMendedAtItsEnd, MendTest,
                         ::testing::Values(Mend{"AMarkAtTheEnd", "A|1|1|1\r\n\x1a",
                                                std::string("A|1|1|1\r\n") + kTaskCrLf},
                                           Mend{"AMarkAndJunkAfterIt", "A|1|1|1\r\n\x1a\x1a junk",
                                                std::string("A|1|1|1\r\n") + kTaskCrLf},
                                           Mend{"NoLineEndAtTheEnd", "A|1|1|1",
                                                std::string("A|1|1|1\r\n") +
                                                    kTaskCrLf},  // the last line is ended first
                                           Mend{"AMarkWhereTheLineEndBelongs", "A|1|1|1\x1a",
                                                std::string("A|1|1|1\r\n") + kTaskCrLf},
                                           Mend{"AnEmptyFile", "", std::string("") + kTaskCrLf}),
                         LabelledCase());

// A file whose last line ends in LF alone keeps to LF alone, and a DOS file to CR LF.
INSTANTIATE_TEST_SUITE_P(LineEnds, MendTest,
                         ::testing::Values(

                             Mend{"LfAlone", "A|1|1|1\n", "A|1|1|1\n# ---W---\nQ|8|5|5|n|n|n|\n\n"},
                             Mend{"LfAloneAndNoLineEndAtTheEnd", "A|1|1|1\nB|1|1|1",
                                  "A|1|1|1\nB|1|1|1\n# ---W---\nQ|8|5|5|n|n|n|\n\n"},
                             Mend{"LfAloneAndAMark", "A|1|1|1\n\x1a",
                                  "A|1|1|1\n# ---W---\nQ|8|5|5|n|n|n|\n\n"},
                             Mend{"ALongLfLine", std::string(200, '#') + "\n",
                                  std::string(200, '#') + "\n# ---W---\nQ|8|5|5|n|n|n|\n\n"},
                             Mend{"TheLastLineEndCounts", "A\r\nB\n\r\n",
                                  "A\r\nB\n\r\n# ---W---\r\nQ|8|5|5|n|n|n|\r\n\r\n"}),
                         LabelledCase());

// The reader stops at the mark, so a task after it would never be read: refused before the
// first question, and again after the last answer when a mark came meanwhile.
TEST_F(AppendTaskTest, AMarkFurtherBackRefusesTheAppend) {
  // The long run after the mark sets this case apart from the short junk in MendTest, which is cut
  // off: here the content is kept and the append refused.
  const std::string before = "A|8|1|1\r\n\x1a" + std::string(200, 'b') + "\r\n";
  EXPECT_EQ(Append(before, "Q\r8\r5\rnnnn\r"), 3);
  EXPECT_EQ(File(), before);
  // Compared whole, so that no question can have been written before or after the refusal.
  EXPECT_EQ(platform.output, "The task could not be added to \"" + path +
                                 "\": it holds an end-of-file mark (code 26) before its end, so "
                                 "the task would not be read\r\n");
  EXPECT_EQ(platform.keysRead, 0);
}

TEST_F(AppendTaskTest, AMarkWrittenDuringTheDialogueRefusesTheAppend) {
  const std::string later = "A|8|1|1\r\n\x1a" + std::string(200, 'b') + "\r\n";
  // The third key is the 8 of the days answer, by which time the check before the questions has
  // passed on a file without a mark.
  platform.onReadKey = [&](int n) {
    if (n == 3) files.Write("tasks.ini", later);
  };
  EXPECT_EQ(Append("A|8|1|1\r\n", "Q\r8\r5\rnnnn\r"), 3);
  EXPECT_EQ(File(), later);
  // Shows that the questions were all gone through, so the refusal came from the second check, at
  // the write.
  EXPECT_NE(platform.output.find("  Extendable? (Y/N) N\r\n"), std::string::npos);
  EXPECT_NE(platform.output.find("it holds an end-of-file mark (code 26) before its end"),
            std::string::npos);
}

class AbandonTest : public AppendTaskTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(AbandonTest, WritesNothing) {
  // The mark at the end is what a completed append would remove, so an unchanged file also proves
  // that no mending had begun.
  const std::string before = "Keep|1|1|1|n|n|n\r\n\x1a";
  EXPECT_EQ(Append(before, GetParam()), 3);
  EXPECT_EQ(File(), before);
  EXPECT_NE(
      platform.output.find("Task entry abandoned; nothing was added to \"" + path + "\".\r\n"),
      std::string::npos);
  EXPECT_EQ(platform.output.find("Done."), std::string::npos);
}

// Ctrl-C while a number is awaited and at a yes-or-no question, then keys that run out at a
// question and in the middle of a name, and last \x04 as the very first key. These strings have no
// labels, so TextCaseName makes the case names from the text.
INSTANTIATE_TEST_SUITE_P(AbandonedDialogues, AbandonTest,
                         ::testing::Values("Half\r8\r\x03", "Half\r8\r5\ry\x03", "Half\r8\r5\rnn",
                                           "Ha", "\x04"),
                         TextCaseName);

const char kKeep[] = "Keep|1|1|1|n|n|n\r\n\x1a";

TEST_F(AppendTaskTest, AReadOnlyFileIsRefusedBeforeAnythingIsAsked) {
  path = files.Write("ro.ini", kKeep);
  // The file can still be read, so only the check for writing can refuse it. Permission bits do
  // not hold back root, so the refusal depends on running as an ordinary user.
  chmod(path.c_str(), 0444);
  platform.commandLine = "/a " + path;
  EXPECT_EQ(RunScripted(platform), 3);
  EXPECT_EQ(platform.output,
            "Task configuration file (\"" + path + "\") cannot be written: Permission denied\r\n");
}

// A folder: refused before anything is asked (a device: append_task_posix_test.cpp).
TEST_F(AppendTaskTest, AFolderIsRefusedBeforeAnythingIsAsked) {
  platform.commandLine = "/a " + files.Path("");
  EXPECT_EQ(RunScripted(platform), 3);
  EXPECT_EQ(platform.output.find("What is the name"), std::string::npos);
  // Stops before the system's reason, which the test leaves open.
  EXPECT_NE(platform.output.find(") cannot be written: "), std::string::npos);
}

}  // namespace
}  // namespace dutybell

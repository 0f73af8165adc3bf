#include "taskfile/task_format.h"

#include <gtest/gtest.h>

#include <string>

#include "taskfile/task_file.h"
#include "text/text_utils.h"

namespace dutybell {
namespace {

TEST(DaysToLettersTest, SevenCharactersAndNoEighthDay) {
  EXPECT_EQ(DaysToLetters(0), "-------");
  EXPECT_EQ(DaysToLetters(127), "SMTWTFS");
  EXPECT_EQ(DaysToLetters(128), "-------");
  EXPECT_EQ(DaysToLetters(42), "-M-W-F-");
}

// What the append writes, the loader reads back as the same task: the writer is the reader's
// mirror, field by field.
TEST(FormatTaskLineTest, TheLoaderReadsBackTheTaskItWasWrittenFrom) {
  struct Case {
    std::string name, comment;
    uint8_t days;
    uint16_t min, max;
    bool pause, skip, defer;
    std::string line;  // as written; empty: not compared
  } cases[] = {
      {"Practice", "Scales first", 62, 30, 45, true, false, true,
       "Practice|62|30|45|y|n|y|Scales first"},
      {"Quick", "", 2, 5, 5, false, false, false, "Quick|2|5|5|n|n|n|"},
      {"", "", 0, 0, 65535, false, true, false, "|0|0|65535|n|y|n|"},
      {std::string(38, 'n'), std::string(199, 'c'), 127, 65535, 65535, true, true, true, ""},
  };
  for (const Case& c : cases) {
    TaskRecord task;
    task.Name.Assign(c.name);
    task.Comment.Assign(c.comment);
    task.Days = c.days;
    task.MinMinutes = c.min;
    task.MaxMinutes = c.max;
    task.CanPause = c.pause;
    task.CanSkip = c.skip;
    task.CanDefer = c.defer;
    const String255 line = FormatTaskLine(task);
    if (!c.line.empty()) {
      EXPECT_EQ(line.ToString(), c.line);
    } else {
      EXPECT_EQ(line.Length(), 255u);  // 38 + 199 and the rest: cut at 255
    }
    ASSERT_TRUE(IsDataLine(line) || c.name.empty()) << line.ToString();
    const TaskLine parsed = ParseTaskLine(line);
    EXPECT_EQ(parsed.DaySet(), c.days) << line.ToString();
    EXPECT_TRUE(parsed.usual) << line.ToString();
    TaskRecord read;
    LoadLineIntoSlot(parsed, &read);
    EXPECT_EQ(read.Name.ToString(), c.name);
    EXPECT_EQ(read.MinMinutes, c.min);
    EXPECT_EQ(read.MaxMinutes, c.max);
    EXPECT_EQ(read.CanPause, c.pause);
    EXPECT_EQ(read.CanSkip, c.skip);
    EXPECT_EQ(read.CanDefer, c.defer);
    EXPECT_EQ(read.CanExtend, c.min != c.max);
    // Only the comment is shortened when the line would pass 255 characters.
    const std::string kept = GetField(line, FieldDelimiter, kCommentField).ToString();
    EXPECT_EQ(c.comment.rfind(kept, 0), 0u);
  }
}

}  // namespace
}  // namespace dutybell

#include "taskfile/task_format.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Every line splits into the fields FieldOf finds and reads each number as ParseInteger does,
// whichever way the parse takes: names of every length around the 32 bytes read at once, numbers
// of every kind, and fields that end within the last eight bytes of the line.
TEST(ParseTaskLineTest, FieldsAndNumbersAsTheGeneralRulesReadThem) {
  const std::string numbers[] = {"1",  "127", "62", "00012", "99999", "65536", "123456", " 5",
                                 "+3", "$7F", "5x", "",      "-1",    "16 ",   "0"};
  const std::string rests[] = {"", "|y|n|y|A comment for the task", "|y"};
  int k = 0;
  for (std::size_t nameSize : {0, 5, 20, 24, 26, 27, 28, 29, 30, 31, 32, 38, 39, 240, 250}) {
    for (const std::string& rest : rests) {
      for (int n = 0; n < 15 * 15; ++n, ++k) {
        const std::string line = std::string(nameSize, 'n') + "|" + numbers[n % 15] + "|" +
                                 numbers[n / 15] + "|" + numbers[k % 15] + rest;
        const TaskLine parsed = ParseTaskLine(line);
        for (int f = kNameField; f <= kCommentField; ++f) {
          const auto field = static_cast<TaskField>(f);
          EXPECT_EQ(parsed.Field(field), FieldOf(line, FieldDelimiter, field)) << line;
        }
        int32_t value = 0;
        EXPECT_EQ(parsed.daysRead, ParseInteger(parsed.Field(kDaysField), &value)) << line;
        EXPECT_EQ(parsed.days, StrToInt(parsed.Field(kDaysField))) << line;
        EXPECT_EQ(parsed.minimumRead, ParseInteger(parsed.Field(kMinMinutesField), &value));
        EXPECT_EQ(parsed.minimum, StrToInt(parsed.Field(kMinMinutesField))) << line;
        EXPECT_EQ(parsed.maximumRead, ParseInteger(parsed.Field(kMaxMinutesField), &value));
        EXPECT_EQ(parsed.maximum, StrToInt(parsed.Field(kMaxMinutesField))) << line;
        const bool usual = parsed.daysRead && parsed.minimumRead && parsed.maximumRead &&
                           parsed.days >= 0 && parsed.days <= 127 && parsed.minimum >= 0 &&
                           parsed.maximum >= parsed.minimum && parsed.maximum <= 65535 &&
                           nameSize <= 38 && line.size() <= 255;
        EXPECT_EQ(parsed.usual, usual) << line;
      }
    }
  }
}

// A line is read as far as its 255th character, whichever way the parse takes.
TEST(ParseTaskLineTest, TheCommentEndsAtThe255thCharacter) {
  for (std::size_t size : {254, 255, 256, 257}) {
    std::string line = "Walk|62|30|45|y|n|y|";
    line.resize(size, 'c');
    const TaskLine parsed = ParseTaskLine(line);
    EXPECT_EQ(parsed.Field(kCommentField).size(), std::min<std::size_t>(size, 255) - 20) << size;
    EXPECT_EQ(parsed.days, 62);
    EXPECT_TRUE(parsed.usual);
  }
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

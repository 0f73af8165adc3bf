/*
 * Checks ParseDayNames against a table of answers, each with its expected day bits or -1 for a
 * refusal. Sunday is bit 1, Monday 2, and so on up to Saturday at 64, so "Fri-Mon" is 32+64+1+2 =
 * 99.
 */
#include "cmdline/day_names.h"

#include <gtest/gtest.h>

#include <string>

namespace dutybell {
namespace {

struct DayNamesCase {
  const char* answer;
  int days;  // -1: not a day answer
};

class DayNamesTest : public testing::TestWithParam<DayNamesCase> {};

TEST_P(DayNamesTest, GivesTheDayBits) {
  const DayNamesCase& c = GetParam();
  // 200 is no valid day set (the highest is 127), so a parser that reports success without storing
  // a result fails the comparison.
  uint8_t days = 200;
  const bool parsed = ParseDayNames(c.answer, &days);
  // For a refusal only the return value is tested, not what days then holds.
  if (c.days < 0) {
    EXPECT_FALSE(parsed) << c.answer << " gave " << int{days};
  } else {
    ASSERT_TRUE(parsed) << c.answer;
    EXPECT_EQ(days, c.days) << c.answer;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DayNamesTest,
    testing::Values(
        DayNamesCase{"Mon-Fri", 62}, DayNamesCase{"weekdays", 62}, DayNamesCase{"WEEKEND", 65},
        DayNamesCase{"daily", 127}, DayNamesCase{"every day", 127}, DayNamesCase{"Every Day", 127},
        DayNamesCase{"Mon Wed Fri", 42}, DayNamesCase{"mo,we,fr", 42},
        DayNamesCase{"mo, we , fr", 42}, DayNamesCase{"Tue-Thu", 28},
        DayNamesCase{"tuesday - thursday", 28}, DayNamesCase{"Fri-Mon", 99}, DayNamesCase{"sun", 1},
        DayNamesCase{"Saturday", 64}, DayNamesCase{"-MTWTF-", 62}, DayNamesCase{"s-----s", 65},
        DayNamesCase{"SMTWTFS", 127}, DayNamesCase{"weekend mon", 67}, DayNamesCase{"Mon-Mon", 2},
        // Not days: asked again.
        DayNamesCase{"", -1}, DayNamesCase{"   ", -1}, DayNamesCase{"m", -1}, DayNamesCase{"t", -1},
        DayNamesCase{"mondays", -1}, DayNamesCase{"Mon-", -1}, DayNamesCase{"Mon-Fri-Sat", -1},
        DayNamesCase{"-MTWTFX", -1}, DayNamesCase{"MTWTFSS", -1}, DayNamesCase{"62", -1},
        DayNamesCase{"someday", -1}, DayNamesCase{"-------", -1}),
    [](const testing::TestParamInfo<DayNamesCase>& info) {
      // Test names may hold only letters, digits and underscores, so other characters become "_".
      // The index keeps names apart that would otherwise come out the same.
      std::string name;
      for (const char* p = info.param.answer; *p; ++p) {
        const char c = *p;
        name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                    ? std::string(1, c)
                    : std::string("_");
      }
      return "Case" + std::to_string(info.index) + "_" + name;
    });

}  // namespace
}  // namespace dutybell

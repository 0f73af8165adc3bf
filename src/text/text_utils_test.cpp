#include "text/text_utils.h"

#include <string>

#include "tests/test_fixture.h"

namespace dutybell {
namespace {

TEST(GetFieldTest, SplitsExactlyAsTheTextStands) {
  const std::string longText(255, 'x');
  struct Case {
    std::string text;
    int n;
    std::string expected;
  } cases[] = {
      {"a|b|c", 1, "a"},
      {"a|b|c", 3, "c"},
      {"a|b|c", 4, std::string(MissingField)},
      {"a||c", 2, ""},
      {"|a", 1, ""},
      {"a|", 2, ""},
      {"a|", 3, std::string(MissingField)},
      {"", 1, ""},
      {"", 2, std::string(MissingField)},
      {" Y |n", 1, " Y "},  // nothing is trimmed
      {longText, 1, longText},
      {longText.substr(0, 254) + "|", 2, ""},
      {"x|" + longText, 2, longText.substr(0, 253)},  // the text is a short string: 255 at most
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetField(c.text, '|', static_cast<uint8_t>(c.n)).ToString(), c.expected)
        << "text \"" << c.text << "\" field " << c.n;
  }
}

TEST(GetFieldTest, MoreThan126DelimitersStayInsideTheTable) {
  // 200 one-letter words: fields 1 to 126 are single words, field 127 is all the rest.
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += (i ? " " : "") + std::string(1, static_cast<char>('a' + i % 26));
  text.resize(255);
  EXPECT_EQ(GetField(text, ' ', 1).ToString(), "a");
  EXPECT_EQ(GetField(text, ' ', 126).ToString(), std::string(1, static_cast<char>('a' + 125 % 26)));
  EXPECT_EQ(GetField(text, ' ', 127).ToString(), text.substr(2 * 126));
  EXPECT_EQ(GetField(text, ' ', 128).ToString(), std::string(MissingField));
  EXPECT_EQ(GetField(text, ' ', 255).ToString(), std::string(MissingField));
}

TEST(StrToIntTest, AcceptsOnlyTheWholeForm) {
  struct Case {
    std::string text;
    int32_t expected;
  } cases[] = {
      {"42", 42},         {"  42", 42},
      {"42 ", 0},         {"", 0},
      {"   ", 0},         {"-7", -7},
      {"+7", 7},          {"- 7", 0},
      {"\t7", 0},         {"+", 0},
      {"$", 0},           {"-$", 0},
      {"$1F", 31},        {"$1f", 31},
      {"$FFFFFFFF", -1},  {"$100000010", 16},  // only the last eight digits count
      {"-$10", -16},      {"$1G", 0},
      {"4x", 0},          {"2147483647", 2147483647},
      {"2147483648", 0},  {"-2147483648", INT32_MIN},
      {"-2147483649", 0}, {"99999999999999999999", 0},
      {"00012", 12},      {std::string(MissingField), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.expected) << "\"" << c.text << "\"";
}

TEST(IntToStrTest, PlainDecimal) {
  EXPECT_EQ(IntToStr(0).ToString(), "0");
  EXPECT_EQ(IntToStr(-5).ToString(), "-5");
  EXPECT_EQ(IntToStr(65535).ToString(), "65535");
  EXPECT_EQ(IntToStr(INT32_MIN).ToString(), "-2147483648");
  EXPECT_EQ(IntToStr(INT32_MAX).ToString(), "2147483647");
}

TEST(UpperCaseTest, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpperCase("y").ToString(), "Y");
  EXPECT_EQ(UpperCase("aZ09|-\x84\xe9z").ToString(), "AZ09|-\x84\xe9Z");
  EXPECT_EQ(UpperCase(std::string(255, 'q')).ToString(), std::string(255, 'Q'));
}

TEST(ShortStringTest, CutsAtItsMaximum) {
  ShortString<5> s("abcdefgh");
  EXPECT_EQ(s.ToString(), "abcde");
  s.Truncate(2);
  s.Append("xyz123");
  EXPECT_EQ(s.ToString(), "abxyz");
  s.Append('!');
  EXPECT_EQ(s.Length(), 5u);
}

TEST(GetFieldTest, SplitFieldsGivesWhatFieldOfGives) {
  // Delimiters in every lane of a word and at the 255 characters a line keeps.
  const std::string wide = std::string(250, 'x') + "|12345|6|7";
  for (const std::string text : {"", "a", "a|b|c", "a||c|", "|", "Walk|65|20|20|Y|y|n|x|y|z",
                                 "Correspondence with the bank|127|30|45", "||||||||||||",
                                 "a|bc|def|ghij|klmno|", wide.c_str()}) {
    std::string_view fields[8];
    SplitFields(text, '|', fields, 8);
    for (int n = 1; n <= 8; ++n) {
      EXPECT_EQ(fields[n - 1], FieldOf(text, '|', static_cast<uint8_t>(n))) << text << " " << n;
    }
    // The walk goes on in what follows the fourth field's delimiter, where it stopped.
    std::string_view more[4];
    SplitFields(SplitFields(text, '|', fields, 4), '|', more, 4);
    for (int n = 5; n <= 8; ++n) {
      EXPECT_EQ(more[n - 5], FieldOf(text, '|', static_cast<uint8_t>(n))) << text << " " << n;
    }
  }
}

// The maximum counts characters, however many bytes each takes, and a cut never splits one.
TEST(ShortStringTest, CountsCharactersNotBytes) {
  struct Case {
    std::string text;
    std::string kept;
  } cases[] = {
      {"\u017b\u00f3\u0142w!!", "\u017b\u00f3\u0142w!"},
      {"\u4f1a\u8b70\u306e\u8cc7\u6599\u3092", "\u4f1a\u8b70\u306e\u8cc7\u6599"},
      {"ab\U0001F514\U0001F514\U0001F514\U0001F514", "ab\U0001F514\U0001F514\U0001F514"},
      // A mark rides on the letter before it, as on the screen: five letters and their marks.
      {"e\u0301e\u0301e\u0301e\u0301e\u0302\u0323e\u0301",
       "e\u0301e\u0301e\u0301e\u0301e\u0302\u0323"},
      {"\u0301abcdef", "\u0301abcd"},  // with no letter before it, a mark counts
      // Not UTF-8: a stray byte is a character, and so is each fourth of a run of them.
      {std::string(12, '\xa9'), std::string(12, '\xa9')},
      {std::string(24, '\xa9'), std::string(20, '\xa9')},
  };
  for (const Case& c : cases) {
    ShortString<5> s(c.text);
    EXPECT_EQ(s.ToString(), c.kept) << c.text;
  }
  ShortString<3> accented("a\u0301b\u0301c\u0301");
  EXPECT_EQ(accented.Length(), 3u);
  accented.Truncate(2);
  EXPECT_EQ(accented.ToString(), "a\u0301b\u0301");
  ShortString<5> s("\u4f1a\u8b70x");
  s.Truncate(s.Length() - 1);
  EXPECT_EQ(s.ToString(), "\u4f1a\u8b70");
  s.Append("\u306e\u8cc7\u6599\u3092");
  EXPECT_EQ(s.ToString(), "\u4f1a\u8b70\u306e\u8cc7\u6599");
  EXPECT_EQ(s.Length(), 5u);
  // Cut from the end as from the start, also where the end is not UTF-8.
  ShortString<9> odd("ab\xc3" + std::string(6, '\xa9'));  // a, b, then 4 bytes and 3
  EXPECT_EQ(odd.Length(), 4u);
  odd.Truncate(3);
  EXPECT_EQ(odd.ToString(), "ab\xc3\xa9\xa9\xa9");
  odd.Truncate(1);
  EXPECT_EQ(odd.ToString(), "a");
}

}  // namespace
}  // namespace dutybell

#include "taskfile/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/scripted_platform.h"

namespace dutybell {
namespace {

TEST(TextEncodingTest, EachFileIsJudgedByAllOfItsText) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
  } cases[] = {
      {"", TextEncoding::kAscii},
      {"Plain|127|1|1\r\n", TextEncoding::kAscii},
      {"Caf\xc3\xa9 mit J\xc3\xbcrgen\r\n", TextEncoding::kUtf8},
      {"\xef\xbb\xbf"
       "A",
       TextEncoding::kUtf8},                          // a byte order mark
      {"Caf\x82\r\n", TextEncoding::kDos},            // code page 437
      {"\xc3\xa9 then \x82", TextEncoding::kDos},     // one stray byte is enough
      {"\xc0\xaf", TextEncoding::kDos},               // an overlong form
      {"\xed\xa0\x80", TextEncoding::kDos},           // a surrogate
      {"end \xc3", TextEncoding::kDos},               // cut short
      {"\xc3\xa9\x1a\x82\x82", TextEncoding::kUtf8},  // nothing after the mark counts
  };
  for (const Case& c : cases) {
    MemorySource source(c.bytes, 1);
    TextEncoding encoding;
    ASSERT_TRUE(JudgeEncoding(&source, &encoding));
    EXPECT_EQ(encoding, c.encoding) << c.bytes;
  }
}

TEST(TextEncodingTest, Utf8IsReadAsCellsHoweverTheReadsFall) {
  const std::string text =
      "\xef\xbb\xbf"
      "Caf\xc3\xa9 \xe2\x94\x82 \xe2\x82\xac \xf0\x9f\x94\x94!";
  const std::string cells = "Caf\x82 \xb3 ? ?!";  // a bar of its own; no euro, no bell
  for (long step : {1L, 2L, 3L, 5L, 64L}) {
    MemorySource raw(text, step);
    Utf8AsCp437 decoded(&raw);
    std::string got;
    char buffer[7];
    for (long n; (n = decoded.Read(buffer, sizeof buffer)) > 0;)
      got.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(got, cells) << step;
  }
}

TEST(TextEncodingTest, Cp437TextAsUtf8) {
  EXPECT_EQ(Cp437ToUtf8("Caf\x82 |\xb3\xff"), "Caf\xc3\xa9 |\xe2\x94\x82\xc2\xa0");
}

// A file name as typed: UTF-8 shows as its cells, a DOS name stays as it is.
TEST(TextEncodingTest, NamesFromOutsideShownAsCells) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"t\303\242che.ini", "t\203che.ini"},  // UTF-8: the letter's cell
      {"t\203che.ini", "t\203che.ini"},      // not UTF-8: the cells as they are
      {"plan.ini", "plan.ini"},              // ASCII
      {"\342\202\254.ini", "?.ini"},         // no cell for the euro sign
  };
  for (const Case& c : cases) EXPECT_EQ(ShownAsCp437(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace dutybell

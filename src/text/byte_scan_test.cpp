#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace dutybell {
namespace {

// Each scan from every place in the text, so the stop falls in every lane of a word and in the
// tail that goes byte by byte.
TEST(ByteScanTest, RunsEndAtTheFirstByteThatEndsThem) {
  // Longer than four blocks before the first stop, so that the scans that take four at a time
  // find it in each of them.
  const std::string text =
      "Correspondence|62|30|45|y|n|y|A comment long enough for four blocks of sixteen bytes: "
      "Correspondence|62|30|45\r\nWalk\x1a|65\xc3\xa9 \x7f\x01~ \n\xff\x80\x9f\x1f \x20\t!";
  auto slow = [&](std::size_t from, auto inRun) {
    std::size_t i = from;
    while (i < text.size() && inRun(static_cast<uint8_t>(text[i]))) ++i;
    return i - from;
  };
  for (std::size_t from = 0; from <= text.size(); ++from) {
    const char* p = text.data() + from;
    const std::size_t size = text.size() - from;
    auto printable = [](uint8_t c) { return c >= 32 && c < 127; };
    EXPECT_EQ(PrintableAsciiRun(p, size), slow(from, printable)) << from;
    EXPECT_EQ(RunWithoutControls(p, size), slow(from, [](uint8_t c) { return c >= 32; })) << from;
    EXPECT_EQ(AsciiRunWithout(p, size, 26),
              slow(from, [](uint8_t c) { return c < 128 && c != 26; }))
        << from;
    EXPECT_EQ(AsciiRunWithout(p, size, 0x80), slow(from, [](uint8_t c) { return c < 128; }))
        << from;
  }
}

// The marks of 64 bytes at once are the bytes that end a run, each in its own bit, wherever the
// block starts.
TEST(ByteScanTest, EachKindOfAsciiMarksTheBytesThatEndIt) {
  std::string text;
  for (int c = 0; c < 256; ++c) text.push_back(static_cast<char>(c));
  text += text;
  auto check = [&](const auto& kind, const char* name) {
    for (std::size_t from = 0; from + 64 <= text.size(); from += 7) {
      uint64_t expected = 0;
      for (int i = 0; i < 64; ++i) {
        expected |= uint64_t{kind.Ends(static_cast<uint8_t>(text[from + i]))} << i;
      }
      EXPECT_EQ(kind.Marks(text.data() + from), expected) << name << " from " << from;
    }
  };
  check(AsciiWithout{26}, "ASCII but 26");
  check(AsciiWithout{0x80}, "ASCII");
  check(PrintableAsciiLines{}, "printable lines");
  const PrintableAsciiLines lines;
  EXPECT_TRUE(lines.Ends('\r'));
  EXPECT_FALSE(lines.Ends('\n'));
  EXPECT_TRUE(lines.Ends(127));
  EXPECT_TRUE(lines.Ends(0xC3));
  EXPECT_FALSE(lines.Ends('~'));
}

}  // namespace
}  // namespace dutybell

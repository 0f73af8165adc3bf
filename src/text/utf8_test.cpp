#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dutybell {
namespace {

// Each text's steps, byte by byte: a character at its last byte, a stray or a sequence that is no
// character at the byte that shows it, and a byte that cuts a sequence off left to start anew.
TEST(Utf8DecoderTest, EachByteSaysWhereTheSequenceStands) {
  using Step = Utf8Decoder::Step;
  struct Case {
    std::string bytes;
    std::vector<Step> steps;
    char32_t last;  // the last character decoded
  } cases[] = {
      {"A", {Step::kCharacter}, 'A'},
      {"\xc3\xa9", {Step::kMore, Step::kCharacter}, 0xE9},
      {"\xe2\x82\xac", {Step::kMore, Step::kMore, Step::kCharacter}, 0x20AC},
      {"\xf0\x9f\x94\x94", {Step::kMore, Step::kMore, Step::kMore, Step::kCharacter}, 0x1F514},
      {"\xf4\x8f\xbf\xbf", {Step::kMore, Step::kMore, Step::kMore, Step::kCharacter}, 0x10FFFF},
      {"\x80", {Step::kInvalid}, 0},                      // a continuation alone
      {"\xc0\xaf", {Step::kInvalid, Step::kInvalid}, 0},  // no lead byte of any form
      {"\xff", {Step::kInvalid}, 0},
      {"\xe0\x80\x80", {Step::kMore, Step::kMore, Step::kInvalid}, 0},  // overlong
      {"\xed\xa0\x80", {Step::kMore, Step::kMore, Step::kInvalid}, 0},  // a surrogate
      {"\xf4\x90\x80\x80", {Step::kMore, Step::kMore, Step::kMore, Step::kInvalid}, 0},
      {"\xc3(", {Step::kMore, Step::kCut}, 0},
      {"\xe2\x82\xc3\xa9", {Step::kMore, Step::kMore, Step::kCut}, 0},
  };
  for (const Case& c : cases) {
    Utf8Decoder decoder;
    std::vector<Step> steps;
    char32_t last = 0;
    for (const char byte : c.bytes) {
      const Step step = decoder.Feed(static_cast<uint8_t>(byte));
      steps.push_back(step);
      if (step == Step::kCharacter) last = decoder.Character();
      if (step == Step::kCut) break;  // the rest starts anew: not this case's
    }
    EXPECT_EQ(steps, c.steps) << c.bytes;
    EXPECT_EQ(static_cast<uint32_t>(last), static_cast<uint32_t>(c.last)) << c.bytes;
    EXPECT_TRUE(decoder.AtRest() || steps.back() == Step::kMore) << c.bytes;
  }
}

// The run ends before the first byte that is no whole character, wherever it stands among the
// blocks of ASCII the scan takes at once; what ended it is said.
TEST(Utf8DecoderTest, ARunOfValidUtf8EndsWhereTheTextStopsBeingIt) {
  struct Case {
    std::string tail;
    std::size_t run;  // of the tail
    Utf8RunEnd end;
  } cases[] = {
      {"Caf\xc3\xa9 \xe2\x94\x82 \xf0\x9f\x94\x94", 14, {}},
      {"Caf\xc3\xa9\xff!", 5, {0xFFFD, 1, false}},
      {"ok\xed\xa0\x80", 2, {0xFFFD, 1, false}},
      {"ok\xc3(", 2, {0xFFFD, 1, false}},
      {"ok\xe2\x82", 2, {0, 0, true}},  // cut by the text's end: may yet be a character
  };
  for (const Case& c : cases) {
    for (std::size_t ascii = 0; ascii <= 80; ++ascii) {
      const std::string text = std::string(ascii, 'a') + c.tail;
      Utf8RunEnd end;
      const std::size_t run = Utf8Run(
          text.data(), text.size(), AsciiWithout{0x80}, [](char32_t) { return true; }, &end);
      EXPECT_EQ(run, ascii + c.run) << c.tail << " after " << ascii;
      EXPECT_EQ(static_cast<uint32_t>(end.character), static_cast<uint32_t>(c.end.character))
          << c.tail;
      EXPECT_EQ(end.size, c.end.size) << c.tail;
      EXPECT_EQ(end.cut, c.end.cut) << c.tail;
      EXPECT_EQ(ValidUtf8Run(text.data(), text.size()), run) << c.tail;
    }
  }
  // A character refused ends the run, decoded, with its size; so does an ASCII byte refused.
  const std::string text = "a\xc3\xa9\xe2\x82\xac\nb";
  Utf8RunEnd end;
  const AsciiWithout printable{'\n'};
  EXPECT_EQ(Utf8Run(
                text.data(), text.size(), printable, [](char32_t c) { return c < 0x100; }, &end),
            3u);
  EXPECT_EQ(static_cast<uint32_t>(end.character), 0x20ACu);
  EXPECT_EQ(end.size, 3u);
  EXPECT_EQ(Utf8Run(
                text.data(), text.size(), printable, [](char32_t) { return true; }, &end),
            6u);
  EXPECT_EQ(end.size, 0u);
}

}  // namespace
}  // namespace dutybell

#include "devices/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/cp437.h"

namespace dutybell {
namespace {

int Cp(uint8_t byte) { return static_cast<int>(Cp437ToUnicode(byte)); }

std::vector<int> Decode(const std::string& bytes, bool timeoutAtEnd = true) {
  KeyDecoder decoder;
  decoder.Feed(bytes.data(), bytes.size());
  if (timeoutAtEnd) decoder.Timeout();
  std::vector<int> keys;
  while (decoder.Pending()) keys.push_back(decoder.Next());
  return keys;
}

TEST(KeyDecoderTest, BytesToKeys) {
  using V = std::vector<int>;
  struct Case {
    std::string bytes;
    V keys;
  } cases[] = {
      {"pS ", V{'p', 'S', ' '}},
      {"\r\x03\x7f", V{13, 3, 127}},
      {"\x1b", V{27}},      // a lone ESC, once nothing followed
      {"\x1b[A", V{0}},     // cursor up
      {"\x1bOP", V{0}},     // F1, SS3 form
      {"\x1b[15~", V{0}},   // F5
      {"\x1b[1;5H", V{0}},  // Ctrl-Home
      {"\x1b[[A", V{0}},    // the Linux console's F1
      {"\x1bx", V{0}},      // Alt-x
      {"\x1b\x1b[B", V{27, 0}},
      {"a\x1b[Cb\x1b[Dp", V{'a', 0, 'b', 0, 'p'}},  // typed ahead, in order
      {"\xc3\xa4", V{0xE4}},                        // a UTF-8 sequence as its character
      {"\xc3\x89t\xc3\xa9", V{0xC9, 't', 0xE9}},
      {"\xc5\xbb\xe4\xbc\x9a\xf0\x9f\x94\x94", V{0x17B, 0x4F1A, 0x1F514}},  // any script, emoji
      {"\xe2\x82\xac", V{0x20AC}},  // whatever its code page
      {"\xff", V{0}},
      {"\xc0\xaf\xed\xa0\x80", V{0, 0, 0}},  // an overlong form and a surrogate are no characters
      {"\xc3"
       "a",
       V{0, 'a'}},  // a cut-off character
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.bytes;
}

// Piped answers, fed in pieces cut at every byte: the keys do not depend on where reads end.
TEST(KeyDecoderTest, PipedBytesToKeys) {
  using V = std::vector<int>;
  struct Case {
    std::string bytes;
    V keys;
  } cases[] = {
      {"X\r\n5\r\n", V{'X', 13, '5', 13}},  // CR LF is one line end
      {"y\r\n\r\n", V{'y', 13, 13}},        // after a yes/no key too
      {"a\n\nb\r\rc", V{'a', 10, 10, 'b', 13, 13, 'c'}},
      {"\r\x1b\n", V{13, 27, 10}},              // ESC is a key: no escape sequences
      {"Caf\xc3\xa9", V{'C', 'a', 'f', 0xE9}},  // UTF-8 as the letter it spells
      {"Caf\x82", V{'C', 'a', 'f', 0xE9}},      // any other byte as the code page 437 key it is
      {"\xc3(", V{Cp(0xc3), '('}},              // a lead byte with no follower
      {"\xe0\x80\x80", V{Cp(0xe0), Cp(0x80), Cp(0x80)}},  // an overlong form is no character
      {"\xed\xa0\x80", V{Cp(0xed), Cp(0xa0), Cp(0x80)}},  // nor a surrogate
      {"\xe2\x82\xac!", V{0x20AC, '!'}},                  // whether code page 437 has it or not
      {"\xc3\r\n", V{Cp(0xc3), 13}},
      {"\xf0\x9f\x98", V{Cp(0xf0), Cp(0x9f), Cp(0x98)}},  // cut off by the end of the input
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      KeyDecoder decoder;
      decoder.FeedPiped(c.bytes.data(), cut);
      decoder.FeedPiped(c.bytes.data() + cut, c.bytes.size() - cut);
      decoder.EndPiped();
      std::vector<int> keys;
      while (decoder.Pending()) keys.push_back(decoder.Next());
      EXPECT_EQ(keys, c.keys) << c.bytes << " cut at " << cut;
    }
  }
}

// A piped lead byte waits for its followers only while they may still make a character: a
// second byte that rules one out makes both keys at once, with no wait for more input.
TEST(KeyDecoderTest, PipedBytesThatCanBeNoCharacterAreKeysAtOnce) {
  using V = std::vector<int>;
  struct Case {
    std::string bytes;
    V keys;  // before more input comes or the input ends
  } cases[] = {
      {"\xe0\x80", V{Cp(0xe0), Cp(0x80)}},  // an overlong form
      {"\xed\xa0", V{Cp(0xed), Cp(0xa0)}},  // a surrogate
      {"\xf0\x8f", V{Cp(0xf0), Cp(0x8f)}},  // overlong, of four bytes
      {"\xf4\x90", V{Cp(0xf4), Cp(0x90)}},  // beyond U+10FFFF
      {"\xe2\x82", V{}},                    // the euro sign under way
      {"\xed\x9f", V{}},                    // U+D7C0 to U+D7FF under way
      {"\xf4\x8f", V{}},                    // up to U+10FFFF under way
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.FeedPiped(c.bytes.data(), c.bytes.size());
    std::vector<int> keys;
    while (decoder.Pending()) keys.push_back(decoder.Next());
    EXPECT_EQ(keys, c.keys) << c.bytes;
  }
}

TEST(KeyDecoderTest, AnEscapeWaitsToBeDecided) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 1);
  EXPECT_TRUE(decoder.Undecided());
  EXPECT_FALSE(decoder.Pending());
  decoder.Feed("[", 1);  // a sequence arriving in pieces is still one key
  decoder.Feed("A", 1);
  EXPECT_FALSE(decoder.Undecided());
  ASSERT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.Next(), 0);
  EXPECT_FALSE(decoder.Pending());
}

}  // namespace
}  // namespace dutybell

#include "taskfile/line_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dutybell {
namespace {

// Gives its bytes in pieces of `chunk`, so line ends fall across buffer edges; can fail at the end.
class MemorySource : public ByteSource {
 public:
  MemorySource(std::string bytes, long chunk, bool failAtEnd = false)
      : bytes_(std::move(bytes)), chunk_(chunk), failAtEnd_(failAtEnd) {}
  long Read(char* buffer, long size) override {
    long left = static_cast<long>(bytes_.size()) - at_;
    if (left == 0) return failAtEnd_ ? -1 : 0;
    long n = std::min({size, chunk_, left});
    std::memcpy(buffer, bytes_.data() + at_, static_cast<size_t>(n));
    at_ += n;
    return n;
  }
  std::string ErrorText() const override { return "Input/output error"; }

 private:
  std::string bytes_;
  long chunk_;
  bool failAtEnd_;
  long at_ = 0;
};

std::vector<std::string> Lines(const std::string& bytes, long chunk) {
  MemorySource source(bytes, chunk);
  LineReader reader(&source);
  std::vector<std::string> lines;
  String255 line;
  while (reader.ReadLine(&line) == LineReader::Result::kLine) lines.push_back(line.ToString());
  return lines;
}

TEST(LineReaderTest, LineEndsEndOfFileMarkAndTheCut) {
  using V = std::vector<std::string>;
  struct Case {
    std::string bytes;
    V expected;
  } cases[] = {
      {"", V{}},
      {"a\r\nb\r\n", V{"a", "b"}},
      {"a\r\nb", V{"a", "b"}},  // the last line needs no line end
      {"a\rb\r", V{"a", "b"}},  // CR alone
      {"a\nb\n", V{"a", "b"}},  // LF alone ends a line too
      {"a\r\n\r\nb", V{"a", "", "b"}},
      {"\r\n", V{""}},
      {"a\n\rb", V{"a", "", "b"}},  // LF then CR: two line ends
      {"a\r\r\nb", V{"a", "", "b"}},
      {"a\r\nb\x1a"
       "c\r\nd",
       V{"a", "b"}},  // nothing after the mark is read
      {"a\r\n\x1a\r\n", V{"a"}},
      {"\x1a", V{}},
      {std::string(300, 'x') + "\r\ny", V{std::string(255, 'x'), "y"}},
      {std::string("n\0l\r\n", 5), V{std::string("n\0l", 3)}},
      // Beyond ASCII, then a byte that ends the line, the file, or neither.
      {"Caf\xc3\xa9 1|\tz\r\nb", V{"Caf\xc3\xa9 1|\tz", "b"}},
      {"Caf\xc3\xa9\x1a\r\nb", V{"Caf\xc3\xa9"}},
      {"Caf\xc3\xa9\nb\x7f\rc", V{"Caf\xc3\xa9", "b\x7f", "c"}},
  };
  for (const Case& c : cases) {
    for (long chunk : {1L, 2L, 3L, 65536L}) {
      EXPECT_EQ(Lines(c.bytes, chunk), c.expected) << "chunk " << chunk << ": " << c.bytes;
    }
  }
}

// A line keeps 255 characters, whichever way it is read: from the buffer as it stands (printable
// ASCII, any other text) or put together across reads; the 256th and what follows are cut.
TEST(LineReaderTest, ALineKeeps255CharactersOnEveryPath) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  struct Case {
    std::string line;
    std::string kept;
    bool cut;
  } cases[] = {
      {std::string(255, 'x'), std::string(255, 'x'), false},
      {std::string(256, 'x'), std::string(255, 'x'), true},
      {"\t" + std::string(254, 'x'), "\t" + std::string(254, 'x'), false},
      {"\t" + std::string(255, 'x'), "\t" + std::string(254, 'x'), true},
      {repeat(e, 255), repeat(e, 255), false},
      {repeat(e, 256), repeat(e, 255), true},
  };
  for (const Case& c : cases) {
    for (long chunk : {1L, 7L, 65536L}) {
      MemorySource source(c.line + "\r\n" + c.line + "\r\nz", chunk);
      LineReader reader(&source);
      std::string_view line;
      for (int i = 0; i < 2; ++i) {  // the second starts past the first in the buffer
        ASSERT_EQ(reader.ReadLine(&line), LineReader::Result::kLine);
        EXPECT_EQ(line, c.kept) << "chunk " << chunk << ", line " << i << ": " << c.line;
        EXPECT_EQ(reader.LineWasCut(), c.cut) << "chunk " << chunk << ": " << c.line;
      }
      ASSERT_EQ(reader.ReadLine(&line), LineReader::Result::kLine);
      EXPECT_EQ(line, "z");
    }
  }
}

// A line is plain when it holds printable ASCII alone, however far into it the first other byte
// stands.
TEST(LineReaderTest, EachLineSaysWhetherItIsPlain) {
  const std::string lines[] = {"Walk|62|30|45",
                               "Caf\xc3\xa9|62",
                               "Walk\x7f|62",
                               "Walk|\t62",
                               "Walk|62|30|45|y|n|y|A comment long enough \xe2\x94\x82",
                               ""};
  const bool plain[] = {true, false, false, false, false, true};
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  for (long chunk : {1L, 5L, 65536L}) {
    MemorySource source(bytes, chunk);
    LineReader reader(&source);
    std::string_view line;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
      ASSERT_EQ(reader.ReadLine(&line), LineReader::Result::kLine);
      EXPECT_EQ(line, lines[i]) << "chunk " << chunk;
      EXPECT_EQ(reader.LineIsPlain(), plain[i]) << "chunk " << chunk << ": " << lines[i];
    }
  }
}

TEST(LineReaderTest, AReadErrorIsNotTheEnd) {
  MemorySource source("a\r\nb", 65536, /*failAtEnd=*/true);
  LineReader reader(&source);
  String255 line;
  EXPECT_EQ(reader.ReadLine(&line), LineReader::Result::kLine);
  EXPECT_EQ(reader.ReadLine(&line), LineReader::Result::kError);
}

}  // namespace
}  // namespace dutybell

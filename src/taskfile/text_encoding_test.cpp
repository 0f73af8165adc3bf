#include "taskfile/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scripted_platform.h"

namespace dutybell {
namespace {

// Judged by all of its text, and read as that judgement says from its first byte beyond ASCII,
// however the reads fall.
TEST(TextEncodingTest, EachFileIsJudgedByAllOfItsText) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    std::string text;
  } cases[] = {
      {"", TextEncoding::kAscii, ""},
      {"Plain|127|1|1\r\n", TextEncoding::kAscii, "Plain|127|1|1\r\n"},
      {"Caf\xc3\xa9 mit J\xc3\xbcrgen\r\n", TextEncoding::kUtf8,
       "Caf\xc3\xa9 mit J\xc3\xbcrgen\r\n"},
      {"\xef\xbb\xbf"
       "A",
       TextEncoding::kUtf8, "A"},  // a byte order mark
      // Not at the start, the same bytes are a character.
      {"A\xef\xbb\xbf", TextEncoding::kUtf8, "A\xef\xbb\xbf"},
      {"Caf\x82\r\n", TextEncoding::kDos, "Caf\xc3\xa9\r\n"},  // code page 437
      {"\xc3\xa9 then \x82", TextEncoding::kDos,
       "\xe2\x94\x9c\xe2\x8c\x90 then \xc3\xa9"},                        // one stray byte is enough
      {"\xc0\xaf", TextEncoding::kDos, "\xe2\x94\x94\xc2\xbb"},          // an overlong form
      {"\xed\xa0\x80", TextEncoding::kDos, "\xcf\x86\xc3\xa1\xc3\x87"},  // a surrogate
      {"end \xc3", TextEncoding::kDos, "end \xe2\x94\x9c"},              // cut short
      {"\xc3\xa9\x1a\x82\x82", TextEncoding::kUtf8, "\xc3\xa9"},  // nothing after the mark counts
      {"A\x1a\x82", TextEncoding::kAscii, "A"},
  };
  for (const Case& c : cases) {
    for (long step : {1L, 3L, 64L}) {
      MemorySource source(c.bytes, step);
      JudgedText judged(&source);
      std::string text;
      char buffer[5];
      for (long n; (n = judged.Read(buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
      }
      // What the loader reads: the text up to the mark.
      EXPECT_EQ(text.substr(0, text.find('\x1a')), c.text) << c.bytes << " " << step;
      EXPECT_EQ(judged.Encoding(), c.encoding) << c.bytes << " " << step;
    }
  }
}

// Both encodings come out as UTF-8 text however the reads fall: a UTF-8 file less its byte order
// mark (and with '?' for a byte that has gone bad since it was judged), a DOS file's codes as
// their characters.
TEST(TextEncodingTest, EitherEncodingIsReadAsUtf8HoweverTheReadsFall) {
  struct Case {
    TextEncoding encoding;
    std::string bytes;
    std::string text;
  } cases[] = {
      {TextEncoding::kUtf8,
       "\xef\xbb\xbf"
       "Caf\xc3\xa9 \xe2\x94\x82 \xe2\x82\xac \xf0\x9f\x94\x94 \xe4\xbc\x9a\xff!",
       "Caf\xc3\xa9 \xe2\x94\x82 \xe2\x82\xac \xf0\x9f\x94\x94 \xe4\xbc\x9a?!"},
      {TextEncoding::kDos, "Caf\x82 |\xb3\xff\x01\xef\xbb\xbf",
       "Caf\xc3\xa9 |\xe2\x94\x82\xc2\xa0\x01\xe2\x88\xa9\xe2\x95\x97\xe2\x94\x90"},
  };
  for (const Case& c : cases) {
    for (long step : {1L, 2L, 3L, 5L, 64L}) {
      MemorySource raw(c.bytes, step);
      DecodedText decoded(&raw, c.encoding);
      std::string got;
      char buffer[7];
      for (long n; (n = decoded.Read(buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
      EXPECT_EQ(got, c.text) << step;
    }
  }
}

// A pipe is judged as it comes: UTF-8 for as long as what came is UTF-8 (a byte order mark
// dropped), code page 437 from the first byte out of place on, however the reads fall.
TEST(TextEncodingTest, APipeIsJudgedAsItComes) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"Caf\xc3\xa9|127|1|1\r\n\xe4\xb8\xad", "Caf\xc3\xa9|127|1|1\r\n\xe4\xb8\xad"},
      {"\xef\xbb\xbf"
       "A",
       "A"},
      {"Caf\x82\r\n", "Caf\xc3\xa9\r\n"},
      // What came before the first stray byte stays UTF-8; from it on, code page 437.
      {"\xc3\xa9 then \x82\xc3\xa9", "\xc3\xa9 then \xc3\xa9\xe2\x94\x9c\xe2\x8c\x90"},
      {"end \xc3", "end \xe2\x94\x9c"},  // cut short by the end
  };
  for (const Case& c : cases) {
    for (long step : {1L, 2L, 3L, 64L}) {
      MemorySource raw(c.bytes, step);
      DecodedText coming = DecodedText::JudgedAsItComes(&raw);
      std::string got;
      char buffer[7];
      for (long n; (n = coming.Read(buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
      EXPECT_EQ(got, c.text) << c.bytes << " " << step;
    }
  }
}

// A DOS file longer than one read, of codes that each take three bytes in UTF-8 (box drawing):
// every read is decoded whole, however large the reads, the file judged first or as it comes.
TEST(TextEncodingTest, ADosFileOfManyReadsIsDecodedWhole) {
  std::string bytes, text;
  for (int i = 0; i < ByteSource::kLargeRead + 12 * 1024; ++i) {
    bytes += i % 64 == 63 ? '\n' : '\xc3';
    text += i % 64 == 63 ? "\n" : "\xe2\x94\x9c";  // ├
  }
  for (long step : {4096L, 65536L, 1L << 20}) {
    for (bool asItComes : {false, true}) {
      MemorySource source(bytes, step);
      JudgedText judged(&source);
      DecodedText coming = DecodedText::JudgedAsItComes(&source);
      ByteSource& read = asItComes ? static_cast<ByteSource&>(coming) : judged;
      // As the line reader reads, into room for one read and no more: a piece decoded beyond
      // it is caught.
      std::string got;
      std::vector<char> buffer(ByteSource::kLargeRead);
      for (long n; (n = read.Read(buffer.data(), static_cast<long>(buffer.size()))) > 0;) {
        got.append(buffer.data(), static_cast<std::size_t>(n));
      }
      EXPECT_TRUE(got == text) << "step " << step << (asItComes ? ", as it comes" : "") << ": "
                               << got.size() << " bytes, not " << text.size();
    }
  }
}

// UTF-8 of many reads, decoded where the reads put it: the byte order mark dropped, characters
// that a read's end cuts taken whole from the next, a byte gone bad since the file was judged as
// '?', however the reads fall.
TEST(TextEncodingTest, AUtf8FileOfManyReadsIsDecodedWhereItLies) {
  std::string bytes = "\xef\xbb\xbf", text;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = i == 7777 ? "Caf\xff \xe2\x94\x82\n" : "Caf\xc3\xa9 \xe2\x94\x82\n";
    bytes += line;
    text += i == 7777 ? "Caf? \xe2\x94\x82\n" : line;
  }
  // Read as the line reader reads, and into less room than a piece.
  for (const long room : {ByteSource::kLargeRead, 65536L}) {
    for (long step : {4096L, 65535L, 65536L, 1L << 20}) {
      MemorySource source(bytes, step);
      DecodedText decoded(&source, TextEncoding::kUtf8);
      std::string got;
      std::vector<char> buffer(static_cast<std::size_t>(room));
      for (long n; (n = decoded.Read(buffer.data(), room)) > 0;) {
        got.append(buffer.data(), static_cast<std::size_t>(n));
      }
      EXPECT_TRUE(got == text) << "step " << step << ", room " << room << ": " << got.size()
                               << " bytes, not " << text.size();
    }
  }
}

TEST(TextEncodingTest, Utf8ToCp437NamesWhatTheCodePageLacks) {
  std::string cp437;
  char32_t missing = 0;
  EXPECT_TRUE(Utf8ToCp437("Caf\u00e9 \u2502\u00a0", &cp437, &missing));
  EXPECT_EQ(cp437, "Caf\x82 \xb3\xff");
  EXPECT_FALSE(Utf8ToCp437("\u017b\u00f3\u0142w", &cp437, &missing));
  EXPECT_EQ(missing, U'\u017b');
}

}  // namespace
}  // namespace dutybell

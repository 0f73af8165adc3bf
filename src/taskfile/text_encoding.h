#ifndef DUTYBELL_TASKFILE_TEXT_ENCODING_H_
#define DUTYBELL_TASKFILE_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dutybell {

/// The file's encoding as the loader and the append judge it: UTF-8 where its text is valid
/// UTF-8 and holds something beyond ASCII, ASCII where it holds nothing beyond it, otherwise a
/// DOS file in code page 437. Reads the source to its end (or its mark); false on a read error.
enum class TextEncoding : uint8_t { kAscii, kUtf8, kDos };
bool JudgeEncoding(ByteSource* source, TextEncoding* encoding);

/// Tells whether a file's bytes, up to the first code 26 (where the reader stops), are valid
/// UTF-8, fed piece by piece; pure ASCII is valid too.
class Utf8Check {
 public:
  void Feed(const char* bytes, std::size_t size);
  /// Valid so far, with no sequence left unfinished.
  bool Valid() const { return valid_ && pending_ == 0; }
  bool SawNonAscii() const { return nonAscii_; }
  /// A byte out of place was met: not UTF-8, whatever follows.
  bool Failed() const { return !valid_; }
  /// The end-of-file mark was reached: nothing after it counts.
  bool Ended() const { return ended_; }
  /// The encoding of what was fed, as JudgeEncoding gives it.
  TextEncoding Verdict() const;

 private:
  bool valid_ = true;
  bool nonAscii_ = false;
  bool ended_ = false;
  int pending_ = 0;  // continuation bytes still due
  uint32_t codePoint_ = 0;
  uint32_t least_ = 0;  // the smallest code point the sequence may encode
};

/// A UTF-8 file read as code page 437 cells: each character becomes its cell, or '?' where the
/// code page has none; a byte order mark at the start is passed over.
class Utf8AsCp437 : public ByteSource {
 public:
  explicit Utf8AsCp437(ByteSource* source) : source_(source) {}
  long Read(char* buffer, long size) override;
  std::string ErrorText() const override { return source_->ErrorText(); }

 private:
  ByteSource* source_;
  char carry_[4];
  int carried_ = 0;
  bool started_ = false;
};

/// A text from outside the task file (a file name, a system's message) as code page 437 cells:
/// valid UTF-8 as Utf8AsCp437 reads it, anything else as it is.
std::string ShownAsCp437(std::string_view text);

/// Code page 437 text as UTF-8: ASCII as it is, every other byte as its glyph's character.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace dutybell

#endif  // DUTYBELL_TASKFILE_TEXT_ENCODING_H_

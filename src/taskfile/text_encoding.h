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

/// Code page 437 text as UTF-8: ASCII as it is, every other byte as its glyph's character.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace dutybell

#endif  // DUTYBELL_TASKFILE_TEXT_ENCODING_H_

#ifndef DUTYBELL_TASKFILE_TEXT_ENCODING_H_
#define DUTYBELL_TASKFILE_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "text/utf8.h"

namespace dutybell {

/// The file's encoding as the loader and the append judge it: UTF-8 where its text is valid
/// UTF-8 and holds something beyond ASCII, ASCII where it holds nothing beyond it, otherwise a
/// DOS file in code page 437; nothing after the end-of-file mark counts.
enum class TextEncoding : uint8_t { kAscii, kUtf8, kDos };

/// Tells whether a file's bytes, up to the first code 26 (where the reader stops), are valid
/// UTF-8, fed piece by piece; pure ASCII is valid too.
class Utf8Check {
 public:
  void Feed(const char* bytes, std::size_t size);
  /// Valid so far, with no sequence left unfinished.
  bool Valid() const { return valid_ && decoder_.AtRest(); }
  bool SawNonAscii() const { return nonAscii_; }
  /// A byte out of place was met: not UTF-8, whatever follows.
  bool Failed() const { return !valid_; }
  /// The end-of-file mark was reached: nothing after it counts.
  bool Ended() const { return ended_; }
  /// The encoding of what was fed, as the loader judges a file.
  TextEncoding Verdict() const;

 private:
  bool valid_ = true;
  bool nonAscii_ = false;
  bool ended_ = false;
  Utf8Decoder decoder_;  // a sequence a piece's end cut, taken on with the next piece
};

/// A task file's text as UTF-8, whatever its encoding: a DOS file's codes as the characters
/// they stand for; a UTF-8 file as it is, less a byte order mark at the start, with '?' for each
/// byte of a sequence that has become invalid since the file was judged.
class DecodedText : public ByteSource {
 public:
  /// `atStart`: the source is at the file's first byte, where a byte order mark may stand.
  DecodedText(ByteSource* source, TextEncoding encoding, bool atStart = true);
  /// A file that cannot be read twice (a pipe), judged as it comes: UTF-8 for as long as what
  /// has come is UTF-8, code page 437 from the first byte out of place on. Nothing waits for
  /// the end of the file.
  static DecodedText JudgedAsItComes(ByteSource* source);
  long Read(char* buffer, long size) override;
  std::string ErrorText() const override { return source_->ErrorText(); }

 private:
  /// The next piece of the file decoded into `to` (room for kRead bytes): how many bytes it
  /// gave, -1 on a read error.
  long Refill(char* to);
  /// Decodes UTF-8 from `raw` to `*to` (which may be `raw` itself: the text only shrinks),
  /// moving it on; gives where it stopped: `total`, or the first byte out of place in text
  /// judged as it comes, which has become a DOS file.
  long DecodeUtf8Piece(char* raw, long total, char** to);

  static constexpr long kRead = kLargeRead;
  ByteSource* source_;
  TextEncoding encoding_;
  std::unique_ptr<char[]> decoded_;  // a piece for a reader with less room: kRead bytes
  std::unique_ptr<char[]> raw_;      // a DOS file's piece as read, a third of kRead
  std::size_t size_ = 0;
  std::size_t at_ = 0;
  char carry_[4];
  int carried_ = 0;
  bool started_ = false;
  bool ended_ = false;
  bool judging_ = false;  // UTF-8 until a byte out of place makes it a DOS file
};

/// A file that can be read again from any place, read as UTF-8 text and judged as it goes: as
/// ASCII for as long as it is, so that an ASCII file, the usual kind, is read once; at the first
/// byte beyond ASCII the rest of the file (up to its mark) is read to judge it, then read again
/// from that byte, decoded by the verdict (DecodedText).
class JudgedText : public ByteSource {
 public:
  explicit JudgedText(ByteSource* source) : source_(source) {}
  long Read(char* buffer, long size) override;
  std::string ErrorText() const override { return source_->ErrorText(); }
  /// The encoding judged so far: ASCII until a byte beyond it is read.
  TextEncoding Encoding() const { return encoding_; }

 private:
  ByteSource* source_;
  TextEncoding encoding_ = TextEncoding::kAscii;
  uint64_t offset_ = 0;  // of the next byte the source gives
  bool marked_ = false;  // the end-of-file mark came first: nothing after it is text
  std::unique_ptr<DecodedText> decoded_;
};

/// UTF-8 text in code page 437, for a DOS file; false when a character has no code there, which
/// `missing` then names.
bool Utf8ToCp437(std::string_view text, std::string* cp437, char32_t* missing);

}  // namespace dutybell

#endif  // DUTYBELL_TASKFILE_TEXT_ENCODING_H_

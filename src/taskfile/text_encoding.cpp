#include "taskfile/text_encoding.h"

#include <algorithm>
#include <cstring>

#include "taskfile/task_format.h"
#include "text/byte_scan.h"
#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace dutybell {
namespace {

// A stop byte no ASCII byte is, for a run of ASCII alone.
constexpr uint8_t kNoAsciiByte = 0x80;

// ASCII is the same in every encoding read here: the run of it from `*i` is copied whole to
// `*out`. True when the piece has ended with it.
bool CopyAsciiRun(const char* raw, long total, long* i, char** out) {
  const std::size_t run =
      AsciiRunWithout(raw + *i, static_cast<std::size_t>(total - *i), kNoAsciiByte);
  std::memcpy(*out, raw + *i, run);
  *out += run;
  *i += static_cast<long>(run);
  return *i == total;
}

}  // namespace

void Utf8Check::Feed(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size && valid_ && !ended_;) {
    if (decoder_.AtRest()) {
      // Whole characters at once, ASCII (which stands for itself) up to the mark and the rest.
      Utf8RunEnd end;
      i += Utf8Run(
          bytes + i, size - i, AsciiWithout{static_cast<uint8_t>(kEndOfFileMark)},
          [this](char32_t) {
            nonAscii_ = true;
            return true;
          },
          &end);
      if (i == size) break;
      if (bytes[i] == kEndOfFileMark) {
        ended_ = true;
        break;
      }
      nonAscii_ = true;
      if (!end.cut) {
        valid_ = false;
        break;
      }
    }
    // A sequence the piece cuts: its bytes one by one, the rest with the next piece.
    const Utf8Decoder::Step step = decoder_.Feed(static_cast<uint8_t>(bytes[i]));
    if (step == Utf8Decoder::Step::kInvalid || step == Utf8Decoder::Step::kCut) valid_ = false;
    ++i;
  }
}

TextEncoding Utf8Check::Verdict() const {
  return !Valid() ? TextEncoding::kDos : SawNonAscii() ? TextEncoding::kUtf8 : TextEncoding::kAscii;
}

long JudgedText::Read(char* buffer, long size) {
  if (decoded_) return decoded_->Read(buffer, size);
  const long n = source_->Read(buffer, size);
  if (n <= 0 || marked_) return n;
  const std::size_t ascii =
      AsciiRunWithout(buffer, static_cast<std::size_t>(n), static_cast<uint8_t>(kEndOfFileMark));
  if (ascii == static_cast<std::size_t>(n) || buffer[ascii] == kEndOfFileMark) {
    marked_ = ascii < static_cast<std::size_t>(n);
    offset_ += static_cast<uint64_t>(n);
    return n;
  }
  // The first byte beyond ASCII: the rest of the file says how all of it is read. Once a byte
  // is out of place it is a DOS file, whatever follows.
  const uint64_t from = offset_ + ascii;
  Utf8Check check;
  check.Feed(buffer + ascii, static_cast<std::size_t>(n) - ascii);
  const std::unique_ptr<char[]> rest(new char[kLargeRead]);
  while (!check.Failed() && !check.Ended()) {
    const long more = source_->Read(rest.get(), kLargeRead);
    if (more < 0) return -1;
    if (more == 0) break;
    check.Feed(rest.get(), static_cast<std::size_t>(more));
  }
  encoding_ = check.Verdict();
  if (!source_->SeekTo(from)) return -1;
  decoded_ = std::make_unique<DecodedText>(source_, encoding_, from == 0);
  // The ASCII before it, as it was read.
  return ascii > 0 ? static_cast<long>(ascii) : decoded_->Read(buffer, size);
}

DecodedText::DecodedText(ByteSource* source, TextEncoding encoding, bool atStart)
    : source_(source), encoding_(encoding), started_(!atStart) {}

DecodedText DecodedText::JudgedAsItComes(ByteSource* source) {
  DecodedText text(source, TextEncoding::kUtf8);
  text.judging_ = true;
  return text;
}

long DecodedText::Read(char* buffer, long size) {
  while (at_ >= size_) {
    if (ended_) return 0;
    size_ = at_ = 0;
    // A buffer that takes a whole piece has it decoded straight into it, with no copy.
    if (size >= kRead) {
      const long n = Refill(buffer);
      if (n != 0) return n;
      continue;  // a piece that decoded to nothing yet: a byte order mark, a cut sequence
    }
    if (!decoded_) decoded_.reset(new char[kRead]);
    const long n = Refill(decoded_.get());
    if (n < 0) return -1;
    size_ = static_cast<std::size_t>(n);
  }
  const std::size_t n = std::min(static_cast<std::size_t>(size), size_ - at_);
  std::memcpy(buffer, decoded_.get() + at_, n);
  at_ += n;
  return static_cast<long>(n);
}

long DecodedText::Refill(char* to) {
  // UTF-8 stays as long or shrinks: it is read into `to` and decoded where it lies. A code page
  // 437 code takes three bytes at the most in UTF-8, so a DOS file is read a third of `to` at a
  // time, into a piece of its own; so is text judged as it comes, which may turn out a DOS file
  // within the piece.
  const bool inPlace = encoding_ != TextEncoding::kDos && !judging_;
  if (!inPlace && !raw_) raw_.reset(new char[kRead / 3]);
  char* raw = inPlace ? to : raw_.get();
  for (int k = 0; k < carried_; ++k) raw[k] = carry_[k];
  const long most = inPlace ? kRead : kRead / 3;
  const long n = source_->Read(raw + carried_, most - carried_);
  if (n < 0) return -1;
  ended_ = n == 0;
  const long total = carried_ + n;
  carried_ = 0;
  long i = 0;
  char* out = to;
  if (encoding_ != TextEncoding::kDos) i = DecodeUtf8Piece(raw, total, &out);
  if (encoding_ == TextEncoding::kDos) {
    // The UTF-8 of the codes from 128 up, worked out once.
    struct Utf8Form {
      char bytes[4];
      int size;
    };
    static const auto* const kHighForms = [] {
      static Utf8Form forms[128];
      for (int b = 0; b < 128; ++b) {
        forms[b].size = EncodeUtf8(Cp437ToUnicode(static_cast<uint8_t>(128 + b)), forms[b].bytes);
      }
      return forms;
    }();
    while (i < total) {
      if (CopyAsciiRun(raw, total, &i, &out)) break;
      const Utf8Form& form = kHighForms[static_cast<uint8_t>(raw[i]) - 128];
      // Four bytes at once: a form takes two or three, and the room is there, as the third of
      // `to` leaves a byte beyond the last form's three.
      std::memcpy(out, form.bytes, 4);
      out += form.size;
      ++i;
    }
  }
  return static_cast<long>(out - to);
}

long DecodedText::DecodeUtf8Piece(char* raw, long total, char** to) {
  long i = 0;
  char* out = *to;
  if (!started_) {
    if (total < 3 && !ended_) {  // too little yet to tell a byte order mark
      for (long k = 0; k < total; ++k) carry_[carried_++] = raw[k];
      return total;
    }
    started_ = true;
    if (total >= 3 && static_cast<uint8_t>(raw[0]) == 0xEF &&
        static_cast<uint8_t>(raw[1]) == 0xBB && static_cast<uint8_t>(raw[2]) == 0xBF) {
      i = 3;  // a byte order mark says only that the file is UTF-8
    }
  }
  while (i < total) {
    // Whole characters as they stand, moved only when something before them was left out.
    Utf8RunEnd end;
    const std::size_t run = Utf8Run(
        raw + i, static_cast<std::size_t>(total - i), AsciiWithout{kNoAsciiByte},
        [](char32_t) { return true; }, &end);
    if (out != raw + i) std::memmove(out, raw + i, run);
    out += run;
    i += static_cast<long>(run);
    if (i == total) break;
    if (end.cut && !ended_) {
      // Cut by the read: the rest comes with the next one.
      for (long k = i; k < total; ++k) carry_[carried_++] = raw[k];
      i = total;
      break;
    }
    if (judging_) {
      encoding_ = TextEncoding::kDos;  // what came so far was UTF-8; from here it is not
      break;
    }
    *out++ = '?';  // changed since it was judged: no character, one cell
    ++i;
  }
  *to = out;
  return i;
}

bool Utf8ToCp437(std::string_view text, std::string* cp437, char32_t* missing) {
  cp437->clear();
  for (std::size_t at = 0; at < text.size();) {
    const char32_t character = DecodeUtf8(text, &at);
    const int code = UnicodeToCp437(character);
    if (code < 0) {
      *missing = character;
      return false;
    }
    cp437->push_back(static_cast<char>(code));
  }
  return true;
}

}  // namespace dutybell

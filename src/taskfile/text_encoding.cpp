#include "taskfile/text_encoding.h"

#include <algorithm>
#include <cstring>

#include "taskfile/task_format.h"
#include "text/byte_scan.h"
#include "text/cp437.h"
#include "text/unicode.h"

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

/// The length of the UTF-8 sequence a lead byte starts, and its payload bits; 0 for a byte
/// that starts none.
int SequenceLength(uint8_t lead, uint32_t* bits, uint32_t* least) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    *bits = lead & 0x1F;
    *least = 0x80;
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    *bits = lead & 0x0F;
    *least = 0x800;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    *bits = lead & 0x07;
    *least = 0x10000;
    return 4;
  }
  return 0;
}

bool Acceptable(uint32_t codePoint, uint32_t least) {
  return codePoint >= least && codePoint <= 0x10FFFF &&
         !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
}

}  // namespace

void Utf8Check::Feed(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size && valid_ && !ended_; ++i) {
    if (pending_ == 0) {
      i += AsciiRunWithout(bytes + i, size - i, kEndOfFileMark);  // ASCII stands for itself
      if (i == size) break;
    }
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    if (pending_ > 0) {
      if ((byte & 0xC0) != 0x80) {
        valid_ = false;
        break;
      }
      codePoint_ = codePoint_ << 6 | (byte & 0x3F);
      if (--pending_ == 0 && !Acceptable(codePoint_, least_)) valid_ = false;
      continue;
    }
    if (byte == static_cast<uint8_t>(kEndOfFileMark)) {
      ended_ = true;
    } else if (byte >= 0x80) {
      nonAscii_ = true;
      const int length = SequenceLength(byte, &codePoint_, &least_);
      if (length == 0) valid_ = false;
      pending_ = length - 1;
    }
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
  char rest[65536];
  while (!check.Failed() && !check.Ended()) {
    const long more = source_->Read(rest, sizeof rest);
    if (more < 0) return -1;
    if (more == 0) break;
    check.Feed(rest, static_cast<std::size_t>(more));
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
    if (!Refill()) return -1;
  }
  const std::size_t n = std::min(static_cast<std::size_t>(size), size_ - at_);
  std::memcpy(buffer, decoded_.get() + at_, n);
  at_ += n;
  return static_cast<long>(n);
}

bool DecodedText::Refill() {
  if (!decoded_) decoded_.reset(new char[kRead + 4]);  // and room to copy four bytes at the end
  char raw[kRead];
  for (int k = 0; k < carried_; ++k) raw[k] = carry_[k];
  // A code page 437 code takes three bytes at the most in UTF-8; UTF-8 stays as long or shrinks.
  // What is judged as it comes may turn out a DOS file within the piece.
  const long most = encoding_ == TextEncoding::kDos || judging_ ? kRead / 3 : kRead;
  const long n = source_->Read(raw + carried_, most - carried_);
  if (n < 0) return false;
  ended_ = n == 0;
  const long total = carried_ + n;
  carried_ = 0;
  long i = 0;
  char* out = decoded_.get();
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
      std::memcpy(out, form.bytes, 4);  // the room is there; only `size` bytes count
      out += form.size;
      ++i;
    }
  }
  size_ = static_cast<std::size_t>(out - decoded_.get());
  return true;
}

long DecodedText::DecodeUtf8Piece(const char* raw, long total, char** to) {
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
    if (CopyAsciiRun(raw, total, &i, &out)) break;
    const uint8_t lead = static_cast<uint8_t>(raw[i]);
    uint32_t codePoint = 0, least = 0;
    const int length = SequenceLength(lead, &codePoint, &least);
    if (length > 0 && i + length > total && !ended_) {
      // Cut by the read: the rest comes with the next one.
      for (long k = i; k < total; ++k) carry_[carried_++] = raw[k];
      i = total;
      break;
    }
    bool whole = length > 0 && i + length <= total;
    for (int k = 1; whole && k < length; ++k) {
      const uint8_t next = static_cast<uint8_t>(raw[i + k]);
      if ((next & 0xC0) != 0x80) whole = false;
      codePoint = codePoint << 6 | (next & 0x3F);
    }
    if (whole && Acceptable(codePoint, least)) {
      std::memcpy(out, raw + i, static_cast<std::size_t>(length));
      out += length;
      i += length;
    } else if (judging_) {
      encoding_ = TextEncoding::kDos;  // what came so far was UTF-8; from here it is not
      break;
    } else {
      *out++ = '?';  // changed since it was judged: no character, one cell
      ++i;
    }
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

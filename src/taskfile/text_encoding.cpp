#include "taskfile/text_encoding.h"

#include "platform/byte_scan.h"
#include "platform/cp437.h"
#include "taskfile/task_format.h"

namespace dutybell {
namespace {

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

/// Bytes in memory as a source.
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  long Read(char* buffer, long size) override {
    const std::size_t n = text_.size() < static_cast<std::size_t>(size)
                              ? text_.size()
                              : static_cast<std::size_t>(size);
    text_.copy(buffer, n);
    text_.remove_prefix(n);
    return static_cast<long>(n);
  }
  std::string ErrorText() const override { return ""; }

 private:
  std::string_view text_;
};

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

bool JudgeEncoding(ByteSource* source, TextEncoding* encoding) {
  Utf8Check check;
  char buffer[65536];
  // Once a byte is out of place it is a DOS file, whatever follows.
  while (!check.Failed() && !check.Ended()) {
    const long n = source->Read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) break;
    check.Feed(buffer, static_cast<std::size_t>(n));
  }
  *encoding = check.Verdict();
  return true;
}

long Utf8AsCp437::Read(char* buffer, long size) {
  for (;;) {
    char raw[65536];
    long room = size < static_cast<long>(sizeof raw) ? size : static_cast<long>(sizeof raw);
    room -= carried_;
    if (room < 1) room = 1;
    for (int i = 0; i < carried_; ++i) raw[i] = carry_[i];
    const long n = source_->Read(raw + carried_, room);
    if (n < 0) return -1;
    const long total = carried_ + n;
    carried_ = 0;
    long out = 0;
    long i = 0;
    if (!started_ && total >= 3 && static_cast<uint8_t>(raw[0]) == 0xEF &&
        static_cast<uint8_t>(raw[1]) == 0xBB && static_cast<uint8_t>(raw[2]) == 0xBF) {
      i = 3;  // a byte order mark says only that the file is UTF-8
    }
    if (total >= 3 || n == 0) started_ = true;
    while (i < total) {
      const uint8_t lead = static_cast<uint8_t>(raw[i]);
      if (lead < 0x80) {
        buffer[out++] = static_cast<char>(lead);
        ++i;
        continue;
      }
      uint32_t codePoint = 0, least = 0;
      const int length = SequenceLength(lead, &codePoint, &least);
      if (length > 0 && i + length > total && n > 0) {
        // Cut by the read: the rest comes with the next one.
        for (long k = i; k < total; ++k) carry_[carried_++] = raw[k];
        break;
      }
      bool whole = length > 0 && i + length <= total;
      for (int k = 1; whole && k < length; ++k) {
        const uint8_t next = static_cast<uint8_t>(raw[i + k]);
        if ((next & 0xC0) != 0x80) whole = false;
        codePoint = codePoint << 6 | (next & 0x3F);
      }
      if (whole && Acceptable(codePoint, least)) {
        const int cell = UnicodeToCp437(codePoint);
        buffer[out++] = cell < 0 ? '?' : static_cast<char>(cell);
        i += length;
      } else {
        buffer[out++] = '?';  // changed since it was judged: no character, one cell
        ++i;
      }
    }
    if (out > 0 || n == 0) return out;
  }
}

std::string ShownAsCp437(std::string_view text) {
  TextSource judged(text);
  TextEncoding encoding;
  if (!JudgeEncoding(&judged, &encoding) || encoding != TextEncoding::kUtf8) {
    return std::string(text);
  }
  TextSource source(text);
  Utf8AsCp437 cells(&source);
  std::string shown;
  char buffer[256];
  for (long n; (n = cells.Read(buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  return shown;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string utf8;
  for (char c : text) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      utf8.push_back(c);
      continue;
    }
    char bytes[4];
    const char32_t codePoint = byte == 255 ? 0x00A0 : Cp437ToUnicode(byte);  // 255 is no space
    utf8.append(bytes, static_cast<std::size_t>(EncodeUtf8(codePoint, bytes)));
  }
  return utf8;
}

}  // namespace dutybell

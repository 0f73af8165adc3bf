#ifndef DUTYBELL_TEXT_UTF8_H_
#define DUTYBELL_TEXT_UTF8_H_

#include <bit>
#include <cstddef>
#include <cstdint>

#include "text/byte_scan.h"

namespace dutybell {

/// UTF-8 decoded as it comes, a byte at a time, wherever the program reads it: a sequence is a
/// lead byte and the continuation bytes it asks for, and it is a character when what it encodes
/// is one, in its shortest form (no overlong form, no surrogate, nothing beyond U+10FFFF), which
/// its last byte tells.
class Utf8Decoder {
 public:
  enum class Step : uint8_t {
    kCharacter,  // the byte ends a character, which Character() gives
    kMore,       // a sequence goes on
    kInvalid,    // the byte starts no sequence, or ends one that is no character
    kCut,        // the byte, no continuation, cuts off the sequence under way, which is no
                 // character; the byte itself is not taken: it starts anew
  };

  Step Feed(uint8_t byte) {
    if (left_ == 0) {
      if (byte < 0x80) {
        character_ = byte;
        return Step::kCharacter;
      }
      if (byte >= 0xC2 && byte <= 0xDF) {
        Start(byte & 0x1F, 0x80, 1);
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        Start(byte & 0x0F, 0x800, 2);
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        Start(byte & 0x07, 0x10000, 3);
      } else {
        return Step::kInvalid;
      }
      return Step::kMore;
    }
    if ((byte & 0xC0) != 0x80) {
      left_ = 0;
      return Step::kCut;
    }
    character_ = character_ << 6 | (byte & 0x3F);
    if (--left_ > 0) return Step::kMore;
    const bool valid = character_ >= least_ && character_ <= 0x10FFFF &&
                       !(character_ >= 0xD800 && character_ <= 0xDFFF);
    return valid ? Step::kCharacter : Step::kInvalid;
  }
  /// The character the last byte ended.
  char32_t Character() const { return character_; }
  /// No sequence is under way.
  bool AtRest() const { return left_ == 0; }
  /// The sequence under way may still end in a character: some code point its bytes so far
  /// start is one (not so after E0 80, ED A0, F0 8F or F4 90, say).
  bool MayEndInCharacter() const {
    const unsigned bits = 6u * left_;
    const char32_t lowest = character_ << bits;
    const char32_t highest = lowest | ((char32_t{1} << bits) - 1);
    return highest >= least_ && lowest <= 0x10FFFF && !(lowest >= 0xD800 && highest <= 0xDFFF);
  }
  /// Drops the sequence under way.
  void Reset() { left_ = 0; }

 private:
  void Start(char32_t bits, char32_t least, uint8_t left) {
    character_ = bits;
    least_ = least;
    left_ = left;
  }

  char32_t character_ = 0;
  char32_t least_ = 0;  // the smallest code point the sequence may encode
  uint8_t left_ = 0;    // continuation bytes still due
};

/// What ended a run of UTF-8 (Utf8Run) other than the end of the text or an ASCII byte.
struct Utf8RunEnd {
  /// The character beyond ASCII that ended it, decoded already; U+FFFD for a byte that starts no
  /// character.
  char32_t character = 0;
  /// Its bytes (one for U+FFFD); 0 when no character beyond ASCII ended the run.
  std::size_t size = 0;
  /// The text ended inside a sequence that its next bytes may make a character.
  bool cut = false;
};

/// The one measure of a run of valid UTF-8: the length of the run at `p` of whole characters,
/// the ASCII that `ascii` lets pass (AsciiWithout, PrintableAsciiLines) and every character
/// beyond ASCII that `keeps` takes. What ends it is said in `*end`: the character `keeps`
/// refused, a byte that starts no character, or a sequence the text cuts.
template <typename AsciiKind, typename Keeps>
std::size_t Utf8Run(const char* p, std::size_t size, const AsciiKind& ascii, Keeps keeps,
                    Utf8RunEnd* end) {
  *end = Utf8RunEnd();
  std::size_t i = 0;
  for (;;) {
    // The next byte the ASCII does not pass, found 64 bytes at a time: one look at the block
    // for each character beyond ASCII, however the characters lie in it.
    std::size_t at = i;
    if (i + 64 <= size) {
      const uint64_t marks = ascii.Marks(p + i);
      if (marks == 0) {
        i += 64;
        continue;
      }
      at += static_cast<std::size_t>(std::countr_zero(marks));
    } else {
      while (at < size && !ascii.Ends(static_cast<uint8_t>(p[at]))) ++at;
      if (at == size) return size;
    }
    if (static_cast<uint8_t>(p[at]) < 0x80) return at;
    Utf8Decoder decoder;
    std::size_t k = at;
    Utf8Decoder::Step step = Utf8Decoder::Step::kMore;
    while (step == Utf8Decoder::Step::kMore && k < size)
      step = decoder.Feed(static_cast<uint8_t>(p[k++]));
    if (step == Utf8Decoder::Step::kMore) {
      end->cut = true;
      return at;
    }
    if (step != Utf8Decoder::Step::kCharacter) {
      *end = {0xFFFD, 1, false};
      return at;
    }
    if (!keeps(decoder.Character())) {
      *end = {decoder.Character(), k - at, false};
      return at;
    }
    i = k;
  }
}

/// The length of the run at `p` of valid UTF-8, ASCII and all, up to `size` bytes.
inline std::size_t ValidUtf8Run(const char* p, std::size_t size) {
  Utf8RunEnd end;
  return Utf8Run(
      p, size, AsciiWithout{0x80}, [](char32_t) { return true; }, &end);
}

}  // namespace dutybell

#endif  // DUTYBELL_TEXT_UTF8_H_

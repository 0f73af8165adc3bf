#ifndef DUTYBELL_TEXT_BYTE_SCAN_H_
#define DUTYBELL_TEXT_BYTE_SCAN_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define DUTYBELL_SCAN_BLOCKS 1  // sixteen bytes at a time, where every x86-64 processor can
#endif

namespace dutybell {

// Scans over long texts (a check of a large file, its listing): sixteen bytes at a time where
// the processor compares them at once, eight at a time in a word otherwise, then byte by byte.

namespace byte_scan {

#if DUTYBELL_SCAN_BLOCKS
inline __m128i LoadBlock(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
/// A bit for each byte of the block whose flag (all ones or all zeros) is set: bit 0 the first.
inline unsigned BlockMarks(__m128i flags) {
  return static_cast<unsigned>(_mm_movemask_epi8(flags));
}
/// Each byte of the 16 at `p` that is `byte`.
inline unsigned EachByteOfBlock(const char* p, char byte) {
  return BlockMarks(_mm_cmpeq_epi8(LoadBlock(p), _mm_set1_epi8(byte)));
}
#endif

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

inline uint64_t Load(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
// Each mask below flags a byte by its high bit. A carry or a borrow can set false flags, but
// only above a true one, so the lowest flag always marks the first byte looked for.

/// Not zero exactly when some byte of `word` is 0.
inline uint64_t HasZero(uint64_t word) { return (word - kOnes) & ~word & kHighs; }
inline uint64_t Has(uint64_t word, uint8_t byte) { return HasZero(word ^ (kOnes * byte)); }
/// Each byte of `word` that is `byte`, flagged exactly: no false flags, so that every flag can
/// be taken in turn (FirstMarked, then WithoutFirst).
inline uint64_t EachByte(uint64_t word, uint8_t byte) {
  constexpr uint64_t kLows = ~kHighs;
  const uint64_t x = word ^ (kOnes * byte);
  return ~(((x & kLows) + kLows) | x | kLows);
}
/// The place of the first byte that a mask of such flags marks.
inline std::size_t FirstMarked(uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
  }
}

/// The mask without the flag of its first byte.
inline uint64_t WithoutFirst(uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return mask & (mask - 1);
  } else {
    return mask & ~(uint64_t{1} << (63 - std::countl_zero(mask)));
  }
}

/// A bit for each of the 32 bytes at `p` that is `byte`: bit 0 the first.
inline uint32_t EachByteOf32(const char* p, char byte) {
#if DUTYBELL_SCAN_BLOCKS
  return EachByteOfBlock(p, byte) | EachByteOfBlock(p + 16, byte) << 16;
#else
  uint32_t marks = 0;
  for (int i = 0; i < 32; ++i) marks |= uint32_t{p[i] == byte} << i;
  return marks;
#endif
}

}  // namespace byte_scan

/// The length of the run at `p` that holds no control byte (codes 0 to 31).
inline std::size_t RunWithoutControls(const char* p, std::size_t size) {
  using namespace byte_scan;
  std::size_t i = 0;
#if DUTYBELL_SCAN_BLOCKS
  const __m128i highestControl = _mm_set1_epi8(31);
  for (; i + 16 <= size; i += 16) {
    const __m128i block = LoadBlock(p + i);
    // A byte is at most 31 where the smaller of it and 31 is itself.
    const unsigned marks = BlockMarks(_mm_cmpeq_epi8(_mm_min_epu8(block, highestControl), block));
    if (marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks));
  }
#endif
  for (; i + 8 <= size; i += 8) {
    const uint64_t word = Load(p + i);
    const uint64_t mask = (word - kOnes * 32) & ~word & kHighs;  // a byte below 32
    if (mask != 0) return i + FirstMarked(mask);
  }
  while (i < size && static_cast<uint8_t>(p[i]) >= 32) ++i;
  return i;
}

/// The length of the run at `p` of printable ASCII (codes 32 to 126).
inline std::size_t PrintableAsciiRun(const char* p, std::size_t size) {
  using namespace byte_scan;
  std::size_t i = 0;
#if DUTYBELL_SCAN_BLOCKS
  const __m128i space = _mm_set1_epi8(32), del = _mm_set1_epi8(127);
  // Compared as signed bytes, those from 128 up are below 32 as well.
  auto marksOf = [&](const char* at) {
    const __m128i block = LoadBlock(at);
    return BlockMarks(_mm_or_si128(_mm_cmplt_epi8(block, space), _mm_cmpeq_epi8(block, del)));
  };
  // 64 bytes at once, which a task line's usual length is within: one look finds its end.
  for (; i + 64 <= size; i += 64) {
    const uint64_t marks = uint64_t{marksOf(p + i)} | uint64_t{marksOf(p + i + 16)} << 16 |
                           uint64_t{marksOf(p + i + 32)} << 32 |
                           uint64_t{marksOf(p + i + 48)} << 48;
    if (marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks));
  }
  for (; i + 16 <= size; i += 16) {
    const unsigned marks = marksOf(p + i);
    if (marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks));
  }
#endif
  for (; i + 8 <= size; i += 8) {
    const uint64_t word = Load(p + i);
    const uint64_t mask =
        (((word + kOnes) | word) & kHighs) | ((word - kOnes * 32) & ~word & kHighs);
    if (mask != 0) return i + FirstMarked(mask);
  }
  while (i < size && static_cast<uint8_t>(p[i]) >= 32 && static_cast<uint8_t>(p[i]) < 127) ++i;
  return i;
}

/// The length of the run at `p` of ASCII that holds no `stop` byte.
inline std::size_t AsciiRunWithout(const char* p, std::size_t size, uint8_t stop) {
  using namespace byte_scan;
  std::size_t i = 0;
#if DUTYBELL_SCAN_BLOCKS
  const __m128i stops = _mm_set1_epi8(static_cast<char>(stop));
  // Four blocks at a time while none holds a byte that ends the run, as in a long text of ASCII;
  // a byte from 128 up has its high bit set, and so has its flag.
  const bool stopsBeyondAscii = stop >= 0x80;
  auto flags = [&](std::size_t at) {
    const __m128i block = LoadBlock(p + at);
    return stopsBeyondAscii ? block : _mm_or_si128(block, _mm_cmpeq_epi8(block, stops));
  };
  for (; i + 64 <= size; i += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(flags(i), flags(i + 16)),
                                     _mm_or_si128(flags(i + 32), flags(i + 48)));
    if (BlockMarks(any) != 0) break;
  }
  for (; i + 16 <= size; i += 16) {
    const unsigned marks = BlockMarks(flags(i));
    if (marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks));
  }
#endif
  for (; i + 8 <= size; i += 8) {
    const uint64_t word = Load(p + i);
    const uint64_t mask = (word & kHighs) | Has(word, stop);
    if (mask != 0) return i + FirstMarked(mask);
  }
  while (i < size && static_cast<uint8_t>(p[i]) < 0x80 && static_cast<uint8_t>(p[i]) != stop) ++i;
  return i;
}

namespace byte_scan {

/// The marks of the 64 bytes at `p` (a kind of ASCII's Marks) where no block of sixteen can be
/// compared at once: a word at a time, each byte of a word that `mayHold` says may hold one.
template <typename Kind, typename MayHold>
uint64_t MarksByWords(const char* p, const Kind& kind, MayHold mayHold) {
  uint64_t marks = 0;
  for (int at = 0; at < 64; at += 8) {
    if (mayHold(Load(p + at)) == 0) continue;
    for (int i = at; i < at + 8; ++i) {
      marks |= uint64_t{kind.Ends(static_cast<uint8_t>(p[i]))} << i;
    }
  }
  return marks;
}

}  // namespace byte_scan

/// The ASCII bytes that end a run of text as a scan takes it (Utf8Run, among others): each
/// kind gives `Marks(p)`, a bit for each of the 64 bytes at `p` that is beyond ASCII or ends the
/// run (bit 0 the first), and `Ends(byte)` for one byte, which is true of every byte beyond
/// ASCII too.

/// A run of ASCII that ends at `stop` (0x80, a byte beyond ASCII itself: at nothing else).
struct AsciiWithout {
  uint8_t stop;

  uint64_t Marks(const char* p) const {
    using namespace byte_scan;
    uint64_t marks = 0;
#if DUTYBELL_SCAN_BLOCKS
    const __m128i blocks[4] = {LoadBlock(p), LoadBlock(p + 16), LoadBlock(p + 32),
                               LoadBlock(p + 48)};
    if (stop >= 0x80) {
      // Beyond ASCII alone: the bytes' own high bits, looked at one by one only where one is set.
      const __m128i any =
          _mm_or_si128(_mm_or_si128(blocks[0], blocks[1]), _mm_or_si128(blocks[2], blocks[3]));
      if (BlockMarks(any) == 0) return 0;
      for (int block = 0; block < 4; ++block) {
        marks |= uint64_t{BlockMarks(blocks[block])} << (16 * block);
      }
      return marks;
    }
    const __m128i stops = _mm_set1_epi8(static_cast<char>(stop));
    for (int block = 0; block < 4; ++block) {
      // A byte from 128 up has its high bit set, and so has its flag.
      marks |=
          uint64_t{BlockMarks(_mm_or_si128(blocks[block], _mm_cmpeq_epi8(blocks[block], stops)))}
          << (16 * block);
    }
#else
    marks = byte_scan::MarksByWords(p, *this, [this](uint64_t word) {
      return (word & byte_scan::kHighs) | byte_scan::Has(word, stop);
    });
#endif
    return marks;
  }
  bool Ends(uint8_t byte) const { return byte >= 0x80 || byte == stop; }
};

/// A run of printable ASCII and line feeds: a stream's text as it stands.
struct PrintableAsciiLines {
  uint64_t Marks(const char* p) const {
    using namespace byte_scan;
    uint64_t marks = 0;
#if DUTYBELL_SCAN_BLOCKS
    const __m128i space = _mm_set1_epi8(32), del = _mm_set1_epi8(127), lf = _mm_set1_epi8('\n');
    for (int block = 0; block < 4; ++block) {
      const __m128i bytes = LoadBlock(p + 16 * block);
      // Compared as signed bytes, those from 128 up are below 32 as well.
      const __m128i other = _mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpeq_epi8(bytes, del));
      marks |= uint64_t{BlockMarks(_mm_andnot_si128(_mm_cmpeq_epi8(bytes, lf), other))}
               << (16 * block);
    }
#else
    marks = byte_scan::MarksByWords(p, *this, [](uint64_t word) {
      using namespace byte_scan;  // the words that hold a byte below 32 or from 127 up
      return (((word + kOnes) | word) & kHighs) | ((word - kOnes * 32) & ~word & kHighs);
    });
#endif
    return marks;
  }
  bool Ends(uint8_t byte) const { return (byte < 32 && byte != '\n') || byte >= 127; }
};

}  // namespace dutybell

#endif  // DUTYBELL_TEXT_BYTE_SCAN_H_

#ifndef DUTYBELL_PLATFORM_BYTE_SCAN_H_
#define DUTYBELL_PLATFORM_BYTE_SCAN_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dutybell {

// Scans over long texts (a check of a large file, its listing), eight bytes at a time.

namespace byte_scan {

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
/// The place of the first byte that a mask of such flags marks.
inline std::size_t FirstMarked(uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
  }
}

}  // namespace byte_scan

/// The length of the run at `p` that holds no control byte (codes 0 to 31).
inline std::size_t RunWithoutControls(const char* p, std::size_t size) {
  using namespace byte_scan;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint64_t word = Load(p + i);
    const uint64_t mask = (word - kOnes * 32) & ~word & kHighs;  // a byte below 32
    if (mask != 0) return i + FirstMarked(mask);
  }
  while (i < size && static_cast<uint8_t>(p[i]) >= 32) ++i;
  return i;
}

/// The length of the run at `p` of printable ASCII (codes 32 to 126), copied to `to` as it
/// goes; `to` has room for `size` bytes, and those after the run may be written over.
inline std::size_t CopyPrintableAscii(const char* p, std::size_t size, char* to) {
  using namespace byte_scan;
  std::size_t i = 0;
  auto marks = [](uint64_t word) {
    return (((word + kOnes) | word) & kHighs) | ((word - kOnes * 32) & ~word & kHighs);
  };
  for (; i + 16 <= size; i += 16) {
    const uint64_t first = Load(p + i), second = Load(p + i + 8);
    std::memcpy(to + i, &first, 8);
    std::memcpy(to + i + 8, &second, 8);
    const uint64_t firstMarks = marks(first), secondMarks = marks(second);
    if ((firstMarks | secondMarks) != 0) {
      return i + (firstMarks != 0 ? FirstMarked(firstMarks) : 8 + FirstMarked(secondMarks));
    }
  }
  for (; i + 8 <= size; i += 8) {
    const uint64_t word = Load(p + i);
    std::memcpy(to + i, &word, sizeof word);
    // A byte from 127 up (adding 1 sets its high bit, or it was set), or one below 32.
    const uint64_t mask =
        (((word + kOnes) | word) & kHighs) | ((word - kOnes * 32) & ~word & kHighs);
    if (mask != 0) return i + FirstMarked(mask);
  }
  for (; i < size && static_cast<uint8_t>(p[i]) >= 32 && static_cast<uint8_t>(p[i]) < 127; ++i) {
    to[i] = p[i];
  }
  return i;
}

/// The length of the run at `p` of printable ASCII (codes 32 to 126).
inline std::size_t PrintableAsciiRun(const char* p, std::size_t size) {
  using namespace byte_scan;
  std::size_t i = 0;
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
  for (; i + 8 <= size; i += 8) {
    const uint64_t word = Load(p + i);
    const uint64_t mask = (word & kHighs) | Has(word, stop);
    if (mask != 0) return i + FirstMarked(mask);
  }
  while (i < size && static_cast<uint8_t>(p[i]) < 0x80 && static_cast<uint8_t>(p[i]) != stop) ++i;
  return i;
}

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_BYTE_SCAN_H_

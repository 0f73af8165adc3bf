// The key decoder on any byte stream, from a terminal or a pipe: the keys do not depend on how
// the bytes were split up, and each is a character.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devices/key_decoder.h"

using namespace dutybell;

namespace {

std::vector<int> Drain(KeyDecoder& decoder) {
  std::vector<int> keys;
  while (decoder.Pending()) keys.push_back(decoder.Next());
  return keys;
}

/// Every key is a character (or 0): never a surrogate, nothing past the last code point.
void CheckCharacters(const std::vector<int>& keys) {
  for (int k : keys) {
    if (k < 0 || k > 0x10FFFF || (k >= 0xD800 && k <= 0xDFFF)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 200) return 0;  // well inside the queue of typed-ahead keys
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const std::size_t n = size - 1;
  KeyDecoder whole;
  whole.Feed(bytes, n);
  whole.Timeout();
  std::vector<int> expected = Drain(whole);

  KeyDecoder pieces;
  std::vector<int> got;
  std::size_t step = data[0] % 7 + 1;
  for (std::size_t i = 0; i < n; i += step) {
    pieces.Feed(bytes + i, i + step <= n ? step : n - i);
    for (int k : Drain(pieces)) got.push_back(k);
  }
  pieces.Timeout();
  for (int k : Drain(pieces)) got.push_back(k);
  if (got != expected) std::abort();
  if (expected.size() > n + 1) std::abort();
  CheckCharacters(expected);

  // Piped, likewise: and no byte gives more than one key.
  KeyDecoder pipedWhole;
  pipedWhole.FeedPiped(bytes, n);
  pipedWhole.EndPiped();
  expected = Drain(pipedWhole);
  KeyDecoder pipedPieces;
  got.clear();
  for (std::size_t i = 0; i < n; i += step) {
    pipedPieces.FeedPiped(bytes + i, i + step <= n ? step : n - i);
    for (int k : Drain(pipedPieces)) got.push_back(k);
  }
  pipedPieces.EndPiped();
  for (int k : Drain(pipedPieces)) got.push_back(k);
  if (got != expected) std::abort();
  if (expected.size() > n) std::abort();
  CheckCharacters(expected);
  return 0;
}

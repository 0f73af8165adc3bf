#include "devices/key_decoder.h"

#include <string>
#include <string_view>

#include "text/cp437.h"
#include "text/unicode.h"

namespace dutybell {

void KeyDecoder::PushByte(uint8_t byte) { Push(Cp437ToUnicode(byte)); }

void KeyDecoder::Push(char32_t key) {
  if (count_ == kQueue) return;  // a flood of keys: the newest are dropped, never the order
  queue_[(head_ + count_) % kQueue] = key;
  ++count_;
}

char32_t KeyDecoder::Next() {
  char32_t key = queue_[head_];
  head_ = (head_ + 1) % kQueue;
  --count_;
  return key;
}

void KeyDecoder::Feed(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) Byte(static_cast<uint8_t>(bytes[i]));
}

void KeyDecoder::FeedPiped(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (heldCount_ == 0 && b < 0x80) {
      const bool lineFeedOfCrLf = b == '\n' && afterCr_;
      afterCr_ = b == '\r';
      if (!lineFeedOfCrLf) Push(b);
      continue;
    }
    afterCr_ = false;
    held_[heldCount_++] = static_cast<char>(b);
    char32_t codePoint = 0;
    const int decoded =
        DecodeUtf8Start(std::string_view(held_, static_cast<std::size_t>(heldCount_)), &codePoint);
    if (decoded == 0) continue;  // a character under way
    if (decoded > 0) {
      Push(codePoint);
      heldCount_ = 0;
      continue;
    }
    // No character: the first byte held is a code page 437 key, the rest are looked at anew.
    const std::string rest(held_ + 1, static_cast<std::size_t>(heldCount_ - 1));
    PushByte(static_cast<uint8_t>(held_[0]));
    heldCount_ = 0;
    FeedPiped(rest.data(), rest.size());
  }
}

void KeyDecoder::EndPiped() {
  const std::string rest(held_, static_cast<std::size_t>(heldCount_));
  heldCount_ = 0;
  if (rest.empty()) return;
  PushByte(static_cast<uint8_t>(rest[0]));
  FeedPiped(rest.data() + 1, rest.size() - 1);
  EndPiped();
}

void KeyDecoder::Timeout() {
  if (state_ == State::kEscape) {
    Push(27);
  } else if (state_ != State::kGround) {
    Push(0);  // an unfinished sequence or character is still one key without a character
  }
  state_ = State::kGround;
  utf8_.Reset();
}

void KeyDecoder::Byte(uint8_t b) {
  switch (state_) {
    case State::kGround:
      break;
    case State::kEscape:
      if (b == '[') {
        state_ = State::kCsi;
      } else if (b == 'O') {
        state_ = State::kSs3;
      } else if (b == 27) {
        Push(27);  // the first ESC was a key of its own; the second starts afresh
      } else {
        Push(0);  // an Alt chord
        state_ = State::kGround;
      }
      return;
    case State::kCsi:
      if (b == '[') {
        state_ = State::kCsiBracket;  // the Linux console's function keys: ESC [ [ A
      } else if (b >= 0x40 && b <= 0x7E) {
        Push(0);
        state_ = State::kGround;
      } else if (b < 0x20 || b > 0x7E) {
        Push(0);  // a broken sequence ends; the byte is a key of its own
        state_ = State::kGround;
        Byte(b);
      }
      return;
    case State::kCsiBracket:
    case State::kSs3:
      Push(0);
      state_ = State::kGround;
      return;
    case State::kUtf8:
      switch (utf8_.Feed(b)) {
        case Utf8Decoder::Step::kCharacter:
          Push(utf8_.Character());
          break;
        case Utf8Decoder::Step::kMore:
          return;
        case Utf8Decoder::Step::kInvalid:
          Push(0);  // an overlong form or a surrogate is no character
          break;
        case Utf8Decoder::Step::kCut:
          Push(0);  // a cut-off character
          state_ = State::kGround;
          Byte(b);  // and the byte starts anew
          return;
      }
      state_ = State::kGround;
      return;
  }
  if (b == 27) {
    state_ = State::kEscape;
  } else if (b < 0x80) {
    Push(b);
  } else if (utf8_.Feed(b) == Utf8Decoder::Step::kMore) {
    state_ = State::kUtf8;
  } else {
    Push(0);  // not UTF-8
  }
}

}  // namespace dutybell

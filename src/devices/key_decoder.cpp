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
      if ((b & 0xC0) == 0x80) {
        codePoint_ = (codePoint_ << 6) | (b & 0x3F);
        if (--utf8Left_ == 0) {
          const bool valid = codePoint_ >= least_ && codePoint_ <= 0x10FFFF &&
                             !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
          Push(valid ? codePoint_ : 0);  // an overlong form or a surrogate is no character
          state_ = State::kGround;
        }
        return;
      }
      Push(0);  // a cut-off character
      state_ = State::kGround;
      break;  // and the byte starts anew
  }
  if (b == 27) {
    state_ = State::kEscape;
  } else if (b < 0x80) {
    Push(b);
  } else if (b >= 0xC2 && b <= 0xDF) {
    codePoint_ = b & 0x1F;
    least_ = 0x80;
    utf8Left_ = 1;
    state_ = State::kUtf8;
  } else if (b >= 0xE0 && b <= 0xEF) {
    codePoint_ = b & 0x0F;
    least_ = 0x800;
    utf8Left_ = 2;
    state_ = State::kUtf8;
  } else if (b >= 0xF0 && b <= 0xF4) {
    codePoint_ = b & 0x07;
    least_ = 0x10000;
    utf8Left_ = 3;
    state_ = State::kUtf8;
  } else {
    Push(0);  // not UTF-8
  }
}

}  // namespace dutybell

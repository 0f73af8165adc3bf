#ifndef DUTYBELL_DEVICES_KEY_DECODER_H_
#define DUTYBELL_DEVICES_KEY_DECODER_H_

#include <cstddef>
#include <cstdint>

#include "text/utf8.h"

namespace dutybell {

/// Turns the bytes a terminal sends into keys: printable ASCII and control codes as themselves,
/// a UTF-8 sequence as its character (0 for one that is not valid UTF-8), a lone ESC as 27 once
/// nothing has followed it in time, and every escape sequence (cursor and function keys, Home,
/// Alt chords; CSI and SS3 forms) as one key of code 0.
class KeyDecoder {
 public:
  void Feed(const char* bytes, std::size_t size);
  /// A byte as one key, without decoding: the code page 437 character it is.
  void PushByte(uint8_t byte);
  /// A key as it is.
  void Push(char32_t key);
  /// Bytes from a pipe or a file, as answers are written there: a UTF-8 character as the key it
  /// is at a terminal, any other byte as the code page 437 key it is (ESC included), and CR LF
  /// as one line end (the LF dropped), as CR and LF alone are.
  void FeedPiped(const char* bytes, std::size_t size);
  /// The piped input has ended: the bytes of an unfinished character are keys of their own.
  void EndPiped();
  /// Nothing has followed a lone ESC (or an unfinished sequence) in time: decide it now.
  void Timeout();
  /// True while an ESC or an unfinished sequence waits to be decided.
  bool Undecided() const { return state_ != State::kGround; }
  bool Pending() const { return count_ > 0; }
  /// How many more keys the queue takes.
  int Room() const { return kQueue - count_; }
  /// The oldest decoded key (only when Pending).
  char32_t Next();

 private:
  enum class State { kGround, kEscape, kCsi, kCsiBracket, kSs3, kUtf8 };
  void Byte(uint8_t b);

  State state_ = State::kGround;
  Utf8Decoder utf8_;   // the character under way in State::kUtf8
  char held_[4] = {};  // piped bytes that may still become one character
  int heldCount_ = 0;
  bool afterCr_ = false;  // the last piped byte was a CR
  // A ring of decoded keys; typed-ahead keys wait in order. Far more than anyone types ahead.
 public:
  static constexpr int kQueue = 256;

 private:
  char32_t queue_[kQueue] = {};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace dutybell

#endif  // DUTYBELL_DEVICES_KEY_DECODER_H_

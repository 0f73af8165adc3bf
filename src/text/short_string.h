#ifndef DUTYBELL_TEXT_SHORT_STRING_H_
#define DUTYBELL_TEXT_SHORT_STRING_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dutybell {
namespace short_string {

/// The characters of UTF-8 text as a short string counts them: one at each byte that is not a
/// continuation byte, and, in text that is not UTF-8, at each fourth of a run of them, so that
/// none takes more than four bytes.
std::size_t CountChars(std::string_view text);
/// Where the text's first `chars` characters end, or the most of them that fit `bytes`; their
/// count in `taken`. `held`, when known, is how many the whole text holds: a cut near its end
/// is then found from there.
std::size_t CutAt(std::string_view text, std::size_t chars, std::size_t bytes, std::size_t* taken,
                  std::size_t held = 0);

}  // namespace short_string

/// A length and at most `Max` characters in UTF-8, stored in place. Storing or appending past
/// `Max` characters cuts the text between two characters, so every declared maximum is a
/// property of the type and counts what the user sees, whatever the script.
template <std::size_t Max>
class ShortString {
  static_assert(Max >= 1 && Max <= 255, "a short string holds 1 to 255 characters");

 public:
  ShortString() = default;
  // Only the bytes in use are copied: a String255 has room for 1020.
  ShortString(const ShortString& other) { *this = other; }
  ShortString& operator=(const ShortString& other) {
    if (this == &other) return *this;
    size_ = other.size_;
    chars_ = other.chars_;
    if (size_ > 0) std::memcpy(data_, other.data_, size_);
    return *this;
  }
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: cuts like an assignment
  ShortString(const char* text) { Assign(text); }       // NOLINT
  template <std::size_t Other>
  ShortString(const ShortString<Other>& other) {  // NOLINT
    Assign(other.View());
  }

  void Assign(std::string_view text) {
    size_ = 0;
    chars_ = 0;
    Append(text);
  }
  void Append(std::string_view text) {
    if (text.size() <= kBytes - size_) {  // the common case: counted, then copied in one go
      unsigned char high = 0;             // ASCII, as most texts are, is a character a byte
      for (char c : text) high |= static_cast<unsigned char>(c);
      const std::size_t chars = high < 0x80 ? text.size() : short_string::CountChars(text);
      if (chars_ + chars <= Max) {
        if (!text.empty()) std::memcpy(data_ + size_, text.data(), text.size());
        size_ = static_cast<uint16_t>(size_ + text.size());
        chars_ = static_cast<uint8_t>(chars_ + chars);
        return;
      }
    }
    std::size_t chars = 0;
    const std::size_t end = short_string::CutAt(text, Max - chars_, kBytes - size_, &chars);
    if (end > 0) std::memcpy(data_ + size_, text.data(), end);
    size_ = static_cast<uint16_t>(size_ + end);
    chars_ = static_cast<uint8_t>(chars_ + chars);
  }
  /// Another short string: its characters are already counted.
  template <std::size_t Other>
  void Append(const ShortString<Other>& other) {
    if (chars_ + other.Length() <= Max) {  // all of it fits: the bytes fit too
      if (!other.Empty()) std::memcpy(data_ + size_, other.View().data(), other.View().size());
      size_ = static_cast<uint16_t>(size_ + other.View().size());
      chars_ = static_cast<uint8_t>(chars_ + other.Length());
      return;
    }
    Append(other.View());
  }
  /// One ASCII character.
  void Append(char c) {
    if (chars_ < Max) {
      data_[size_++] = c;
      ++chars_;
    }
  }
  /// Keeps the first `n` characters (no effect when the text is shorter).
  void Truncate(std::size_t n) {
    if (n >= chars_) return;
    if (size_ == chars_) {  // ASCII: a byte a character
      size_ = static_cast<uint16_t>(n);
      chars_ = static_cast<uint8_t>(n);
      return;
    }
    std::size_t chars = 0;
    size_ = static_cast<uint16_t>(short_string::CutAt(View(), n, size_, &chars, chars_));
    chars_ = static_cast<uint8_t>(chars);
  }
  void Clear() { size_ = chars_ = 0; }

  std::string_view View() const { return std::string_view(data_, size_); }
  operator std::string_view() const { return View(); }  // NOLINT
  std::string ToString() const { return std::string(View()); }
  /// In characters.
  std::size_t Length() const { return chars_; }
  bool Empty() const { return size_ == 0; }
  static constexpr std::size_t Capacity() { return Max; }

  friend bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }

 private:
  static constexpr std::size_t kBytes = 4 * Max;  // the longest character takes four

  uint16_t size_ = 0;  // in bytes
  uint8_t chars_ = 0;
  char data_[kBytes];  // NOLINT: only the first size_ bytes are ever read
};

using String255 = ShortString<255>;

}  // namespace dutybell

#endif  // DUTYBELL_TEXT_SHORT_STRING_H_

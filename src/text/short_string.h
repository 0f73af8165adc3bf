#ifndef DUTYBELL_TEXT_SHORT_STRING_H_
#define DUTYBELL_TEXT_SHORT_STRING_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dutybell {

/// A length and at most `Max` single-byte characters, stored in place. Storing or appending
/// past `Max` cuts the text, so every declared maximum is a property of the type.
template <std::size_t Max>
class ShortString {
  static_assert(Max >= 1 && Max <= 255, "a short string holds 1 to 255 characters");

 public:
  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: cuts like an assignment
  ShortString(const char* text) { Assign(text); }       // NOLINT
  template <std::size_t Other>
  ShortString(const ShortString<Other>& other) {  // NOLINT
    Assign(other.View());
  }

  void Assign(std::string_view text) {
    length_ = static_cast<uint8_t>(text.size() < Max ? text.size() : Max);
    if (length_ > 0) std::memcpy(data_, text.data(), length_);
  }
  void Append(std::string_view text) {
    std::size_t room = Max - length_;
    std::size_t n = text.size() < room ? text.size() : room;
    if (n > 0) std::memcpy(data_ + length_, text.data(), n);
    length_ = static_cast<uint8_t>(length_ + n);
  }
  void Append(char c) {
    if (length_ < Max) data_[length_++] = c;
  }
  /// Keeps the first `n` characters (no effect when the text is shorter).
  void Truncate(std::size_t n) {
    if (n < length_) length_ = static_cast<uint8_t>(n);
  }
  void Clear() { length_ = 0; }

  std::string_view View() const { return std::string_view(data_, length_); }
  operator std::string_view() const { return View(); }  // NOLINT
  std::string ToString() const { return std::string(View()); }
  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  static constexpr std::size_t Capacity() { return Max; }
  /// 0-based character access.
  char operator[](std::size_t i) const { return data_[i]; }

  friend bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }

 private:
  uint8_t length_ = 0;
  char data_[Max] = {};
};

using String255 = ShortString<255>;

}  // namespace dutybell

#endif  // DUTYBELL_TEXT_SHORT_STRING_H_

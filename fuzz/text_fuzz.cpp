// GetField, StrToInt, IntToStr, a task line's parse, ShortString's cut, the width rules and
// WrapText on any short text; and the text as a task's name in a notification or a title, which
// no multiplexer may turn into a control.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/terminal/attention.h"
#include "taskfile/task_file.h"
#include "text/text_utils.h"
#include "text/unicode.h"

using namespace dutybell;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// An OSC string's text as the terminal outside gets it: GNU screen cuts each character to its
// low byte; tmux and the terminal itself take UTF-8 as it is.
void CheckNoControlOutside(std::string_view text, Multiplexer multiplexer) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t character = DecodeUtf8(text, &at);
    const char32_t outside = multiplexer == Multiplexer::kScreen ? (character & 0xFF) : character;
    Check(outside >= 0x20 && outside != 0x7F && !(outside >= 0x80 && outside < 0xA0));
  }
}

void CheckOscTexts(std::string_view name) {
  for (Multiplexer multiplexer : {Multiplexer::kNone, Multiplexer::kTmux, Multiplexer::kScreen}) {
    for (bool utf8 : {true, false}) {
      const bool oscUtf8 = OscTakesUtf8(utf8, multiplexer);
      std::string title;
      AppendOscText(name, oscUtf8, &title);
      CheckNoControlOutside(title, multiplexer);
      if (!oscUtf8) {
        for (char c : title) Check(c >= 0x20 && c < 0x7F);
      }
      for (NotifyForm form : {NotifyForm::kOsc777, NotifyForm::kOsc9, NotifyForm::kOsc99}) {
        const std::string sequence = NotificationSequence(form, name, utf8, multiplexer);
        // The OSC's text, from its number to its terminator, inside any wrapping.
        const std::size_t start = sequence.find(']');
        const std::size_t end = sequence.find_first_of("\x07\x1b", start);
        Check(start != std::string::npos && end != std::string::npos);
        CheckNoControlOutside(std::string_view(sequence).substr(start, end - start), multiplexer);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char delimiter = static_cast<char>(data[0]);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (text.size() > 255) text = text.substr(0, 255);

  // A short string keeps a start of the text, at most its maximum, and of UTF-8 text whole
  // characters; nothing is lost short of the maximum.
  const ShortString<38> name(text);
  const std::size_t kept = name.View().size();
  Check(name.Length() <= 38 && text.substr(0, kept) == name.View());
  Check(kept == text.size() || kept >= 38);
  bool valid = true;
  for (std::size_t at = 0; at < text.size() && valid;) {
    const std::size_t start = at;
    valid = DecodeUtf8(text, &at) != 0xFFFD || text.substr(start, 3) == "\xef\xbf\xbd";
  }
  if (valid) Check(kept == text.size() || (static_cast<uint8_t>(text[kept]) & 0xC0) != 0x80);
  // What fits a number of cells fits it.
  Check(TextWidth(FitToCells(text, data[0] % 41)) <= data[0] % 41);

  // The fields, joined by their delimiters, are the text again; field count + 1 is missing.
  std::size_t delimiters = 0;
  for (char c : text) delimiters += c == delimiter;
  const int fields = static_cast<int>(delimiters < 126 ? delimiters : 126) + 1;
  std::string joined;
  for (int n = 1; n <= fields; ++n) {
    String255 field = GetField(text, delimiter, static_cast<uint8_t>(n));
    Check(field != MissingField || text.find('\0') != std::string_view::npos);
    if (n > 1) joined.push_back(delimiter);
    joined.append(field.View());
  }
  Check(joined == text);
  if (fields < 255)
    Check(GetField(text, delimiter, static_cast<uint8_t>(fields + 1)) == MissingField);

  // The text as a task line: split once, each field is the one GetField finds and each number
  // the one StrToInt reads.
  const TaskLine line = ParseTaskLine(text);
  for (int n = kNameField; n <= kCommentField; ++n) {
    const auto field = static_cast<TaskField>(n);
    Check(line.Field(field) == FieldOf(text, FieldDelimiter, field));
  }
  Check(line.days == StrToInt(line.Field(kDaysField)));
  Check(line.minimum == StrToInt(line.Field(kMinMinutesField)));
  Check(line.maximum == StrToInt(line.Field(kMaxMinutesField)));
  int32_t read = 0;
  Check(line.daysRead == ParseInteger(line.Field(kDaysField), &read));
  Check(!line.usual || (line.days <= 127 && line.maximum >= line.minimum && line.minimum >= 0 &&
                        line.maximum <= 65535));

  CheckOscTexts(text);

  // A number and its decimal form.
  int32_t value = 0;
  if (ParseInteger(text, &value)) {
    Check(StrToInt(text) == value);
  } else {
    Check(StrToInt(text) == 0);
  }
  Check(StrToInt(IntToStr(value)) == value);

  // The wrap keeps the words, in order, without "#0" and without the spaces between.
  if (text.find('\0') == std::string_view::npos && text.find('\r') == std::string_view::npos &&
      text.find('\n') == std::string_view::npos) {
    std::size_t spaces = 0;
    for (char c : text) spaces += c == ' ';
    const uint8_t width = (data[0] & 1) ? 80 : 40;
    String255 wrapped = WrapText(text, width);
    Check(wrapped.Length() <= 255);
    // Each row holds what fits the grid's row, measured in cells, unless a single word is wider.
    std::string_view rest = wrapped.View();
    while (!rest.empty()) {
      const std::size_t end = rest.find("\r\n");
      std::string_view row = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
      // (The cut at 255 characters may leave half a line end.)
      while (!row.empty() && (row.back() == ' ' || row.back() == '\0' || row.back() == '\r')) {
        row.remove_suffix(1);
      }
      if (row.find(' ') != std::string_view::npos) Check(TextWidth(row) <= width - 2);
    }
    if (spaces <= 126) {
      std::vector<std::string> expected;
      for (const std::string& w : Words(text)) {
        if (w != "#0") expected.push_back(w);
      }
      std::string withoutFiller;
      for (char c : wrapped.View()) {
        if (c != '\0') withoutFiller.push_back(c);
      }
      std::vector<std::string> got = Words(withoutFiller);
      // The result is cut at 255 characters: it holds a prefix of the words, the last maybe cut.
      Check(got.size() <= expected.size());
      for (std::size_t i = 0; i + 1 < got.size(); ++i) Check(got[i] == expected[i]);
      if (!got.empty()) Check(expected[got.size() - 1].rfind(got.back(), 0) == 0);
    }
  }
  return 0;
}

#include "taskfile/line_reader.h"

#include <cstring>

#include "taskfile/task_format.h"

namespace dutybell {

bool LineReader::Fill() {
  if (ended_) return false;
  long n = source_->Read(buffer_.get(), kBufferSize);
  if (n <= 0) {
    ended_ = true;
    failed_ = n < 0;
    return false;
  }
  size_ = n;
  at_ = 0;
  return true;
}

bool LineReader::BytesAfterMark() {
  if (!marked_) return false;
  if (!bytesAfterMark_) bytesAfterMark_ = source_->Read(buffer_.get(), kBufferSize) > 0;
  return bytesAfterMark_;
}

LineReader::Result LineReader::ReadLine(String255* line) {
  std::string_view view;
  const Result result = ReadLine(&view);
  if (result == Result::kLine) line->Assign(view);
  return result;
}

LineReader::Result LineReader::ReadAnyLine(std::string_view* line) {
  std::size_t length = 0;
  std::size_t chars = 0;
  bool full = false;    // 255 characters taken: the rest of the line is skipped
  bool any = false;     // a character or a line end seen: there is a line to give
  bool direct = false;  // the line is the run at `start`, in the buffer, not copied to text_
  const char* start = nullptr;
  cut_ = false;
  plain_ = true;
  for (;;) {
    if (at_ >= size_ && !Fill()) break;
    if (skipLf_) {
      skipLf_ = false;
      if (buffer_[at_] == '\n') {
        ++at_;
        continue;
      }
    }
    // Scan for the next byte that ends the line or the file.
    start = buffer_.get() + at_;
    const char* end = buffer_.get() + size_;
    const char* p = start;
    for (;;) {  // the line ends at a control byte; once it is known not plain, only they count
      const std::size_t left = static_cast<std::size_t>(end - p);
      p += plain_ ? PrintableAsciiRun(p, left) : RunWithoutControls(p, left);
      if (p == end || EndsLine(*p) || *p == kEndOfFileMark) break;
      plain_ = false;
      ++p;
    }
    std::size_t run = static_cast<std::size_t>(p - start);
    if (length == 0 && run <= 255 && p != end && *p != kEndOfFileMark) {
      // Whole in the buffer and too short to be cut: its characters need no counting.
      any = any || run > 0;
      direct = true;
      length = run;
    } else if (run > 0) {
      any = true;
      // The line's first 255 characters, each with all its bytes.
      std::size_t keep = 0;
      if (!full && chars + run <= 255 && length + run <= sizeof text_) {
        keep = run;  // the whole run fits however many characters it holds
        for (std::size_t k = 0; k < run; ++k) {
          chars += (static_cast<unsigned char>(start[k]) & 0xC0) != 0x80;
        }
      }
      while (!full && keep < run) {
        const bool lead = (static_cast<unsigned char>(start[keep]) & 0xC0) != 0x80;
        full = (lead && chars == 255) || length + keep == sizeof text_;
        if (full) break;
        chars += lead ? 1 : 0;
        ++keep;
      }
      cut_ = cut_ || keep < run;
      // A line that lies whole in the buffer is given from there, without a copy.
      direct = length == 0 && run == keep && p != end && *p != kEndOfFileMark;
      if (!direct) std::memcpy(text_ + length, start, keep);
      length += keep;
    }
    at_ += static_cast<long>(run);
    if (p == end) continue;
    char stop = *p;
    if (stop == kEndOfFileMark) {
      ended_ = true;
      marked_ = true;
      bytesAfterMark_ = at_ + 1 < size_;
      size_ = at_;
      break;
    }
    PassLineEnd(at_, stop);
    *line = direct ? std::string_view(start, length) : std::string_view(text_, length);
    return Result::kLine;
  }
  if (failed_) return Result::kError;
  if (!any) return Result::kEnd;
  *line = std::string_view(text_, length);
  return Result::kLine;
}

}  // namespace dutybell

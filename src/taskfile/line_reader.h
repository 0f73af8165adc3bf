#ifndef DUTYBELL_TASKFILE_LINE_READER_H_
#define DUTYBELL_TASKFILE_LINE_READER_H_

#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "text/byte_scan.h"
#include "text/short_string.h"

namespace dutybell {

/// Reads a text file by the task file's line rules: CR ends a line and an LF right after it
/// belongs to that line end; an LF on its own ends a line too; code 26 ends the file; a line
/// keeps its first 255 characters and the rest of it is skipped.
class LineReader {
 public:
  enum class Result { kLine, kEnd, kError };

  explicit LineReader(ByteSource* source) : source_(source), buffer_(new char[kBufferSize]) {}

  /// The next line into `line`; kEnd when the file has no more lines, kError when reading failed.
  Result ReadLine(String255* line);
  /// The same as a view, good until the next call.
  Result ReadLine(std::string_view* line) {
    // The usual line, at once: whole in the buffer, too short to be cut, and of printable ASCII
    // or of text beyond ASCII with no control byte.
    const long from = at_ + (skipLf_ && at_ < size_ && buffer_[at_] == '\n' ? 1 : 0);
    if (from < size_) {
      const char* start = buffer_.get() + from;
      const std::size_t left = static_cast<std::size_t>(size_ - from);
      std::size_t run = PrintableAsciiRun(start, left);
      plain_ = true;
      if (run < left && static_cast<uint8_t>(start[run]) >= 127) {
        // Text beyond ASCII (an accented name): the rest of the line ends at a control byte.
        plain_ = false;
        run += 1 + RunWithoutControls(start + run + 1, left - run - 1);
      }
      // No longer in bytes than it may be in characters: nothing to cut.
      if (run < left && run <= 255 && EndsLine(start[run])) {
        PassLineEnd(from + static_cast<long>(run), start[run]);
        cut_ = false;
        *line = std::string_view(start, run);
        return Result::kLine;
      }
    }
    return ReadAnyLine(line);
  }
  /// The line last given was longer than 255 characters: the rest of it was skipped.
  bool LineWasCut() const { return cut_; }
  /// The line last given holds printable ASCII alone (codes 32 to 126).
  bool LineIsPlain() const { return plain_; }
  /// An end-of-file mark ended the file.
  bool MetMark() const { return marked_; }
  /// Whether bytes follow the mark, which the reader never reads; asks the file for more when
  /// none were read yet.
  bool BytesAfterMark();

 private:
  /// The line-end rules: CR or LF ends a line, and an LF right after a CR belongs to its end.
  static bool EndsLine(char c) { return c == '\r' || c == '\n'; }
  /// Past the line end `stop` at `at`: an LF that comes next is taken with a CR.
  void PassLineEnd(long at, char stop) {
    at_ = at + 1;
    skipLf_ = stop == '\r';
  }
  Result ReadAnyLine(std::string_view* line);
  bool Fill();  // false at the end of the data or on an error (then failed_ is set)

  static constexpr long kBufferSize = ByteSource::kLargeRead;
  ByteSource* source_;
  std::unique_ptr<char[]> buffer_;
  char text_[4 * 255];  // a line that the buffer's end cut, put together: 255 characters of UTF-8
  long size_ = 0;
  long at_ = 0;
  bool ended_ = false;  // physical end or code 26 reached
  bool failed_ = false;
  bool skipLf_ = false;  // the previous line ended with CR: an LF now belongs to it
  bool cut_ = false;
  bool plain_ = true;
  bool marked_ = false;
  bool bytesAfterMark_ = false;  // among those read with the mark
};

}  // namespace dutybell

#endif  // DUTYBELL_TASKFILE_LINE_READER_H_

#include "taskfile/task_file_append.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "platform/platform.h"
#include "taskfile/task_file.h"
#include "taskfile/task_format.h"
#include "taskfile/text_encoding.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

constexpr int64_t kTailSize = 128;  // where an end-of-file mark is cut

const char kEarlyMark[] =
    "it holds an end-of-file mark (code 26) before its end, so the task would not be read";

/// What the one read of the file found: where the new bytes go, what they replace, and the
/// file's encoding and line ends before that place.
struct FileEnd {
  AppendRecord record;
  bool earlyMark = false;   // a mark before the last 128 bytes: nothing after it is read
  bool lineEnded = true;    // the text before the new bytes ends with a line end, or is empty
  bool feedsAlone = false;  // its last line end is LF alone, as a Unix editor writes it
  TextEncoding encoding = TextEncoding::kAscii;
};

/// Reads the whole file once, front to back; false on a read error.
bool ReadFileEnd(AppendFile& file, FileEnd* end) {
  AppendRecord& r = end->record;
  if (!file.Size(&r.size)) return false;
  r.tailStart = std::max<int64_t>(0, r.size - kTailSize);
  r.tail.clear();
  r.at = r.size;
  Utf8Check check;
  char previous = '\n';
  bool marked = false;
  char chunk[65536];
  for (int64_t offset = 0; offset < r.size;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<int64_t>(sizeof chunk, r.size - offset));
    if (!file.ReadAt(offset, chunk, n)) return false;
    check.Feed(chunk, n);
    for (std::size_t i = 0; i < n && !marked; ++i) {
      const char c = chunk[i];
      if (c == kEndOfFileMark) {
        marked = true;
        r.at = offset + static_cast<int64_t>(i);
        end->earlyMark = r.at < r.tailStart;
        break;
      }
      if (c == '\n') end->feedsAlone = previous != '\r';
      previous = c;
    }
    const int64_t tailFrom = std::max(offset, r.tailStart);
    if (tailFrom < offset + static_cast<int64_t>(n)) {
      r.tail.append(chunk + (tailFrom - offset),
                    static_cast<std::size_t>(offset + static_cast<int64_t>(n) - tailFrom));
    }
    offset += static_cast<int64_t>(n);
  }
  end->lineEnded = previous == '\r' || previous == '\n';
  end->encoding = check.Verdict();
  return true;
}

/// The task's three lines as the file holds text: its encoding (code page 437 in a DOS file,
/// UTF-8 in any other) and its line ends, after a line end for an unended last line. False, with
/// the reason, for a character a DOS file cannot hold: it is never changed into another.
bool TaskBytes(const TaskRecord& task, const FileEnd& end, std::string* bytes, std::string* error) {
  std::string lines = "# ";
  lines += DaysToLetters(task.Days);
  lines += "\r\n";
  lines += FormatTaskLine(task).View();
  lines += "\r\n\r\n";
  if (end.encoding == TextEncoding::kDos) {
    std::string cp437;
    char32_t missing = 0;
    if (!Utf8ToCp437(lines, &cp437, &missing)) {
      std::string shown;
      AppendUtf8(missing, &shown);
      *error = "it is a DOS file (code page 437), which has no " + CodePointName(missing) + " \"" +
               shown + "\"; type the task without it, or convert the file to UTF-8";
      return false;
    }
    lines = cp437;
  }
  std::string data = end.lineEnded ? "" : "\r\n";  // keep the last task line whole
  data += lines;
  if (!end.feedsAlone) {
    *bytes = data;
    return true;
  }
  bytes->clear();
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (!(data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')) bytes->push_back(data[i]);
  }
  return true;
}

/// What the append writes on a file already locked, from one read of it: false with the
/// reason where the task cannot be added there.
bool PlanTask(AppendFile& file, const TaskRecord& task, AppendRecord* where, std::string* bytes,
              std::string* error) {
  FileEnd end;
  if (!ReadFileEnd(file, &end)) {
    *error = file.ErrorText();
    return false;
  }
  // A mark further back ends the file for the reader: a task written after it would never be
  // read. Cutting there would throw away what follows it, so the append is refused.
  if (end.earlyMark) {
    *error = kEarlyMark;
    return false;
  }
  if (!TaskBytes(task, end, bytes, error)) return false;
  *where = end.record;
  return true;
}

[[noreturn]] void CannotAdd(std::string_view reason) {
  FatalError({{"The task could not be added to \""}, Given(TaskFileName), {"\": "}, {reason}});
}

void SayWhatIsAwaited() {
  WriteText("Another program is writing to \"");
  WriteGiven(TaskFileName);
  WriteLine("\"; waiting for it...");
}

}  // namespace

std::string DosFileLacks(const std::string& quotedFileName) {
  return "cannot be written to " + quotedFileName +
         ", a DOS file in code page 437, which has no such character; a UTF-8 task file takes "
         "every letter";
}

std::unique_ptr<AppendFile> OpenTaskFileForAppend(TextEncoding* encoding) {
  FileCheck check;
  std::unique_ptr<AppendFile> file = Host().OpenForAppend(TaskFileName, &check);
  if (!file) RefuseTaskFile(check, FileUse::kAppend);
  FileEnd end;
  if (!ReadFileEnd(*file, &end))
    RefuseTaskFile({FileCheck::Status::kUnusable, file->ErrorText()}, FileUse::kAppend);
  if (end.earlyMark) CannotAdd(kEarlyMark);
  *encoding = end.encoding;
  return file;
}

AppendOutcome AppendTask(std::unique_ptr<AppendFile> file, const TaskRecord& task) {
  AppendSteps steps;
  steps.open = [](std::string* error) {
    // The name refers to another file now: that one is opened.
    FileCheck check;
    std::unique_ptr<AppendFile> named = Host().OpenForAppend(TaskFileName, &check);
    if (!named) *error = check.reason;
    return named;
  };
  steps.lock = [](AppendFile& named, std::string* error) {
    return Host().LockForAppend(&named, SayWhatIsAwaited, error);
  };
  steps.plan = [&task](AppendFile& named, AppendRecord* where, std::string* bytes,
                       std::string* error) { return PlanTask(named, task, where, bytes, error); };
  std::string error;
  switch (AppendToNamedFile(std::move(file), steps, &error)) {
    case AppendResult::kAppended:
      return AppendOutcome::kAppended;
    case AppendResult::kInterrupted:
      return AppendOutcome::kInterrupted;
    case AppendResult::kFailed:
      break;
  }
  CannotAdd(error);
}

}  // namespace dutybell

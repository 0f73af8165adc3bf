#include "platform/text_append.h"

#include <algorithm>
#include <cstring>

#include "platform/port_files.h"

namespace dutybell {
namespace {

constexpr int kTries = 3;
constexpr int64_t kTailSize = 128;  // where an end-of-file mark is cut
constexpr char kEndOfFileMark = 26;

enum class Outcome { kDone, kFailed, kReplaced };

/// What the file held from `tailStart` on before the append, and where the append wrote.
struct Before {
  int64_t size;
  int64_t tailStart;
  std::string tail;
  int64_t at;  // where the new bytes start
};

/// Puts back every byte the append changed: the old bytes from the cut on (written over, or
/// shortened away; all of them within the tail) and the old length. Bytes written by anyone
/// else since are left alone.
void PutBack(AppendFile& file, const Before& before, std::size_t written) {
  if (before.at < before.size) {
    std::size_t ignored;
    file.WriteAt(before.at, before.tail.data() + (before.at - before.tailStart),
                 static_cast<std::size_t>(before.size - before.at), &ignored);
  }
  const int64_t end = std::max(before.size, before.at + static_cast<int64_t>(written));
  int64_t now;
  if (file.Size(&now) && now == end && end > before.size) file.Truncate(before.size);
  file.Sync();
}

Outcome AppendOnce(AppendFile& file, std::string_view bytes, std::string* error) {
  auto fail = [&] {
    *error = file.ErrorText();
    return Outcome::kFailed;
  };
  Before before;
  if (!file.Size(&before.size)) return fail();
  before.tailStart = std::max<int64_t>(0, before.size - kTailSize);
  before.tail.assign(static_cast<std::size_t>(before.size - before.tailStart), '\0');
  if (!file.ReadAt(before.tailStart, before.tail.data(), before.tail.size())) return fail();
  // A mark further back ends the file for the reader: a task written after it would never be
  // read. Cutting there would throw away what follows it, so the append is refused.
  for (int64_t at = 0; at < before.tailStart;) {
    char chunk[65536];
    const std::size_t n =
        static_cast<std::size_t>(std::min<int64_t>(sizeof chunk, before.tailStart - at));
    if (!file.ReadAt(at, chunk, n)) return fail();
    if (std::memchr(chunk, kEndOfFileMark, n) != nullptr) {
      *error =
          "it holds an end-of-file mark (code 26) before its end, so the task would not be read";
      return Outcome::kFailed;
    }
    at += static_cast<int64_t>(n);
  }
  const std::size_t mark = before.tail.find(kEndOfFileMark);
  before.at =
      mark == std::string::npos ? before.size : before.tailStart + static_cast<int64_t>(mark);

  char lastByte = '\n';
  if (before.at > before.tailStart) {
    lastByte = before.tail[static_cast<std::size_t>(before.at - before.tailStart - 1)];
  } else if (before.at > 0 && !file.ReadAt(before.at - 1, &lastByte, 1)) {
    return fail();
  }
  // The file's own line ends: LF alone where its last ended line ends so (a file from a Unix
  // editor), CR LF otherwise, as in a DOS file or an empty one.
  const std::string_view kept(before.tail.data(),
                              static_cast<std::size_t>(before.at - before.tailStart));
  const std::size_t lastFeed = kept.rfind('\n');
  char beforeFeed = '\r';
  if (lastFeed != std::string_view::npos && lastFeed > 0) {
    beforeFeed = kept[lastFeed - 1];
  } else if (lastFeed == 0 && before.tailStart > 0 &&
             !file.ReadAt(before.tailStart - 1, &beforeFeed, 1)) {
    return fail();
  }
  const bool feedsAlone = lastFeed != std::string_view::npos && beforeFeed != '\r';
  std::string data;
  if (lastByte != '\r' && lastByte != '\n') data = "\r\n";  // keep the last task line whole
  data.append(bytes);
  if (feedsAlone) {
    std::string unix;
    for (std::size_t i = 0; i < data.size(); ++i) {
      if (!(data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')) unix.push_back(data[i]);
    }
    data.swap(unix);
  }

  std::size_t written = 0;
  bool ok;
  if (before.at == before.size) {
    ok = file.WriteAtEnd(data.data(), data.size(), &written);
  } else {
    // Over the mark, and only then shortened: nothing the append may have to put back is gone
    // before the new bytes are in (a file-size limit may forbid writing it again). Where the
    // new bytes are fewer than what followed the mark, a mark after them keeps the rest unread
    // until the file is shortened.
    const int64_t end = before.at + static_cast<int64_t>(data.size());
    if (end < before.size) data.push_back(kEndOfFileMark);
    ok = file.WriteAt(before.at, data.data(), data.size(), &written);
    if (ok && end < before.size) ok = file.Truncate(end);
  }
  ok = ok && file.Sync();
  if (!ok) {
    *error = file.ErrorText();
    PutBack(file, before, written);
    return Outcome::kFailed;
  }
  if (!file.StillNamed()) {
    // Written into a file that an editor's save has meanwhile replaced: that file is put back
    // as it was, and the append is made on the file now named.
    PutBack(file, before, written);
    return Outcome::kReplaced;
  }
  return Outcome::kDone;
}

}  // namespace

bool AppendToTextFile(const AppendOpener& open, std::string_view bytes, std::string* error) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    std::unique_ptr<AppendFile> file = open(error);
    if (!file) return false;
    switch (AppendOnce(*file, bytes, error)) {
      case Outcome::kDone:
        return true;
      case Outcome::kFailed:
        return false;
      case Outcome::kReplaced:
        break;
    }
  }
  *error = "another program replaced the file each time the task was written";
  return false;
}

bool AppendToPortFile(std::string_view name, std::string_view bytes, std::string* error,
                      const std::function<void()>& waiting) {
  const std::string path(name);
  return AppendToTextFile(
      [&](std::string* reason) { return OpenPortFileForAppend(path, waiting, reason); }, bytes,
      error);
}

}  // namespace dutybell

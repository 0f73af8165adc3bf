#include "devices/locked_append.h"

#include <algorithm>
#include <chrono>

namespace dutybell {
namespace {

constexpr auto kLockWait = std::chrono::seconds(30);
constexpr int kLockRetryMs = 50;
constexpr int kLockQuickRetryMs = 1;
constexpr auto kLockQuickSpan = std::chrono::milliseconds(50);
constexpr int kTries = 3;
constexpr char kEndOfFileMark = 26;

enum class Written : uint8_t { kDone, kFailed, kReplaced };

/// The bytes written where the plan put them, over a cut mark and what follows it, and made
/// durable; on failure everything is put back.
Written WriteOnce(AppendFile& file, const AppendRecord& before, std::string data,
                  std::string* error) {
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
    return Written::kFailed;
  }
  if (!file.StillNamed()) {
    // Written into a file that an editor's save has meanwhile replaced: that file is put back
    // as it was, and the append is made on the file now named.
    PutBack(file, before, written);
    return Written::kReplaced;
  }
  return Written::kDone;
}

}  // namespace

LockResult WaitForAppendLock(AppendFile& file, const std::function<void()>& waiting,
                             const std::function<bool(int ms)>& pause, std::string* error) {
  // A signal may cut a pause short at any moment: the wait is told by the clock, not by the
  // pauses counted.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + kLockWait;
  for (bool told = false;; told = true) {
    switch (file.TryLock()) {
      case AppendFile::LockAttempt::kLocked:
        return LockResult::kLocked;
      case AppendFile::LockAttempt::kFailed:
        *error = file.ErrorText();
        return LockResult::kFailed;
      case AppendFile::LockAttempt::kBusy:
        break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      *error = "another program kept it locked";
      return LockResult::kTimedOut;
    }
    if (!told && waiting) waiting();
    // Most holders let go within milliseconds (another run's own append): tried again at once
    // at first, and only then at the slower pace a long holder deserves.
    const bool early = Clock::now() < started + kLockQuickSpan;
    const int64_t retry = early ? kLockQuickRetryMs : kLockRetryMs;
    if (!pause(static_cast<int>(std::min<int64_t>(left, retry)))) {
      return LockResult::kInterrupted;
    }
  }
}

void PutBack(AppendFile& file, const AppendRecord& before, std::size_t written) {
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

AppendResult AppendToNamedFile(std::unique_ptr<AppendFile> first, const AppendSteps& steps,
                               std::string* error) {
  std::unique_ptr<AppendFile> file = std::move(first);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (!file) {
      file = steps.open(error);
      if (!file) return AppendResult::kFailed;
    }
    switch (steps.lock(*file, error)) {
      case LockResult::kLocked:
        break;
      case LockResult::kInterrupted:
        return AppendResult::kInterrupted;
      case LockResult::kFailed:
      case LockResult::kTimedOut:
        return AppendResult::kFailed;
    }
    Written written = Written::kReplaced;  // replaced before it was locked: nothing to put back
    if (file->StillNamed()) {
      AppendRecord where;
      std::string bytes;
      if (!steps.plan(*file, &where, &bytes, error)) return AppendResult::kFailed;
      written = WriteOnce(*file, where, std::move(bytes), error);
    }
    switch (written) {
      case Written::kDone:
        return AppendResult::kAppended;
      case Written::kFailed:
        return AppendResult::kFailed;
      case Written::kReplaced:
        file.reset();
        break;
    }
  }
  *error = "another program replaced the file each time it was written";
  return AppendResult::kFailed;
}

namespace {

/// The records at the end of the file, on a line of their own, after `header` in a new file.
bool PlanRecords(AppendFile& file, std::string_view header, std::string_view records,
                 AppendRecord* where, std::string* bytes, std::string* error) {
  int64_t size;
  if (!file.Size(&size)) {
    *error = file.ErrorText();
    return false;
  }
  bytes->clear();
  if (size == 0) {
    bytes->assign(header);
  } else {
    char last = '\n';
    if (!file.ReadAt(size - 1, &last, 1)) {
      *error = file.ErrorText();
      return false;
    }
    if (last != '\n') bytes->push_back('\n');  // the edited last line stays a line of its own
  }
  bytes->append(records);
  where->size = where->tailStart = where->at = size;
  where->tail.clear();
  return true;
}

}  // namespace

bool AppendRecordsTo(const AppendOpener& open, std::string_view header, std::string_view records,
                     std::string* error) {
  AppendSteps steps;
  steps.open = open;
  steps.lock = [](AppendFile&, std::string*) { return LockResult::kLocked; };  // the opener's
  steps.plan = [&](AppendFile& file, AppendRecord* where, std::string* bytes, std::string* why) {
    return PlanRecords(file, header, records, where, bytes, why);
  };
  return AppendToNamedFile(nullptr, steps, error) == AppendResult::kAppended;
}

}  // namespace dutybell

#include "platform/text_append.h"

#include <algorithm>
#include <chrono>

namespace dutybell {
namespace {

constexpr auto kLockWait = std::chrono::seconds(30);
constexpr int kLockRetryMs = 50;
constexpr int kLockQuickRetryMs = 1;
constexpr auto kLockQuickSpan = std::chrono::milliseconds(50);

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

}  // namespace dutybell

#ifndef DUTYBELL_PLATFORM_POSIX_WALL_WAKE_H_
#define DUTYBELL_PLATFORM_POSIX_WALL_WAKE_H_

#include <time.h>

#include <cstdint>

namespace dutybell {

/// The instant of the wall clock the idle wait sleeps until: the next whole second, when the
/// seconds value changes, or the half of the current one while the alarm's blink needs it.
class WallWake {
 public:
  /// Starts the wait at `now`; `alsoAtHalf` asks for the half of this second too, while it is
  /// still to come.
  void Begin(const timespec& now, bool alsoAtHalf);
  /// After a wake at `now`: true when the instant has come. Otherwise the instant is chosen
  /// again from `now`, as the wake came a hair early or the clock was set meanwhile, so a clock
  /// set back never holds the wait beyond its next second.
  bool Reached(const timespec& now);
  const timespec& At() const { return at_; }
  /// Whether the instant is the half of a second.
  bool AtHalf() const { return half_; }

 private:
  bool wantsHalf_ = false;
  bool half_ = false;
  timespec at_ = {};
};

/// The monotonic clock in milliseconds: for spans (a lone ESC, a quiet device), never for the
/// time of day.
int64_t MonotonicMs();

/// How long from `now` until `at`, never less than nothing.
timespec Until(const timespec& now, const timespec& at);

/// A timer that wakes a poll at an absolute instant of the wall clock, and at once when the
/// system's clock is set: a timerfd where the system has one. Fd() is -1 where it has none
/// (macOS, the BSDs); the wait then times itself with a relative timeout.
class WallTimer {
 public:
  WallTimer();
  ~WallTimer();
  WallTimer(const WallTimer&) = delete;
  WallTimer& operator=(const WallTimer&) = delete;

  /// Sets it to go off at `at`; false when there is no such timer.
  bool Arm(const timespec& at);
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_POSIX_WALL_WAKE_H_

#include "platform/posix/wall_wake.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/timerfd.h>
#endif

namespace dutybell {
namespace {

constexpr long kHalfSecondNs = 500000000L;

bool NotBefore(const timespec& a, const timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

}  // namespace

void WallWake::Begin(const timespec& now, bool alsoAtHalf) {
  wantsHalf_ = alsoAtHalf;
  half_ = alsoAtHalf && now.tv_nsec < kHalfSecondNs;
  at_ = half_ ? timespec{now.tv_sec, kHalfSecondNs} : timespec{now.tv_sec + 1, 0};
}

bool WallWake::Reached(const timespec& now) {
  if (NotBefore(now, at_)) return true;
  Begin(now, wantsHalf_);
  return false;
}

int64_t MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

timespec Until(const timespec& now, const timespec& at) {
  if (NotBefore(now, at)) return {0, 0};
  timespec rest = {at.tv_sec - now.tv_sec, at.tv_nsec - now.tv_nsec};
  if (rest.tv_nsec < 0) {
    --rest.tv_sec;
    rest.tv_nsec += 1000000000L;
  }
  return rest;
}

#ifdef __linux__

WallTimer::WallTimer() = default;

WallTimer::~WallTimer() {
  if (fd_ >= 0) close(fd_);
}

bool WallTimer::Arm(const timespec& at) {
  // Made at the first wait, after the program has put /dev/null where a standard descriptor
  // was closed, so that the timer never takes the place of one.
  if (fd_ < 0 && !failed_) {
    fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    failed_ = fd_ < 0;
  }
  if (fd_ < 0) return false;
  // Setting it again takes back an expiry not yet read, so it needs no read after each wake.
  itimerspec when = {};
  when.it_value = at;
  return timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) == 0;
}

#else

WallTimer::WallTimer() = default;
WallTimer::~WallTimer() = default;
bool WallTimer::Arm(const timespec&) { return false; }

#endif

}  // namespace dutybell

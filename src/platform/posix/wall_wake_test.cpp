#include "platform/posix/wall_wake.h"

#include <gtest/gtest.h>
#include <poll.h>

namespace dutybell {
namespace {

timespec At(time_t second, long ms) { return {second, ms * 1000000L}; }

bool Same(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST(WallWakeTest, TheNextSecondOrTheHalfStillToCome) {
  struct Case {
    timespec now;
    bool alsoAtHalf;
    timespec at;
    bool half;
  } cases[] = {
      {At(100, 200), false, At(101, 0), false},
      {At(100, 200), true, At(100, 500), true},
      {At(100, 0), true, At(100, 500), true},
      {At(100, 500), true, At(101, 0), false},  // a second begun after its half keeps its frame
      {At(100, 999), true, At(101, 0), false},
  };
  for (const Case& c : cases) {
    WallWake wake;
    wake.Begin(c.now, c.alsoAtHalf);
    EXPECT_TRUE(Same(wake.At(), c.at)) << c.now.tv_nsec << " " << c.alsoAtHalf;
    EXPECT_EQ(wake.AtHalf(), c.half) << c.now.tv_nsec << " " << c.alsoAtHalf;
  }
}

// The system's clock changes while the wait sleeps: set on, the instant has come; set back, the
// instant is the next second of the new time, never the old one an hour away.
TEST(WallWakeTest, AWakeEarlyOrAClockSetMeanwhile) {
  WallWake wake;
  wake.Begin(At(100, 200), false);
  EXPECT_FALSE(wake.Reached({100, 999999999}));  // a hair early: the same instant, waited for
  EXPECT_TRUE(Same(wake.At(), At(101, 0)));
  EXPECT_TRUE(Same(Until({100, 999999999}, wake.At()), {0, 1}));
  EXPECT_TRUE(wake.Reached(At(101, 0)));

  wake.Begin(At(100, 200), false);
  EXPECT_FALSE(wake.Reached(At(96, 300)));  // set back by four seconds
  EXPECT_TRUE(Same(wake.At(), At(97, 0)));
  EXPECT_TRUE(Same(Until(At(96, 300), wake.At()), At(0, 700)));

  wake.Begin(At(100, 200), true);
  EXPECT_FALSE(wake.Reached(At(90, 100)));  // set back into another first half
  EXPECT_TRUE(wake.AtHalf());
  EXPECT_TRUE(Same(wake.At(), At(90, 500)));

  wake.Begin(At(100, 200), false);
  EXPECT_TRUE(wake.Reached(At(3700, 100)));  // set on by an hour: at once
  EXPECT_TRUE(Same(Until(At(3700, 100), At(101, 0)), At(0, 0)));
}

TEST(WallWakeTest, TheTimerGoesOffAtItsInstantOfTheWallClock) {
  WallTimer timer;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  if (!timer.Arm(now)) GTEST_SKIP() << "no wall-clock timer on this system";
  pollfd fd = {timer.Fd(), POLLIN, 0};
  EXPECT_EQ(poll(&fd, 1, 2000), 1);  // an instant gone by: at once
  // Set again, for a minute from now: what went off before is taken back.
  ASSERT_TRUE(timer.Arm({now.tv_sec + 60, now.tv_nsec}));
  EXPECT_EQ(poll(&fd, 1, 0), 0);
  clock_gettime(CLOCK_REALTIME, &now);
  ASSERT_TRUE(timer.Arm(
      {now.tv_sec, now.tv_nsec + 1000000L > 999999999L ? 999999999L : now.tv_nsec + 1000000L}));
  EXPECT_EQ(poll(&fd, 1, 2000), 1);
}

}  // namespace
}  // namespace dutybell

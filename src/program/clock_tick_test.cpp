#include "program/clock_tick.h"

#include "console/console.h"
#include "tasks/task_table.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

class ClockTickTest : public TimerScreenFixture {
 protected:
  void SetUp() override {
    TimerScreenFixture::SetUp();
    task().MinMinutes = task().MaxMinutes = 1;
    task().SecondsLeft = 2;
  }
  int Alarms() const { return static_cast<int>(platform.Tones().size()) / 3; }
  void TickAt(int64_t second) {
    platform.now = second;
    ClockTick();
  }
};

TEST_F(ClockTickTest, CountsDownThenAlarmsOncePerTick) {
  TickAt(0);  // the first call of the run is always a tick
  EXPECT_EQ(ElapsedSeconds, 1);
  EXPECT_EQ(task().SecondsLeft, 1);
  TickAt(1);  // from 1 to 0: an ordinary, silent tick
  EXPECT_EQ(task().SecondsLeft, 0);
  EXPECT_EQ(task().SecondsWorked, 2);
  EXPECT_EQ(Alarms(), 0);
  TickAt(2);
  TickAt(3);
  EXPECT_EQ(Alarms(), 2);
  EXPECT_EQ(platform.Tones(), (std::vector<unsigned>{1760, 880, 440, 1760, 880, 440}));
  EXPECT_EQ(task().SecondsLeft, 0);
  EXPECT_EQ(task().SecondsWorked, 2);
  EXPECT_EQ(ElapsedSeconds, 4);
}

TEST_F(ClockTickTest, APausedTaskCountsNothingAndStaysSilent) {
  task().Paused = true;
  TickAt(0);
  EXPECT_EQ(task().SecondsLeft, 2);
  EXPECT_EQ(task().SecondsWorked, 0);
  task().SecondsLeft = 0;
  TickAt(1);
  EXPECT_EQ(Alarms(), 0);
  EXPECT_EQ(ElapsedSeconds, 2);
}

TEST_F(ClockTickTest, OnlyAChangeOfTheSecondsValueTicksAndOneTickIsOneSecond) {
  TickAt(0);
  std::string drawn = platform.output;
  ClockTick();
  ClockTick();
  EXPECT_EQ(ElapsedSeconds, 1);
  EXPECT_EQ(platform.output, drawn);  // nothing drawn between changes
  TickAt(45);                         // the loop was held up: still one second
  EXPECT_EQ(ElapsedSeconds, 2);
  TickAt(60 + 45);  // the same seconds value a minute later: no tick
  EXPECT_EQ(ElapsedSeconds, 2);
}

TEST_F(ClockTickTest, AChangeBetweenTheTwoReadingsIsAbsorbed) {
  // The clock moves on right after the first reading of the tick.
  platform.onClockRead = [this](int read) {
    if (read == 1) ++platform.now;
  };
  TickAt(0);
  EXPECT_EQ(ElapsedSeconds, 1);
  EXPECT_EQ(LastSecond, 1);
  platform.onClockRead = nullptr;
  ClockTick();  // still second 1: no tick
  EXPECT_EQ(ElapsedSeconds, 1);
  TickAt(2);
  EXPECT_EQ(ElapsedSeconds, 2);
}

TEST_F(ClockTickTest, TheTitleFollowsTheCurrentTask) {
  task().Name = "Mail";
  TickAt(0);
  EXPECT_EQ(platform.titles.back(), "Mail - 00:00:01 left - Dutybell");
  TickAt(1);
  TickAt(2);
  EXPECT_EQ(platform.titles.back(), "Mail - time is up - Dutybell");
}

}  // namespace
}  // namespace dutybell

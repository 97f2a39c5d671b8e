/*
 * Drives a timer manager with chosen tick lengths, so firing times, catch-up and cancellation can
 * be checked without waiting. A tick first advances the manager's time, then runs due timers in
 * expiry order, a looping one possibly several times. Callbacks may set or clear timers during the
 * tick, and handles decide which timer such a call reaches.
 */
#include "engine/app/TimerManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace eng {
namespace {

// Ticks `m` in steps of `step` seconds until `total` seconds have passed.
void run(TimerManager& m, double step, double total) {
  // Adding 0.5 rounds to the nearest count. A quotient just under 35 for 3.5 / 0.1 would otherwise
  // be cut to 34 and lose the last tick.
  const int steps = int(total / step + 0.5);
  for (int i = 0; i < steps; ++i) m.tick(step);
}

struct FireCase {
  const char* name;
  float rate;
  bool loop;
  float firstDelay;
  double step;
  double total;
  std::vector<double> expectedTimes;  // manager time at each call
};

TEST(TimerManagerTest, FiresAtTheTimesOfRateLoopAndFirstDelay) {
  // Expected times are the ends of ticks, not the due times. With first delay 0, rate 1 and steps
  // of 0.5, the first call is due at 0 but runs at 0.5. The next is due at 1.0, not 1.5, because
  // periods count from the due time.
  const FireCase cases[] = {
      {"looping, negative first delay waits one rate", 1.f, true, -1.f, 0.1, 3.5, {1, 2, 3}},
      {"looping with first delay", 1.f, true, 0.5f, 0.1, 3.5, {0.5, 1.5, 2.5, 3.5}},
      {"looping with first delay zero fires on the first tick",
       1.f,
       true,
       0.f,
       0.5,
       2.0,
       {0.5, 1.0, 2.0}},
      {"one-shot after its rate", 0.1f, false, -1.f, 0.05, 1.0, {0.1}},
      {"one-shot at 60 fps fires on the frame that reaches the delay",
       0.1f,
       false,
       -1.f,
       1.0 / 60,
       1.0,
       {6.0 / 60}},
      {"one big tick catches a looping timer up once per period",
       1.f,
       true,
       -1.f,
       3.5,
       3.5,
       {3.5, 3.5, 3.5}},
      {"periodic check interval: nothing before the first period",
       21600.f,
       true,
       -1.f,
       60,
       43200,
       {21600, 43200}},
      {"rate zero sets nothing", 0.f, true, 0.f, 0.1, 1.0, {}},
  };
  for (const FireCase& c : cases) {
    SCOPED_TRACE(c.name);
    TimerManager m;
    std::vector<double> times;
    TimerHandle h = m.setTimer([&] { times.push_back(m.time()); }, c.rate, c.loop, c.firstDelay);
    EXPECT_EQ(h.isValid(), c.rate > 0);
    run(m, c.step, c.total);
    ASSERT_EQ(times.size(), c.expectedTimes.size());
    // As a float, 0.1 is slightly more than 6/60, so an exact comparison would delay the 60 fps
    // case to 7/60, well outside this margin.
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.expectedTimes[i], 1e-4);
    // A one-shot timer is no longer active once it has fired; a looping one stays.
    if (h.isValid()) {
      EXPECT_EQ(m.isTimerActive(h), c.loop || times.empty());
    }
  }
}

TEST(TimerManagerTest, LoopingTimerClearingItselfInItsCallbackStops) {
  TimerManager m;
  int calls = 0;
  // Declared before the timer is set because the callback captures it by reference and clears
  // through it.
  TimerHandle h;
  h = m.setTimer(
      [&] {
        if (++calls == 2) m.clearTimer(h);
      },
      0.1f, true);
  // Even one tick that spans many periods stops at the clearing call.
  m.tick(1.0);
  m.tick(1.0);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(h.isValid());
  EXPECT_EQ(m.activeCount(), 0u);
}

TEST(TimerManagerTest, TimerClearedByAnEarlierCallbackOfTheSameTickDoesNotRun) {
  TimerManager m;
  std::vector<char> order;
  TimerHandle b;
  m.setTimer(
      [&] {
        order.push_back('a');
        m.clearTimer(b);
      },
      0.5f, false);
  b = m.setTimer([&] { order.push_back('b'); }, 0.6f, false);
  // Both timers are due in this tick, at 0.5 and 0.6, so whether the second still exists has to be
  // decided after the first callback has run.
  m.tick(1.0);
  EXPECT_EQ(order, std::vector<char>{'a'});
}

TEST(TimerManagerTest, TimerSetDuringATickRunsFromTheNextTickOn) {
  TimerManager m;
  std::vector<double> inner;
  // The inner timer has no first delay, yet it must wait for another tick. Otherwise callbacks
  // that set such timers could keep one tick going without end.
  m.setTimer([&] { m.setTimer([&] { inner.push_back(m.time()); }, 0.1f, false, 0.f); }, 0.5f,
             false);
  m.tick(1.0);
  EXPECT_TRUE(inner.empty());
  m.tick(0.25);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_NEAR(inner[0], 1.25, 1e-6);
}

TEST(TimerManagerTest, DueTimersRunInExpiryOrderAcrossOneTick) {
  TimerManager m;
  std::vector<int> order;
  m.setTimer([&] { order.push_back(3); }, 0.3f, false);
  m.setTimer([&] { order.push_back(1); }, 0.1f, false);
  m.setTimer([&] { order.push_back(2); }, 0.2f, true);  // also due at 0.4
  // The due times are 0.1, 0.2, 0.3 and 0.4, so the looping timer must be queued again by its next
  // expiry instead of running twice in a row.
  m.tick(0.45);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 2}));
}

TEST(TimerManagerTest, WeaklyOwnedTimerIsDroppedOnceItsOwnerIsGone) {
  TimerManager m;
  auto owner = std::make_shared<int>(0);
  int calls = 0;
  TimerHandle h = m.setTimer(
      owner, [&] { ++calls; }, 1.f, true);
  m.tick(1.0);
  EXPECT_EQ(calls, 1);
  owner.reset();
  m.tick(1.0);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(m.isTimerActive(h));
}

TEST(TimerManagerTest, SettingThroughAHandleReplacesItsTimerAndStaleHandlesNameNothing) {
  TimerManager m;
  int first = 0, second = 0;
  TimerHandle h;
  m.setTimer(
      h, [&] { ++first; }, 1.f, true);
  TimerHandle stale = h;
  m.setTimer(
      h, [&] { ++second; }, 1.f, true);
  // Replacing a timer gives the handle a new identity, so old copies cannot reach the successor.
  EXPECT_NE(stale, h);
  EXPECT_FALSE(m.isTimerActive(stale));
  m.clearTimer(stale);  // must not clear the new timer
  m.tick(2.0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
  // Calls at 1.0 and 2.0 leave one full period until 3.0.
  EXPECT_NEAR(m.timerRemaining(h), 1.0, 1e-6);
}

}  // namespace
}  // namespace eng

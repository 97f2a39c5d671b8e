/*
 * Runs real threads through a thread wrapper and an event, checking names, cooperative stopping
 * and wake-ups. A body receives a stop token and ends when it notices the request, which the
 * destructor makes before joining. Some checks depend on elapsed time and leave wide margins for a
 * busy machine.
 */
#include "engine/app/Thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace eng {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

TEST(ThreadTest, OsNameIsCutTo15BytesWhileTheFullNameStaysForLogs) {
  struct Case {
    std::string name, os;
  };
  const Case cases[] = {
      {"F7ZThread", "F7ZThread"},
      {"ProcessMonitorRunnable", "ProcessMonitorR"},
      {"exactly15chars!", "exactly15chars!"},
      // Never ends in the middle of a character: "é" would straddle bytes 15 and 16.
      {"abcdefghijklmn\xc3\xa9xyz", "abcdefghijklmn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Linux allows 16 bytes including the terminating zero, which leaves 15. In the last case 14
    // letters and a two-byte character make 16, so the whole character goes and 14 bytes remain.
    EXPECT_EQ(Thread::osName(c.name), c.os);
    // Plain strings are enough because the body writes them and the join at the end of the inner
    // block comes before the reads.
    std::string osSeen, fullSeen;
    {
      Thread t(c.name, [&](std::stop_token) {
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        osSeen = buf;
        fullSeen = Thread::currentName();
      });
      EXPECT_EQ(t.name(), c.name);
    }
    EXPECT_EQ(osSeen, c.os);
    EXPECT_EQ(fullSeen, c.name);
  }
}

TEST(ThreadTest, DestructorStopsAndJoinsAWaitingBodyPromptly) {
  std::atomic<bool> finished{false};
  bool sleptWholeTime = true;
  const auto start = Clock::now();
  {
    Thread t("Sleeper", [&](std::stop_token stop) {
      sleptWholeTime = sleepFor(stop, 30.0);
      finished = true;
    });
    // Gives the body time to enter its sleep, so the destructor has to interrupt a wait in
    // progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The destructor returned only after the body ended, and the body did not sleep 30 s.
  EXPECT_TRUE(finished.load());
  // The flag started as true, so false shows that sleepFor() returned early and reported it.
  EXPECT_FALSE(sleptWholeTime);
  EXPECT_LT(secondsSince(start), 5.0);
}

TEST(ThreadTest, RequestStopIsSeenByAPollingBody) {
  std::atomic<int> loops{0};
  Thread t("Poller", [&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      ++loops;
      sleepFor(stop, 0.005);
    }
  });
  while (loops.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  t.requestStop();
  t.join();
  EXPECT_TRUE(t.stopRequested());
  EXPECT_FALSE(t.joinable());
}

TEST(EventTest, AutoResetReleasesOneWaiterPerTriggerAndManualResetReleasesAll) {
  for (Event::Reset mode : {Event::Reset::Auto, Event::Reset::Manual}) {
    SCOPED_TRACE(mode == Event::Reset::Auto ? "auto" : "manual");
    Event ev(mode);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
      waiters.emplace_back([&] {
        if (ev.wait(5.0)) ++released;
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ev.trigger();
    // A waiter that must stay blocked gives nothing to poll for, so a fixed pause lets a wrong
    // extra release show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (mode == Event::Reset::Auto) {
      EXPECT_EQ(released.load(), 1);
      EXPECT_FALSE(ev.isSet());
      // Triggers of a set event do not add up, so release the others one at a time.
      for (int want = 2; want <= 3; ++want) {
        // Each release is awaited before the next trigger. If two triggers merged, one waiter
        // would time out uncounted and the polling loop would never end.
        ev.trigger();
        while (released.load() < want) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    } else {
      EXPECT_EQ(released.load(), 3);
      EXPECT_TRUE(ev.isSet());
      ev.reset();
      EXPECT_FALSE(ev.isSet());
    }
    for (auto& w : waiters) w.join();
    EXPECT_EQ(released.load(), 3);
  }
}

TEST(EventTest, TimedWaitReturnsFalseAfterTheTimeOut) {
  Event ev;
  const auto start = Clock::now();
  EXPECT_FALSE(ev.wait(0.05));
  const double took = secondsSince(start);
  // The lower bound sits slightly under 0.05 to tolerate timer rounding.
  EXPECT_GE(took, 0.045);
  EXPECT_LT(took, 2.0);
  ev.trigger();
  EXPECT_TRUE(ev.wait(0.0));   // already set: no waiting
  EXPECT_FALSE(ev.wait(0.0));  // and an auto-reset event cleared itself
}

}  // namespace
}  // namespace eng

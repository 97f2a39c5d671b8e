/*
 * Exercises a process-wide queue through which other threads hand tasks to the main thread, which
 * runs them when it calls runMainThreadTasks(). The fixture reopens and drains the queue before
 * each test, and drains it again afterwards. Tasks capture test locals by reference, so a test
 * must run or drop them before it returns, or the final drain would touch dead variables.
 */
#include "engine/app/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace eng {
namespace {

class MainThreadTest : public ::testing::Test {
 protected:
  // Another test may have shut the queue down (an App's destructor does).
  void SetUp() override {
    openMainThreadTasks();
    runMainThreadTasks();
  }
  void TearDown() override { runMainThreadTasks(); }
};

TEST_F(MainThreadTest, TasksPostedFromThreadsRunOnTheMainThreadInEachThreadsOrder) {
  constexpr int kThreads = 4, kPerThread = 100;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> offMain{0};
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        if (isMainThread()) ++offMain;  // a worker is never the main thread
        for (int i = 0; i < kPerThread; ++i) {
          postToMainThread([&, t, i] {
            // The result lists need no lock: workers only post, and the tasks fill them on the
            // main thread after the joins.
            if (!isMainThread()) ++offMain;
            seen[t].push_back(i);
          });
        }
      });
    }
    for (auto& th : threads) th.join();
  }
  EXPECT_TRUE(isMainThread());
  EXPECT_EQ(runMainThreadTasks(), size_t(kThreads * kPerThread));
  EXPECT_EQ(offMain.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), size_t(kPerThread));
    // Tasks of different threads may interleave, so order is checked within one thread's list
    // only.
    for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

TEST_F(MainThreadTest, TaskPostedByARunningTaskWaitsForTheNextRun) {
  std::vector<int> order;
  postToMainThread([&] {
    order.push_back(1);
    postToMainThread([&] { order.push_back(3); });
  });
  postToMainThread([&] { order.push_back(2); });
  // The nested task is not part of this batch, so a task that keeps reposting itself cannot hold
  // one call forever.
  EXPECT_EQ(runMainThreadTasks(), 2u);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(runMainThreadTasks(), 1u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainThreadTest, TaskOfAnOwnerThatIsGoneIsDropped) {
  auto alive = std::make_shared<int>(1);
  auto gone = std::make_shared<int>(2);
  std::vector<int> ran;
  std::thread([&] {
    postToMainThread(alive, [&] { ran.push_back(*alive); });
    postToMainThread(gone, [&] { ran.push_back(2); });
  }).join();
  // The queue must not own the object, or it would survive this reset and the second task would
  // run.
  gone.reset();
  EXPECT_EQ(runMainThreadTasks(), 1u);
  EXPECT_EQ(ran, std::vector<int>{1});
}

TEST_F(MainThreadTest, AfterShutdownPendingAndLaterTasksAreDropped) {
  int ran = 0;
  postToMainThread([&] { ++ran; });
  shutdownMainThreadTasks();
  LogCapture cap;
  postToMainThread([&] { ++ran; });
  postToMainThread([&] { ++ran; });
  // Two posts are refused but logged once.
  EXPECT_EQ(cap.count("main-thread task was dropped"), 1u);
  EXPECT_EQ(pendingMainThreadTasks(), 0u);
  EXPECT_EQ(runMainThreadTasks(), 0u);
  openMainThreadTasks();
  postToMainThread([&] { ++ran; });
  EXPECT_EQ(runMainThreadTasks(), 1u);
  EXPECT_EQ(ran, 1);
}

TEST_F(MainThreadTest, RunningTasksOffTheMainThreadRunsNothing) {
  int ran = 0;
  postToMainThread([&] { ++ran; });
  // A start value other than 0 proves that the thread stored its result.
  size_t offThread = 99;
  std::thread([&] { offThread = runMainThreadTasks(); }).join();
  EXPECT_EQ(offThread, 0u);
  EXPECT_EQ(runMainThreadTasks(), 1u);
}

}  // namespace
}  // namespace eng

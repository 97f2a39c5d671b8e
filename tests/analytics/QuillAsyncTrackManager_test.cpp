// The process-wide track pool with real worker threads, uploading into the recording fake.
#include "analytics/QuillAsyncTrackManager.h"
#include "analytics/testing/RecordingQuill.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using quill::RecordingQuill;

// The pool is static state shared by the whole process, so each test has to leave it shut down
// with no thread failure armed, or the next test would inherit it.
class QuillPoolTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FQuillAsyncTrackManager::FailThreadCreationAtForTesting(-1);
    // Shutdown on a pool that is not configured logs a warning of its own, hence the check first.
    if (FQuillAsyncTrackManager::IsConfigured()) FQuillAsyncTrackManager::Shutdown();
  }
  // Flushes and waits until the fake saw `n` uploads.
  void waitForTracks(size_t n) {
    FQuillAsyncTrackManager::FlushAllQueues();
    // Polls for up to 500 x 5 ms = 2.5 s, because uploads arrive from worker threads.
    for (int i = 0; i < 500 && fake->tracks().size() < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The exact count also catches surplus uploads. A failed ASSERT leaves only this helper, not
    // the test that called it.
    ASSERT_EQ(fake->tracks().size(), n);
  }
  // This is the test's own reference; a use count of 1 therefore means that the pool holds none.
  std::shared_ptr<RecordingQuill> fake = std::make_shared<RecordingQuill>();
  eng::LogCapture log;
};

TEST_F(QuillPoolTest, RefusesInvalidConfigurationsAndASecondStart) {
  // Zero and negative values are refused alike, for either parameter, and the warning quotes both
  // numbers as they were given.
  struct Row {
    QuillAsyncTrackConfig config;
    std::string warning;
  } rows[] = {
      {{0, 1000},
       "Quill-SDK-FQuillAsyncTrackManager: 配置参数无效 - ThreadPoolSize:0, QueueCapacity:1000"},
      {{1, 0},
       "Quill-SDK-FQuillAsyncTrackManager: 配置参数无效 - ThreadPoolSize:1, QueueCapacity:0"},
      {{-2, 5},
       "Quill-SDK-FQuillAsyncTrackManager: 配置参数无效 - ThreadPoolSize:-2, QueueCapacity:5"},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(FQuillAsyncTrackManager::Initialize(row.config, fake));
    EXPECT_FALSE(FQuillAsyncTrackManager::IsConfigured());
    EXPECT_TRUE(log.contains(row.warning)) << row.warning;
  }
  // The configuration is valid here, so only the null implementation can cause the refusal.
  EXPECT_FALSE(FQuillAsyncTrackManager::Initialize({1, 10}, nullptr));
  EXPECT_TRUE(log.contains("Quill-SDK-FQuillAsyncTrackManager: QuillImpl无效"));

  ASSERT_TRUE(FQuillAsyncTrackManager::Initialize({1, 10}, fake));
  EXPECT_FALSE(FQuillAsyncTrackManager::Initialize({1, 10}, fake));
  EXPECT_TRUE(log.contains("Quill-SDK-FQuillAsyncTrackManager: 系统已初始化，请勿重复调用"));
  // The one-start rule lasts only as long as the pool does: after Shutdown the same configuration
  // is accepted again.
  FQuillAsyncTrackManager::Shutdown();
  EXPECT_TRUE(FQuillAsyncTrackManager::Initialize({1, 10}, fake));
}

// With 3 workers the four tracks go to workers 1, 2, 0 and 1. The worker index in each log line
// shows which queue took the track.
TEST_F(QuillPoolTest, RoundRobinStartsAtTheSecondWorker) {
  ASSERT_TRUE(FQuillAsyncTrackManager::Initialize({3, 10}, fake));
  for (const char* name : {"ev_a", "ev_b", "ev_c", "ev_d"}) {
    FQuillAsyncTrackManager::EnqueueTrack(name, "{}");
  }
  waitForTracks(4);
  EXPECT_TRUE(log.contains("Quill-SDK-FQuillAsyncTrackWorker[1]: 成功处理Track - ev_a"));
  EXPECT_TRUE(log.contains("Quill-SDK-FQuillAsyncTrackWorker[2]: 成功处理Track - ev_b"));
  EXPECT_TRUE(log.contains("Quill-SDK-FQuillAsyncTrackWorker[0]: 成功处理Track - ev_c"));
  EXPECT_TRUE(log.contains("Quill-SDK-FQuillAsyncTrackWorker[1]: 成功处理Track - ev_d"));
}

TEST_F(QuillPoolTest, FullQueueDropsTheNewItemAndCountsIt) {
  // One worker with room for one item: the first track waits in the queue until a flush, so the
  // second finds it full. The newcomer is dropped and the older item stays.
  ASSERT_TRUE(FQuillAsyncTrackManager::Initialize({1, 1}, fake));
  FQuillAsyncTrackManager::EnqueueTrack("kept", "{}");
  FQuillAsyncTrackManager::EnqueueTrack("dropped", "{}");
  EXPECT_TRUE(
      log.contains("Quill-SDK-FQuillAsyncTrackWorker[0]: 队列已满(1)，丢弃Track数据 - dropped"));
  // One drop gives two lines, one from the worker whose queue is full and one from the manager.
  EXPECT_TRUE(log.contains("Quill-SDK-FQuillAsyncTrackManager: Track数据入队失败 - dropped"));
  waitForTracks(1);
  EXPECT_EQ(fake->tracks()[0].eventName, "kept");
  // Both tracks are accounted for, one processed and one dropped, and the queue is empty again
  // after the flush.
  EXPECT_EQ(FQuillAsyncTrackManager::GetStatistics(),
            "=== Quill异步Track系统统计信息 ===\n"
            "配置信息: ThreadPoolSize:1, QueueCapacity:1\n"
            "工作线程数量: 1\n"
            "\n"
            "线程[0]: 已处理:1, 已丢弃:1, 队列大小:0, 状态:运行中\n"
            "\n"
            "=== 总计 ===\n"
            "总处理数量: 1\n"
            "总丢弃数量: 1\n"
            "总队列大小: 0\n"
            "运行线程数: 1/1\n");
}

TEST_F(QuillPoolTest, ShutdownDropsQueuedItemsWithoutUploadingAndReleasesTheImplementation) {
  ASSERT_TRUE(FQuillAsyncTrackManager::Initialize({2, 10}, fake));
  // No flush follows, so the track is still queued when Shutdown discards it.
  FQuillAsyncTrackManager::EnqueueTrack("never_sent", "{}");
  FQuillAsyncTrackManager::Shutdown();
  EXPECT_FALSE(FQuillAsyncTrackManager::IsConfigured());
  EXPECT_EQ(fake->tracks().size(), 0u);
  EXPECT_EQ(fake.use_count(), 1);
  EXPECT_EQ(FQuillAsyncTrackManager::GetStatistics(), "系统未初始化");
  // Tracking after shutdown is harmless for the caller: the item is ignored and its name is
  // logged.
  FQuillAsyncTrackManager::EnqueueTrack("late", "{}");
  EXPECT_TRUE(
      log.contains("Quill-SDK-FQuillAsyncTrackManager: 系统未初始化，忽略Track数据 - late"));
  FQuillAsyncTrackManager::Shutdown();
  EXPECT_TRUE(
      log.contains("Quill-SDK-FQuillAsyncTrackManager: 系统未初始化，本次Shutdown()调用无效"));
}

TEST_F(QuillPoolTest, FailedThreadCreationTakesDownStartedWorkersAndAllowsANewStart) {
  // Makes the creation of thread 1 fail, at a point where worker 0 already runs and thread 2 has
  // not been reached.
  FQuillAsyncTrackManager::FailThreadCreationAtForTesting(1);
  EXPECT_FALSE(FQuillAsyncTrackManager::Initialize({3, 10}, fake));
  EXPECT_TRUE(log.contains("Quill-SDK-FQuillAsyncTrackManager: 创建线程1失败"));
  // The failed start has to end worker 0 itself; otherwise a thread and its reference to the fake
  // would outlive a pool that reports itself as not configured.
  EXPECT_TRUE(log.contains("Quill-SDK-FQuillAsyncTrackWorker[0]: 线程即将退出"));
  EXPECT_FALSE(FQuillAsyncTrackManager::IsConfigured());
  EXPECT_EQ(fake.use_count(), 1);
  // The injected failure stays armed until it is reset with -1, so it has to go before the retry.
  FQuillAsyncTrackManager::FailThreadCreationAtForTesting(-1);
  ASSERT_TRUE(FQuillAsyncTrackManager::Initialize({3, 10}, fake));
  FQuillAsyncTrackManager::EnqueueTrack("after_retry", "{}");
  waitForTracks(1);
}

}  // namespace

#include "engine/app/App.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/GameInstance.h"
#include "engine/app/MainThread.h"
#include "engine/app/Tickable.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {
namespace {

// Installs a FakeClock as the process clock for the test's life.
class AppTest : public ::testing::Test {
 protected:
  AppTest() { setClock(&fake); }
  ~AppTest() override { setClock(nullptr); }
  FakeClock fake;
};

struct Recorder : Tickable {
  explicit Recorder(std::vector<std::string>& log) : log(log) {}
  void tick(float dt) override {
    log.push_back("tick");
    deltas.push_back(dt);
  }
  std::vector<std::string>& log;
  std::vector<float> deltas;
};

TEST_F(AppTest, FrameRunsTasksThenTickablesThenTimers) {
  App app;
  auto gi = std::make_shared<GameInstance>();
  app.setGameInstance(gi);
  std::vector<std::string> log;
  Recorder r(log);
  gi->timers().setTimer([&] { log.push_back("timer"); }, 1.f, false, 0.f);
  postToMainThread([&] { log.push_back("task"); });
  app.runFrame(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"task", "tick", "timer"}));
}

TEST_F(AppTest, AdvanceRunsOneFramePerIntervalOnTheFakeClock) {
  struct Case {
    float fps;
    double seconds;
    uint64_t frames;
  };
  for (const Case& c : {Case{60, 1.0, 60}, Case{10, 1.0, 10}, Case{10, 0.05, 0}}) {
    SCOPED_TRACE(c.fps);
    App app;
    app.setFixedFrameRate(c.fps);
    const double before = fake.monotonicSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    EXPECT_EQ(app.advance(fake, c.seconds), c.frames);
    EXPECT_NEAR(fake.monotonicSeconds() - before, double(c.frames) / c.fps, 1e-9);
    // Virtual time: no sleeping.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(),
              0.5);
  }
}

TEST_F(AppTest, AdvanceCarriesTheRemainderAndFeedsDeltasToTicksAndTimers) {
  App app;
  app.setFixedFrameRate(10);
  auto gi = std::make_shared<GameInstance>();
  app.setGameInstance(gi);
  std::vector<std::string> log;
  Recorder r(log);
  int periodic = 0;
  gi->timers().setTimer([&] { ++periodic; }, 1.f, true);
  EXPECT_EQ(app.advance(fake, 0.05), 0u);
  EXPECT_EQ(app.advance(fake, 0.05), 1u);
  EXPECT_EQ(app.advance(3.4), 34u);  // the installed clock is the fake one
  EXPECT_EQ(periodic, 3);
  ASSERT_EQ(r.deltas.size(), 35u);
  for (float d : r.deltas) EXPECT_NEAR(d, 0.1f, 1e-6);
}

TEST_F(AppTest, MeasuredFrameDeltaAndNextFrameDelayFollowTheClock) {
  App app;
  app.setFixedFrameRate(10);
  std::vector<std::string> log;
  Recorder r(log);
  EXPECT_EQ(app.nextFrameDelay(), 0.0);  // nothing ran yet: due now
  app.runFrame();
  EXPECT_NEAR(app.nextFrameDelay(), 0.1, 1e-9);
  fake.advance(0.04);
  EXPECT_NEAR(app.nextFrameDelay(), 0.06, 1e-9);
  fake.advance(0.5);
  EXPECT_EQ(app.nextFrameDelay(), 0.0);
  app.runFrame();
  ASSERT_EQ(r.deltas.size(), 2u);
  EXPECT_EQ(r.deltas[0], 0.f);
  EXPECT_NEAR(r.deltas[1], 0.54f, 1e-5);
  // A faster rate applies to the frame that is due next.
  app.setFixedFrameRate(60);
  EXPECT_NEAR(app.nextFrameDelay(), 1.0 / 60, 1e-9);
}

TEST_F(AppTest, GameInstanceExitRequestStopsTheHeadlessDriver) {
  App app;
  auto gi = std::make_shared<GameInstance>();
  app.setGameInstance(gi);
  gi->timers().setTimer([&] { gi->requestExit(); }, 0.5f, false);
  EXPECT_EQ(app.advance(fake, 10.0), 30u);  // 60 fps: frame 30 runs the timer at 0.5 s
  EXPECT_TRUE(app.exitRequested());
}

TEST_F(AppTest, TasksLeftAtShutdownAndPostedAfterItNeverRun) {
  int ran = 0;
  {
    App app;
    postToMainThread([&] { ++ran; });
  }
  postToMainThread([&] { ++ran; });
  App next;
  next.runFrame(0.1);
  EXPECT_EQ(ran, 0);
  postToMainThread([&] { ++ran; });
  next.runFrame(0.1);
  EXPECT_EQ(ran, 1);
}

double cpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Real time, real sleeping: no fake clock here.
TEST(AppPacingTest, TenFramesASecondSleepsBetweenFramesAndCostsLittleCpu) {
  App app;
  app.setFixedFrameRate(10);
  const double cpuStart = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    app.requestExit();
  });
  const uint64_t frames = app.run();
  stopper.join();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpuSeconds() - cpuStart;
  EXPECT_GE(frames, 8u);
  EXPECT_LE(frames, 12u);
  EXPECT_LT(wall, 1.5);  // requestExit woke the sleep instead of waiting out a frame
  EXPECT_LT(cpu, 0.2);   // a busy wait would burn about a whole second
}

TEST(AppPacingTest, HeadlessDriverRefusesTheRealClock) {
  App app;
  LogCapture cap;
  EXPECT_EQ(app.advance(1.0), 0u);
  EXPECT_EQ(app.frameCount(), 0u);
  EXPECT_TRUE(cap.contains("needs a FakeClock"));
}

TEST(AppPacingTest, RequestExitWakesALongSleepAtOnce) {
  App app;
  app.setFixedFrameRate(0.2f);  // one frame every 5 s
  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    app.requestExit();
  });
  EXPECT_EQ(app.run(), 1u);
  stopper.join();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
}

TEST(AppPacingTest, WorkFromAnotherThreadBringsTheNextFrameForwardThenPacingResumes) {
  App app;
  app.setFixedFrameRate(0.5f);  // one paced frame every 2 s
  std::atomic<int> frames{0};
  struct Counter : Tickable {
    explicit Counter(std::atomic<int>& n) : n(n) {}
    void tick(float) override { ++n; }
    std::atomic<int>& n;
  } counter(frames);
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    while (frames.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < 3; ++i) {
      const int before = frames.load();  // read first: the woken frame may run at once
      App::wakeCurrent();                // e.g. a finished download chunk
      const auto waitStart = std::chrono::steady_clock::now();
      while (frames.load() == before &&
             std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // No more work: the next frame keeps the 2 s pacing, so exit comes before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    app.requestExit();
  });
  app.run();
  worker.join();
  // The first frame plus one per wake-up, all well before the first paced deadline.
  EXPECT_EQ(frames.load(), 4);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.9);
}

}  // namespace
}  // namespace eng

#include "engine/app/App.h"

#include <algorithm>
#include <chrono>

#include "engine/app/GameInstance.h"
#include "engine/app/MainThread.h"
#include "engine/app/Tickable.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {
namespace {

std::atomic<App*> gCurrent{nullptr};
// Held while an App registers or leaves, and by wakeCurrent(), so a wake from another thread
// never reaches an App being destroyed.
std::mutex gCurrentMutex;

}  // namespace

App::App() {
  std::lock_guard guard(gCurrentMutex);
  App* expected = nullptr;
  if (!gCurrent.compare_exchange_strong(expected, this)) {
    ZL_LOG(LogEngine, Warning, "A second App was created; the newest one is current");
    gCurrent.store(this);
  }
  openMainThreadTasks();
}

App::~App() {
  if (gameInstance_) {
    gameInstance_->app_ = nullptr;
    gameInstance_.reset();
  }
  shutdownMainThreadTasks();
  std::lock_guard guard(gCurrentMutex);
  App* self = this;
  gCurrent.compare_exchange_strong(self, nullptr);
}

void App::wake() {
  std::function<void()> handler;
  {
    std::lock_guard lock(sleepMutex_);
    wakePending_ = true;
    handler = wakeHandler_;
  }
  sleepCv_.notify_all();
  if (handler) handler();
}

void App::wakeCurrent() {
  std::lock_guard guard(gCurrentMutex);
  if (App* app = gCurrent.load()) app->wake();
}

void App::setWakeHandler(std::function<void()> handler) {
  std::lock_guard lock(sleepMutex_);
  wakeHandler_ = std::move(handler);
}

App* App::current() {
  return gCurrent.load();
}

void App::setGameInstance(std::shared_ptr<GameInstance> gameInstance) {
  if (gameInstance_ && gameInstance_->app_ == this) gameInstance_->app_ = nullptr;
  gameInstance_ = std::move(gameInstance);
  if (gameInstance_) {
    gameInstance_->app_ = this;
    if (gameInstance_->exitRequested()) requestExit();
  }
}

void App::setFixedFrameRate(float framesPerSecond) {
  if (!(framesPerSecond > 0.f)) return;
  frameRate_ = framesPerSecond;
  // A faster rate takes effect for the frame that is due next, not one slow interval later.
  if (haveLastFrame_) nextDue_ = std::min(nextDue_, lastFrameStart_ + frameInterval());
}

void App::setFrameRateCeiling(float framesPerSecond) {
  const float ceiling = framesPerSecond > 0.f ? framesPerSecond : 0.f;
  if (ceiling == ceiling_) return;
  ceiling_ = ceiling;
  if (haveLastFrame_) nextDue_ = std::min(nextDue_, lastFrameStart_ + frameInterval());
}

void App::runFrame() {
  const double now = clock().monotonicSeconds();
  const double delta = haveLastFrame_ ? std::max(0.0, now - lastFrameStart_) : 0.0;
  startFrame(now);
  frame(delta);
}

void App::runFrame(double deltaSeconds) {
  startFrame(clock().monotonicSeconds());
  frame(std::max(0.0, deltaSeconds));
}

void App::startFrame(double now) {
  const double interval = frameInterval();
  // Keep to the nominal schedule while frames start on time or a little late, so wake-up latency
  // does not slow the rate down. A frame started early (an outside loop) or more than one
  // interval late (a stall) restarts the schedule from now instead of running a burst.
  if (!haveLastFrame_ || now < nextDue_ || now >= nextDue_ + interval) {
    nextDue_ = now + interval;
  } else {
    nextDue_ += interval;
  }
  lastFrameStart_ = now;
  haveLastFrame_ = true;
}

void App::frame(double deltaSeconds) {
  ++frames_;
  setLogFrameCounter(frames_);
  wakePending_ = false;
  runMainThreadTasks();
  tickAllTickables(float(deltaSeconds));
  // A task or tick may detach the game instance; keep it alive for this frame's timers.
  if (std::shared_ptr<GameInstance> gi = gameInstance_) gi->timers().tick(deltaSeconds);
}

double App::nextFrameDelay() const {
  if (!haveLastFrame_ || wakePending_.load()) return 0;
  return std::max(0.0, nextDue_ - clock().monotonicSeconds());
}

uint64_t App::run() {
  uint64_t ran = 0;
  while (!exitRequested_.load()) {
    const double delay = nextFrameDelay();
    if (delay > 0) {
      // A real sleep to the deadline on the monotonic clock; requestExit() wakes it early.
      std::unique_lock lock(sleepMutex_);
      sleepCv_.wait_until(lock,
                          std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(delay)),
                          [this] { return exitRequested_.load() || wakePending_.load(); });
      continue;  // re-check: woken early, or the deadline passed
    }
    runFrame();
    ++ran;
  }
  return ran;
}

void App::requestExit() {
  {
    std::lock_guard lock(sleepMutex_);
    exitRequested_ = true;
  }
  sleepCv_.notify_all();
}

uint64_t App::advance(FakeClock& fake, double seconds) {
  advanceCarry_ += std::max(0.0, seconds);
  uint64_t ran = 0;
  // The small tolerance lets ten steps of 0.1 s make one second despite binary fractions. The
  // interval is read again for every frame: a frame may change the rate.
  for (double interval = frameInterval();
       advanceCarry_ + 1e-9 >= interval && !exitRequested_.load(); interval = frameInterval()) {
    fake.advance(interval);
    advanceCarry_ -= interval;
    runFrame(interval);
    ++ran;
  }
  if (advanceCarry_ < 0) advanceCarry_ = 0;
  return ran;
}

uint64_t App::advance(double seconds) {
  auto* fake = dynamic_cast<FakeClock*>(&clock());
  if (!fake) {
    ZL_LOG(LogEngine, Error, "App::advance needs a FakeClock installed as the process clock");
    return 0;
  }
  return advance(*fake, seconds);
}

}  // namespace eng

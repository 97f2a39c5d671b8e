// The program's main loop.
//
// One App lives on the main thread for the program's run (the thread that constructs it becomes
// the main thread). Each frame, in this order:
//   1. the main-thread tasks posted before the frame began (MainThread.h);
//   2. every registered Tickable (Tickable.h), with the frame's delta time;
//   3. the timers of the attached game instance (TimerManager.h).
// The frame's delta is the monotonic time since the previous frame began (eng::clock()).
//
// Pacing: run() runs frames until requestExit() at the fixed frame rate (60 by default). Between
// frames the thread really sleeps until a monotonic deadline (the previous frame's start plus one
// frame interval), so a loop at 10 frames a second costs almost no CPU. A frame that overruns its
// interval starts the next one at once; after a stall of more than one interval the schedule
// restarts from now instead of running a burst of frames.
//
// Outside loops: a window system's event loop can drive the frames itself: call runFrame() when
// nextFrameDelay() has passed. Headless tests call advance() with a FakeClock installed: it runs
// frames one interval apart on the fake clock without sleeping.
//
// Wake-ups: work that arrives from another thread (a finished download chunk) calls wake() or
// App::wakeCurrent(): the next frame then starts at once instead of at its paced deadline, so
// how fast that work is handed on does not depend on the frame rate; the frames after it keep
// the pacing. An outside loop that drives the frames installs a wake handler to be told.
//
// Threads: everything on the main thread except requestExit(), exitRequested(), wake() and
// wakeCurrent(), which any thread may call (they also wake run() from its sleep).
// Shutdown: the destructor detaches the game instance and drops every queued main-thread task;
// later posts are dropped too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace eng {

class FakeClock;
class GameInstance;

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The live App, nullptr when none.
  static App* current();

  // The game instance whose timers the frames tick (not owned by the loop's logic, only kept
  // alive). The game instance's requestExit() reaches this App.
  void setGameInstance(std::shared_ptr<GameInstance> gameInstance);
  GameInstance* gameInstance() const { return gameInstance_.get(); }

  // Frames per second of run() and nextFrameDelay(); values <= 0 are ignored.
  void setFixedFrameRate(float framesPerSecond);
  float fixedFrameRate() const { return frameRate_; }
  // An upper bound on the rate that the window layer sets while nobody can see the window (the
  // desktop minimised or unmapped it); <= 0 lifts it. fixedFrameRate() keeps the value the
  // program asked for, and the frames go back to it as soon as the bound is lifted.
  void setFrameRateCeiling(float framesPerSecond);
  float frameRateCeiling() const { return ceiling_; }
  // The interval the loop paces by: the fixed frame rate, or the ceiling when that is lower.
  double frameInterval() const {
    const float rate = ceiling_ > 0.f && ceiling_ < frameRate_ ? ceiling_ : frameRate_;
    return 1.0 / double(rate);
  }

  // Runs one frame with the monotonic time since the previous frame as its delta (0 for the
  // first frame).
  void runFrame();
  // Runs one frame with the given delta.
  void runFrame(double deltaSeconds);
  // Seconds (>= 0) until the next frame is due at the fixed frame rate.
  double nextFrameDelay() const;

  // Runs paced frames until requestExit(); returns the number of frames run.
  uint64_t run();
  // Leaves run() after the current frame. Any thread.
  void requestExit();
  bool exitRequested() const { return exitRequested_.load(); }
  // Asks for the next frame now. Any thread.
  void wake();
  // wake() on the live App, when there is one. Any thread.
  static void wakeCurrent();
  // Called (on the waking thread) by every wake(), for a loop that drives frames itself. Set it
  // on the main thread before other threads can wake; an empty handler removes it.
  void setWakeHandler(std::function<void()> handler);
  // Clears a previous exit request, so run() can be entered again (tests).
  void clearExitRequest() { exitRequested_ = false; }

  // Headless driver: moves `clock` forward and runs one frame per frame interval that fits in
  // `seconds` (a remainder carries over to the next call). Stops early on requestExit(). Returns
  // the number of frames run. `clock` should be the installed process clock.
  uint64_t advance(FakeClock& clock, double seconds);
  // The same on the installed process clock, which must be a FakeClock (otherwise nothing runs
  // and an error is logged).
  uint64_t advance(double seconds);

  uint64_t frameCount() const { return frames_; }

 private:
  void startFrame(double now);
  void frame(double deltaSeconds);

  std::shared_ptr<GameInstance> gameInstance_;
  float frameRate_ = 60.f;
  float ceiling_ = 0.f;  // 0: none
  uint64_t frames_ = 0;
  bool haveLastFrame_ = false;
  double lastFrameStart_ = 0;  // monotonic seconds (eng::clock())
  double nextDue_ = 0;         // when the next frame is due, monotonic seconds
  double advanceCarry_ = 0;
  std::atomic<bool> exitRequested_{false};
  std::atomic<bool> wakePending_{false};
  std::function<void()> wakeHandler_;  // guarded by sleepMutex_
  mutable std::mutex sleepMutex_;
  std::condition_variable sleepCv_;
};

}  // namespace eng

// Timers driven by the app loop.
//
// A TimerManager keeps its own time: the sum of the deltas it was ticked with. A timer fires when
// that time reaches its expiry. The first expiry is `firstDelay` seconds after setTimer() when
// firstDelay >= 0, otherwise `rate` seconds after it. A looping timer is then due every `rate`
// seconds counted from its previous expiry (not from the frame that ran it), so it does not
// drift; when one tick spans several periods the callback runs once per period that passed.
// A rate <= 0 sets no timer (the returned handle is invalid).
//
// Threads: main thread only. The manager is not synchronised.
//
// Callback order: inside one tick, due timers run in the order of their expiry (equal expiries in
// the order they were set). Callbacks may set and clear timers, their own included: a timer set
// during a tick first runs in a later tick; a timer cleared during a tick does not run again in
// it (a looping timer that clears itself from its callback is not rescheduled).
//
// Ownership: the manager owns the callbacks. A timer set with a weak owner skips its callback
// once the owner is gone and is then removed. Handles are plain ids, never reused, so a stale
// handle cannot name a newer timer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace eng {

struct TimerHandle {
  uint64_t id = 0;

  bool isValid() const { return id != 0; }
  void invalidate() { id = 0; }
  friend bool operator==(const TimerHandle&, const TimerHandle&) = default;
};

class TimerManager {
 public:
  TimerManager() = default;
  TimerManager(const TimerManager&) = delete;
  TimerManager& operator=(const TimerManager&) = delete;

  // Sets a timer and returns its handle (invalid when rate <= 0 or fn is empty).
  TimerHandle setTimer(std::function<void()> fn, float rate, bool loop, float firstDelay = -1.f);
  // The same, with the callback skipped (and the timer removed) once `owner` is gone.
  TimerHandle setTimer(std::weak_ptr<const void> owner, std::function<void()> fn, float rate,
                       bool loop, float firstDelay = -1.f);
  // Clears the timer that `handle` names, first, and stores the new handle in it.
  void setTimer(TimerHandle& handle, std::function<void()> fn, float rate, bool loop,
                float firstDelay = -1.f);

  // Stops the timer and invalidates the handle. Safe with an invalid or stale handle.
  void clearTimer(TimerHandle& handle);
  void clearAllTimers();

  // True while the timer will still fire (a one-shot timer is inactive once it has fired).
  bool isTimerActive(TimerHandle handle) const;
  // Seconds until the timer fires next; -1 when it is not active.
  double timerRemaining(TimerHandle handle) const;
  // Number of active timers.
  size_t activeCount() const;

  // Moves the manager's time forward by `deltaSeconds` and runs the due timers.
  void tick(double deltaSeconds);
  // The manager's time: the sum of every tick's delta.
  double time() const { return double(time_) / 1e6; }

 private:
  struct Timer {
    std::shared_ptr<std::function<void()>> fn;
    std::weak_ptr<const void> owner;
    bool weak = false;
    int64_t rate = 0;  // microseconds
    bool loop = false;
    int64_t expire = 0;    // microseconds of the manager's time
    uint64_t order = 0;    // tie-break of equal expiries: the order they were set
    bool pending = false;  // set during a tick; eligible from the next tick on
  };

  TimerHandle add(std::function<void()> fn, std::weak_ptr<const void> owner, bool weak, float rate,
                  bool loop, float firstDelay);

  uint64_t nextId_ = 1;
  int64_t time_ = 0;  // microseconds
  bool ticking_ = false;
  std::map<uint64_t, Timer> timers_;
};

}  // namespace eng

#include "engine/app/TimerManager.h"

#include <cmath>

namespace eng {
namespace {

// Timer times are whole microseconds, so frame deltas and rates add up without the rounding
// drift of summed floating-point seconds (ten frames of 0.1 s make exactly one second).
int64_t toMicros(double seconds) {
  return int64_t(std::llround(seconds * 1e6));
}

}  // namespace

TimerHandle TimerManager::setTimer(std::function<void()> fn, float rate, bool loop,
                                   float firstDelay) {
  return add(std::move(fn), {}, false, rate, loop, firstDelay);
}

TimerHandle TimerManager::setTimer(std::weak_ptr<const void> owner, std::function<void()> fn,
                                   float rate, bool loop, float firstDelay) {
  return add(std::move(fn), std::move(owner), true, rate, loop, firstDelay);
}

TimerHandle TimerManager::add(std::function<void()> fn, std::weak_ptr<const void> owner, bool weak,
                              float rate, bool loop, float firstDelay) {
  const int64_t rateUs = toMicros(double(rate));
  if (!fn || rateUs <= 0) return {};
  Timer t;
  t.fn = std::make_shared<std::function<void()>>(std::move(fn));
  t.owner = std::move(owner);
  t.weak = weak;
  t.rate = rateUs;
  t.loop = loop;
  t.expire = time_ + (firstDelay >= 0.f ? toMicros(double(firstDelay)) : rateUs);
  t.pending = ticking_;
  const uint64_t id = nextId_++;
  t.order = id;
  timers_.emplace(id, std::move(t));
  return TimerHandle{id};
}

void TimerManager::setTimer(TimerHandle& handle, std::function<void()> fn, float rate, bool loop,
                            float firstDelay) {
  clearTimer(handle);
  handle = setTimer(std::move(fn), rate, loop, firstDelay);
}

void TimerManager::clearTimer(TimerHandle& handle) {
  if (handle.isValid()) timers_.erase(handle.id);
  handle.invalidate();
}

void TimerManager::clearAllTimers() {
  timers_.clear();
}

bool TimerManager::isTimerActive(TimerHandle handle) const {
  return handle.isValid() && timers_.count(handle.id) != 0;
}

double TimerManager::timerRemaining(TimerHandle handle) const {
  if (!handle.isValid()) return -1;
  auto it = timers_.find(handle.id);
  if (it == timers_.end()) return -1;
  return double(it->second.expire - time_) / 1e6;
}

size_t TimerManager::activeCount() const {
  return timers_.size();
}

void TimerManager::tick(double deltaSeconds) {
  if (deltaSeconds > 0) time_ += toMicros(deltaSeconds);
  const bool outer = !ticking_;
  ticking_ = true;
  // One call at a time, always the due timer with the earliest expiry. A looping timer moves
  // its expiry one period on before its callback runs, so a tick that spans several periods
  // calls it once per period, interleaved in time order with the other timers.
  for (;;) {
    auto best = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      const Timer& t = it->second;
      if (t.pending || t.expire > time_) continue;
      if (best == timers_.end() || t.expire < best->second.expire ||
          (t.expire == best->second.expire && t.order < best->second.order)) {
        best = it;
      }
    }
    if (best == timers_.end()) break;

    Timer& t = best->second;
    std::shared_ptr<const void> keepOwner;
    if (t.weak) {
      keepOwner = t.owner.lock();
      if (!keepOwner) {
        timers_.erase(best);
        continue;
      }
    }
    // The callback may clear or replace timers (the map entry may be gone when it returns), so it
    // runs from its own reference.
    std::shared_ptr<std::function<void()>> fn = t.fn;
    if (t.loop) {
      t.expire += t.rate;
    } else {
      timers_.erase(best);
    }
    (*fn)();
  }
  if (outer) {
    ticking_ = false;
    for (auto& entry : timers_) entry.second.pending = false;
  }
}

}  // namespace eng

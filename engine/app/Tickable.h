// Objects ticked once per frame by the app loop.
//
// A Tickable registers itself in the process-wide tick list when it is constructed and leaves it
// when it is destroyed. App::runFrame() ticks every registered object whose isTickable() is true,
// in registration order, after the main-thread tasks and before the timers of the frame.
//
// Threads: construct, destroy and tick on the main thread. The tick list itself is guarded, so an
// object built elsewhere (a process-wide service created on first use) registers safely; it is
// still ticked only on the main thread.
//
// Changes during a frame: an object constructed while a frame ticks is first ticked in the next
// frame; an object destroyed while a frame ticks (by itself or by another tick) is not ticked
// again, also not later in the same frame.
#pragma once

#include <cstddef>

namespace eng {

class Tickable {
 public:
  Tickable();
  virtual ~Tickable();
  Tickable(const Tickable&) = delete;
  Tickable& operator=(const Tickable&) = delete;

  virtual void tick(float deltaSeconds) = 0;
  virtual bool isTickable() const { return true; }
};

// Ticks every registered object once (what App::runFrame() does in its tick step). Exposed for
// code that drives frames without an App (tests).
void tickAllTickables(float deltaSeconds);
// Number of registered objects.
size_t tickableCount();

}  // namespace eng

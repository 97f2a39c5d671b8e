// Named worker threads and waitable events.
//
// eng::Thread runs its body on a new thread. The body gets a std::stop_token: the thread's stop
// flag, set by requestStop() or by the destructor. The destructor requests the stop and joins, so
// a Thread never outlives its object and never leaks; bodies that wait should wait through the
// token (sleepFor() below, a std::stop_callback, or the os layer's waits that take a token) so
// the join is quick.
//
// Names: the full name is kept for logs (Thread::currentName() on the thread itself, name() on the
// object); the OS thread name (seen by ps and debuggers) is the name cut to 15 bytes, the
// longest the kernel keeps.
//
// eng::Event is a waitable flag shared between threads. An auto-reset event lets exactly one
// waiter through per trigger() and clears itself; a manual-reset event stays set, releasing every
// waiter, until reset(). All members are thread-safe.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace eng {

class Thread {
 public:
  using Body = std::function<void(std::stop_token stop)>;

  // Starts the thread at once.
  Thread(std::string name, Body body);
  // Requests the stop and joins.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  const std::string& name() const { return name_; }
  // Sets the stop flag; does not wait. Any thread.
  void requestStop();
  bool stopRequested() const;
  // Waits for the body to return (at most once; later calls return at once).
  void join();
  bool joinable() const { return thread_.joinable(); }

  // The OS name for `name`: its first 15 bytes, not cutting a UTF-8 character in half.
  static std::string osName(const std::string& name);
  // The full name of the calling thread when an eng::Thread runs it, else empty.
  static const std::string& currentName();

 private:
  std::string name_;
  std::jthread thread_;
};

// Sleeps up to `seconds`, waking early when `stop` is requested. Returns false when the stop
// was requested (before or during the sleep), true when the whole time passed.
bool sleepFor(const std::stop_token& stop, double seconds);

class Event {
 public:
  enum class Reset {
    Auto,    // trigger() releases one waiter, then the event is clear again
    Manual,  // trigger() keeps the event set until reset()
  };

  explicit Event(Reset mode = Reset::Auto) : mode_(mode) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void trigger();
  void reset();
  // Waits until the event is set.
  void wait();
  // Waits up to `timeoutSeconds` (< 0: no limit); true when the event was set.
  bool wait(double timeoutSeconds);
  bool isSet() const;

 private:
  const Reset mode_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

}  // namespace eng

/*
 * Runs a callable on a named std::jthread and provides two ways to wait: a sleep that a stop
 * request cuts short, and a flag guarded by a mutex and condition variable. Stopping is
 * cooperative: a request only sets the token handed to the body, and destruction then blocks until
 * the body returns.
 */
#include "engine/app/Thread.h"

#include <pthread.h>

#include <chrono>

namespace eng {
namespace {

thread_local std::string tCurrentName;

}  // namespace

Thread::Thread(std::string name, Body body) : name_(std::move(name)) {
  // Captures a copy of the name, not `this`, so the body can keep running after its Thread object
  // is gone.
  thread_ = std::jthread([name = name_, body = std::move(body)](std::stop_token stop) {
    tCurrentName = name;
    pthread_setname_np(pthread_self(), osName(name).c_str());
    if (body) body(stop);
  });
}

Thread::~Thread() {
  requestStop();
  join();
}

void Thread::requestStop() {
  thread_.request_stop();
}

bool Thread::stopRequested() const {
  return thread_.get_stop_token().stop_requested();
}

void Thread::join() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    // The body destroys its own Thread object: it cannot wait for itself; it ends on its own.
    thread_.detach();
    return;
  }
  thread_.join();
}

std::string Thread::osName(const std::string& name) {
  constexpr size_t kMax = 15;  // the kernel keeps 16 bytes including the terminating zero
  if (name.size() <= kMax) return name;
  // With 14 ASCII bytes and a two-byte character, name[15] is a continuation byte, so cut drops to
  // 14 and the whole character goes.
  size_t cut = kMax;
  // Do not end inside a UTF-8 sequence: back off over continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

const std::string& Thread::currentName() {
  return tCurrentName;
}

bool sleepFor(const std::stop_token& stop, double seconds) {
  if (stop.stop_requested()) return false;
  if (seconds > 0) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate is constantly false, so a spurious wake-up resumes the wait; only the timeout
    // or a stop ends it.
    cv.wait_for(lock, stop, std::chrono::duration<double>(seconds), [] { return false; });
  }
  return !stop.stop_requested();
}

void Event::trigger() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  // The flag persists with no waiter present, so a later wait() returns at once; repeated triggers
  // before that count as one.
  if (mode_ == Reset::Auto) {
    cv_.notify_one();
  } else {
    cv_.notify_all();
  }
}

void Event::reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

void Event::wait() {
  wait(-1);
}

bool Event::wait(double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  const auto ready = [this] { return set_; };
  if (timeoutSeconds < 0) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), ready)) {
    return false;
  }
  // Cleared under the lock that saw it set, so two waiters cannot both take one trigger.
  if (mode_ == Reset::Auto) set_ = false;
  return true;
}

bool Event::isSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

}  // namespace eng

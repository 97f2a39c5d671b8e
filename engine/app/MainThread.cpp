#include "engine/app/MainThread.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"

namespace eng {
namespace {

struct Task {
  std::function<void()> fn;
  std::weak_ptr<const void> owner;
  bool weak = false;
};

struct TaskQueue {
  std::mutex mutex;
  std::deque<Task> tasks;
  bool open = true;
  bool droppedReported = false;  // the first drop after a shutdown is logged, not every one
};

// Never destroyed: worker threads may still post while the program's statics are torn down.
TaskQueue& queue() {
  static TaskQueue* q = new TaskQueue;
  return *q;
}

// Initialised during static initialisation, which runs on the program's first thread.
std::atomic<std::thread::id> gMainThread{std::this_thread::get_id()};

void push(Task task) {
  if (!task.fn) return;
  TaskQueue& q = queue();
  {
    std::lock_guard lock(q.mutex);
    if (q.open) {
      q.tasks.push_back(std::move(task));
      return;
    }
    if (q.droppedReported) return;
    q.droppedReported = true;
  }
  ZL_LOG(LogEngine, Warning, "A main-thread task was dropped: the app has shut down");
}

}  // namespace

void postToMainThread(std::function<void()> task) {
  push(Task{std::move(task), {}, false});
}

void postToMainThread(std::weak_ptr<const void> owner, std::function<void()> task) {
  push(Task{std::move(task), std::move(owner), true});
}

bool isMainThread() {
  return std::this_thread::get_id() == gMainThread.load();
}

size_t runMainThreadTasks() {
  if (!isMainThread()) {
    ZL_LOG(LogEngine, Error, "runMainThreadTasks called off the main thread; nothing ran");
    return 0;
  }
  TaskQueue& q = queue();
  std::deque<Task> batch;
  {
    std::lock_guard lock(q.mutex);
    batch.swap(q.tasks);
  }
  size_t ran = 0;
  for (Task& task : batch) {
    std::shared_ptr<const void> keep;
    if (task.weak) {
      keep = task.owner.lock();
      if (!keep) continue;
    }
    {
      // A task of the batch may shut the queue down; the rest of the batch is then dropped.
      std::lock_guard lock(q.mutex);
      if (!q.open) break;
    }
    task.fn();
    ++ran;
  }
  return ran;
}

size_t pendingMainThreadTasks() {
  TaskQueue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.tasks.size();
}

void shutdownMainThreadTasks() {
  TaskQueue& q = queue();
  std::deque<Task> dropped;
  {
    std::lock_guard lock(q.mutex);
    q.open = false;
    dropped.swap(q.tasks);
  }
  // `dropped` dies here, outside the lock: a task's captures may post or log from destructors.
}

void openMainThreadTasks() {
  gMainThread.store(std::this_thread::get_id());
  TaskQueue& q = queue();
  std::lock_guard lock(q.mutex);
  q.open = true;
  q.droppedReported = false;
}

}  // namespace eng

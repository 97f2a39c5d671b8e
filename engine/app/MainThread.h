// The main thread and its task queue.
//
// Any thread may post a task; the tasks run on the main thread at the start of the next frame
// (App::runFrame() runs the queue first), in the order they were posted. A task posted while
// the queue runs waits for the following frame, so a task that re-posts itself cannot stall a
// frame.
//
// Ownership: a task posted with an owner holds only a weak reference to it. When the owner is
// gone by the time the task would run, the task is dropped without running; while it runs the
// owner is kept alive. After shutdownMainThreadTasks() (the app's shutdown) every pending task
// and every later post is dropped (the first such drop is logged), so no task runs against a
// torn-down program; the queue opens again with the next App. Tests that run the queue by hand
// without an App call openMainThreadTasks() first, since an earlier test's App may have closed it.
//
// The main thread is the thread that constructed the current App (before any App exists: the
// thread that initialised the program's static data).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace eng {

// Queues `task` for the main thread. Thread-safe.
void postToMainThread(std::function<void()> task);
// Queues `task`, dropped when `owner` is gone before it runs. Thread-safe.
void postToMainThread(std::weak_ptr<const void> owner, std::function<void()> task);

bool isMainThread();

// Runs the tasks queued so far (not those they post) on the calling thread, which must be the main
// thread; returns how many ran. The app loop calls it; tests without an App may call it too.
size_t runMainThreadTasks();
// Number of queued tasks.
size_t pendingMainThreadTasks();

// Drops every queued task and refuses later posts until openMainThreadTasks().
void shutdownMainThreadTasks();
// Accepts posts again and makes the calling thread the main thread (App's constructor).
void openMainThreadTasks();

}  // namespace eng

// FQuillAsyncTrackWorker: one worker of the asynchronous track pool, with its bounded FIFO.
//
// Threads: producers (any thread calling AsyncTrackLog) append under QueueLock; the worker's own
// thread takes items under the same lock and uploads each one outside it, through the shared
// implementation object (which serialises the upload with its own lock). Enqueueing does not
// wake the worker: it drains at each wake-up, every 500 ms at most, or at once after wake().
// Counters and flags are atomics, readable from any thread.
//
// Ownership: the manager owns the thread and a shared reference; the worker holds a shared
// reference to the implementation object, keeping it alive while the worker lives. Items still
// queued when the worker is destroyed are dropped without being uploaded or counted.
#pragma once

#include "analytics/IQuillSdk.h"
#include "analytics/QuillTypes.h"
#include "engine/app/Thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#if !ZL_QUILL_LISTENER

struct FQuillTrackItem {
  FString EventName;
  FString Properties;
};

class FQuillAsyncTrackWorker {
 public:
  FQuillAsyncTrackWorker(const QuillAsyncTrackConfig& config, std::shared_ptr<IQuillSdk> impl,
                         int32_t index);
  ~FQuillAsyncTrackWorker();
  FQuillAsyncTrackWorker(const FQuillAsyncTrackWorker&) = delete;
  FQuillAsyncTrackWorker& operator=(const FQuillAsyncTrackWorker&) = delete;

  // Called on the worker's thread before Run.
  bool Init();
  // The thread body: waits and drains until Stop.
  uint32_t Run();
  // Asks the thread to end after the item in hand; wakes it.
  void Stop();

  // Appends a copy of the item unless the queue is full; false (counted as dropped) when full.
  bool Enqueue(const FString& EventName, const FString& Properties);
  // Wakes the worker so it drains now.
  void Wake();

  int32_t Index() const { return WorkerIndex; }
  bool IsRunning() const { return bRunning.load() == 1; }
  int32_t Processed() const { return ProcessedCount.load(); }
  int32_t Dropped() const { return DroppedCount.load(); }
  // The queue size, read under QueueLock.
  int32_t QueuedUnderLock();

 private:
  void ProcessQueue();

  QuillAsyncTrackConfig Config;
  std::shared_ptr<IQuillSdk> Impl;
  int32_t WorkerIndex;
  std::atomic<int32_t> bStopRequested{0};
  std::atomic<int32_t> bRunning{0};
  std::mutex QueueLock;
  std::deque<FQuillTrackItem> Queue;
  eng::Event WakeEvent{eng::Event::Reset::Auto};
  std::atomic<int32_t> ProcessedCount{0};
  std::atomic<int32_t> DroppedCount{0};
  std::atomic<int32_t> QueueSize{0};
};

#endif

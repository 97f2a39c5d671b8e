// FQuillAsyncTrackManager: the process-wide pool of track workers (static; one pool serves
// every subsystem instance).
//
// Threads: Initialize and Shutdown take the manager lock exclusively; EnqueueTrack,
// FlushAllQueues and GetStatistics take it shared, so they never see the worker list while it
// is being built or torn down. bConfigured and the round-robin counter are atomics. Shutdown
// waits for every worker thread; a pool still configured when the process ends is shut down by
// the manager's static storage, so no worker thread outlives the program's static objects.
#pragma once

#include "analytics/QuillAsyncTrackWorker.h"

#if !ZL_QUILL_LISTENER

#include <memory>
#include <shared_mutex>
#include <vector>

struct FWorkerInfo {
  FQuillAsyncTrackWorker* Worker = nullptr;
  std::shared_ptr<FQuillAsyncTrackWorker> WorkerRef;
  std::unique_ptr<eng::Thread> Thread;
};

class FQuillAsyncTrackManager {
 public:
  static bool Initialize(const QuillAsyncTrackConfig& config, std::shared_ptr<IQuillSdk> impl);
  static void EnqueueTrack(const FString& EventName, const FString& Properties);
  static void FlushAllQueues();
  static FString GetStatistics();
  static void Shutdown();

  static bool IsConfigured();
  // "ThreadPoolSize:%d, QueueCapacity:%d"
  static FString ConfigText(const QuillAsyncTrackConfig& config);

  // Seam for tests: makes thread creation fail for the worker of this index (-1: never).
  static void FailThreadCreationAtForTesting(int32_t index);

 private:
  // Under the shared or exclusive lock.
  static std::shared_ptr<FQuillAsyncTrackWorker> SelectWorker();
  // Under the exclusive lock: stops, joins and releases every listed worker.
  static void TakeDownWorkers();
};

#endif

/*
 * Runs the process-wide pool of worker threads that takes track events from callers and spreads
 * them over the workers in turn. Initialize() starts all workers or none and then marks the pool
 * configured, EnqueueTrack() puts an event into the queue of one running worker, and Shutdown()
 * stops and joins the threads. One shared lock guards the worker list and the active
 * configuration: starting and closing hold it exclusively, while enqueuing, flushing and
 * statistics share it. Closing therefore waits for such calls to finish before it removes a
 * worker.
 */
#include "analytics/QuillAsyncTrackManager.h"

#if !ZL_QUILL_LISTENER

#include "engine/core/Strings.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>

namespace {

struct ManagerState {
  std::shared_mutex ManagerLock;
  std::vector<FWorkerInfo> Workers;
  // 1 only from a successful Initialize() to the next Shutdown(). Atomic because IsConfigured()
  // reads it without the lock.
  std::atomic<int32_t> bConfigured{0};
  // Atomic because callers that hold the lock only in shared mode advance it at the same time.
  std::atomic<uint32_t> RoundRobinCounter{0};
  QuillAsyncTrackConfig ActiveConfig;
  // Index of the worker whose creation a test wants to fail; -1 matches none, as indices start at
  // 0.
  std::atomic<int32_t> FailCreationAt{-1};

  ~ManagerState() {
    // The process is ending with the pool still running: stop its threads before the list and
    // the lock go away.
    if (bConfigured.load() == 1) FQuillAsyncTrackManager::Shutdown();
  }
};

ManagerState& state() {
  static ManagerState s;
  return s;
}

// Below-normal priority for the calling thread: one step nicer than the thread that made it.
void lowerCurrentThreadPriority() {
  id_t tid = id_t(syscall(SYS_gettid));
  // getpriority() may rightly return -1, so only errno, cleared beforehand, tells an error from a
  // nice value of -1.
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) setpriority(PRIO_PROCESS, tid, nice + 1);
}

// Starts the worker's thread and returns once the worker's Init has run on it.
std::unique_ptr<eng::Thread> startThread(const std::shared_ptr<FQuillAsyncTrackWorker>& worker,
                                         int32_t index) {
  if (state().FailCreationAt.load() == index) return nullptr;
  std::promise<void> initialised;
  std::future<void> ready = initialised.get_future();
  std::unique_ptr<eng::Thread> thread;
  try {
    // The worker ends through its own stop flag (Stop), not the thread's.
    thread = std::make_unique<eng::Thread>(eng::format("QuillAsyncTrackWorker_%d", index),
                                           [worker, &initialised](std::stop_token) {
                                             lowerCurrentThreadPriority();
                                             worker->Init();
                                             // Must come before Run(), which occupies the thread
                                             // until the worker is stopped; otherwise
                                             // startThread() would wait that long.
                                             initialised.set_value();
                                             worker->Run();
                                           });
  } catch (...) {
    return nullptr;
  }
  // The lambda refers to the local promise, so this function must not return before the worker has
  // signalled.
  ready.wait();
  return thread;
}

}  // namespace

// A pool size of 4 and a capacity of 1000 give "ThreadPoolSize:4, QueueCapacity:1000".
FString FQuillAsyncTrackManager::ConfigText(const QuillAsyncTrackConfig& config) {
  return eng::format("ThreadPoolSize:%d, QueueCapacity:%d", config.ThreadPoolSize,
                     config.QueueCapacity);
}

// Takes no lock, so the answer can be outdated by the time the caller acts on it. The operations
// on the pool therefore test the flag again under the lock.
bool FQuillAsyncTrackManager::IsConfigured() {
  return state().bConfigured.load() == 1;
}

void FQuillAsyncTrackManager::FailThreadCreationAtForTesting(int32_t index) {
  state().FailCreationAt.store(index);
}

bool FQuillAsyncTrackManager::Initialize(const QuillAsyncTrackConfig& config,
                                         std::shared_ptr<IQuillSdk> impl) {
  ManagerState& s = state();
  std::unique_lock lock(s.ManagerLock);
  if (s.bConfigured.load() == 1) {
    ZL_LOG(LogQuill, Warning, "Quill-SDK-FQuillAsyncTrackManager: 系统已初始化，请勿重复调用");
    return false;
  }
  if (config.ThreadPoolSize <= 0 || config.QueueCapacity <= 0) {
    ZL_LOG(LogQuill, Warning,
           "Quill-SDK-FQuillAsyncTrackManager: 配置参数无效 - ThreadPoolSize:%d, QueueCapacity:%d",
           config.ThreadPoolSize, config.QueueCapacity);
    return false;
  }
  if (!impl) {
    ZL_LOG(LogQuill, Warning, "Quill-SDK-FQuillAsyncTrackManager: QuillImpl无效");
    return false;
  }
  ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackManager: 开始初始化异步Track系统\n%s",
         ConfigText(config));
  s.ActiveConfig = config;
  s.Workers.clear();
  s.Workers.reserve(size_t(config.ThreadPoolSize));
  for (int32_t i = 0; i < config.ThreadPoolSize; ++i) {
    auto worker = std::make_shared<FQuillAsyncTrackWorker>(config, impl, i);
    std::unique_ptr<eng::Thread> thread = startThread(worker, i);
    // All or nothing: if worker 2 of 4 fails, workers 0 and 1 are stopped and joined, and counter
    // and configuration go back to their defaults, so Initialize() can be tried again.
    if (!thread) {
      ZL_LOG(LogQuill, Warning, "Quill-SDK-FQuillAsyncTrackManager: 创建线程%d失败", i);
      TakeDownWorkers();
      s.RoundRobinCounter.store(0);
      s.ActiveConfig = QuillAsyncTrackConfig{};
      return false;
    }
    s.Workers.push_back({worker.get(), worker, std::move(thread)});
    ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackManager: 成功创建工作线程，索引：%d", i);
  }
  // Set last, so that a reader without the lock sees 1 only when all workers are in the list.
  s.bConfigured.exchange(1);
  ZL_LOG(LogQuill, Log,
         "Quill-SDK-FQuillAsyncTrackManager: 异步Track系统初始化成功，工作线程数量：%d",
         config.ThreadPoolSize);
  return true;
}

// The caller must hold ManagerLock; shared mode is enough. Null means that the list is empty or no
// worker is running.
std::shared_ptr<FQuillAsyncTrackWorker> FQuillAsyncTrackManager::SelectWorker() {
  ManagerState& s = state();
  if (s.Workers.empty()) return nullptr;
  // With three workers and the counter at 0, successive events start at 1, 2, 0. If worker 1 is
  // not running, the loop tries 2 and then 0.
  uint32_t start = (s.RoundRobinCounter.fetch_add(1) + 1) % uint32_t(s.Workers.size());
  for (size_t k = 0; k < s.Workers.size(); ++k) {
    FWorkerInfo& entry = s.Workers[(start + k) % s.Workers.size()];
    if (entry.Worker && entry.Thread && entry.Worker->IsRunning()) return entry.WorkerRef;
  }
  return nullptr;
}

void FQuillAsyncTrackManager::EnqueueTrack(const FString& EventName, const FString& Properties) {
  ManagerState& s = state();
  // Held until Enqueue() has returned, so Shutdown() cannot take the worker down between choosing
  // it and queuing the event.
  std::shared_lock lock(s.ManagerLock);
  if (s.bConfigured.load() == 0) {
    ZL_LOG(LogQuill, Warning, "Quill-SDK-FQuillAsyncTrackManager: 系统未初始化，忽略Track数据 - %s",
           EventName);
    return;
  }
  std::shared_ptr<FQuillAsyncTrackWorker> worker = SelectWorker();
  if (!worker) {
    ZL_LOG(LogQuill, Warning,
           "Quill-SDK-FQuillAsyncTrackManager: 没有可用的工作线程，忽略Track数据 - %s", EventName);
    return;
  }
  // A refused event is dropped with a warning; no second worker is tried.
  if (!worker->Enqueue(EventName, Properties)) {
    ZL_LOG(LogQuill, Warning, "Quill-SDK-FQuillAsyncTrackManager: Track数据入队失败 - %s",
           EventName);
  }
}

void FQuillAsyncTrackManager::FlushAllQueues() {
  ManagerState& s = state();
  std::shared_lock lock(s.ManagerLock);
  if (s.bConfigured.load() != 1) return;
  ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackManager: 刷新所有队列");
  for (FWorkerInfo& entry : s.Workers) {
    if (entry.Worker && entry.Thread && entry.Worker->IsRunning()) entry.Worker->Wake();
  }
}

// The workers go on while their figures are read one by one, so the totals are not a picture of a
// single moment.
FString FQuillAsyncTrackManager::GetStatistics() {
  ManagerState& s = state();
  std::shared_lock lock(s.ManagerLock);
  if (s.bConfigured.load() == 0) return "系统未初始化";
  FString out = "=== Quill异步Track系统统计信息 ===\n";
  out += "配置信息: " + ConfigText(s.ActiveConfig) + "\n";
  out += eng::format("工作线程数量: %d\n", int(s.Workers.size()));
  out += "\n";
  int64_t processed = 0, dropped = 0, queued = 0;
  int running = 0;
  for (size_t i = 0; i < s.Workers.size(); ++i) {
    FWorkerInfo& entry = s.Workers[i];
    if (!entry.Worker || !entry.Thread || !entry.Worker->IsRunning()) {
      // Such a worker adds nothing to the totals but still counts in the second number of the last
      // line, as in 3/4.
      out += eng::format("线程[%d]: 无效\n", int(i));
      continue;
    }
    int32_t p = entry.Worker->Processed(), d = entry.Worker->Dropped();
    int32_t q = entry.Worker->QueuedUnderLock();
    // Read a second time because the worker may have stopped since the test above; it is then
    // listed as stopped and not counted as running.
    bool isRunning = entry.Worker->IsRunning();
    out += eng::format("线程[%d]: 已处理:%d, 已丢弃:%d, 队列大小:%d, 状态:%s\n", int(i), p, d, q,
                       isRunning ? "运行中" : "已停止");
    processed += p;
    dropped += d;
    queued += q;
    running += isRunning ? 1 : 0;
  }
  out += "\n";
  out += "=== 总计 ===\n";
  out += eng::format("总处理数量: %d\n", int(processed));
  out += eng::format("总丢弃数量: %d\n", int(dropped));
  out += eng::format("总队列大小: %d\n", int(queued));
  out += eng::format("运行线程数: %d/%d\n", running, int(s.Workers.size()));
  return out;
}

// The caller must hold ManagerLock exclusively. All workers are told to stop before the first
// join, so they wind down side by side instead of one after another.
void FQuillAsyncTrackManager::TakeDownWorkers() {
  ManagerState& s = state();
  for (FWorkerInfo& entry : s.Workers) {
    if (entry.Worker && entry.Thread && entry.Worker->IsRunning()) {
      ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackWorker[%d]: 收到关闭请求",
             entry.Worker->Index());
      entry.Worker->Stop();
    }
  }
  for (FWorkerInfo& entry : s.Workers) {
    if (entry.Thread) {
      ZL_LOG(LogQuill, Log, "Quill-SDK-FWorkerInfo: 等待线程结束...");
      // Also reached for a worker that has already stopped by itself, since its thread still has
      // to be joined.
      if (entry.Thread->joinable()) entry.Thread->join();
      entry.Thread.reset();
      ZL_LOG(LogQuill, Log, "Quill-SDK-FWorkerInfo: 线程清理完成");
    }
    // The raw pointer refers to the object held by WorkerRef, so it is cleared before that
    // reference goes, and both only after the join.
    entry.Worker = nullptr;
    entry.WorkerRef.reset();
  }
  s.Workers.clear();
}

void FQuillAsyncTrackManager::Shutdown() {
  ManagerState& s = state();
  std::unique_lock lock(s.ManagerLock);
  if (s.bConfigured.load() == 0) {
    ZL_LOG(LogQuill, Warning,
           "Quill-SDK-FQuillAsyncTrackManager: 系统未初始化，本次Shutdown()调用无效");
    return;
  }
  ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackManager: 开始关闭异步Track系统");
  // Cleared before the joins, so IsConfigured() already says no while the threads are ending, and
  // AsyncTrackLog() turns back without waiting for the lock.
  s.bConfigured.exchange(0);
  TakeDownWorkers();
  s.RoundRobinCounter.store(0);
  s.ActiveConfig = QuillAsyncTrackConfig{};
  ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackManager: 异步Track系统关闭完成");
}

#endif

/*
 * Moves track events off the calling threads: Enqueue puts them in a bounded queue, and one thread
 * in Run hands them to the implementation object. Run sleeps on WakeEvent and then lets
 * ProcessQueue empty the queue. QueueLock covers only the queue and its size, so a slow upload
 * does not hold up producers. Stopping is final: nothing resets bStopRequested, so Run returns at
 * once if it is entered after Stop.
 */
#include "analytics/QuillAsyncTrackWorker.h"

#if !ZL_QUILL_LISTENER

FQuillAsyncTrackWorker::FQuillAsyncTrackWorker(const QuillAsyncTrackConfig& config,
                                               std::shared_ptr<IQuillSdk> impl, int32_t index)
    : Config(config), Impl(std::move(impl)), WorkerIndex(index) {
  ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackWorker[%d]: 工作线程创建完成", WorkerIndex);
}

FQuillAsyncTrackWorker::~FQuillAsyncTrackWorker() {
  ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackWorker[%d]: 析构 - 处理数量:%d, 丢弃数量:%d",
         WorkerIndex, ProcessedCount.load(), DroppedCount.load());
}

bool FQuillAsyncTrackWorker::Init() {
  bRunning.exchange(1);
  ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackWorker[%d]: 线程初始化成功", WorkerIndex);
  return true;
}

uint32_t FQuillAsyncTrackWorker::Run() {
  ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackWorker[%d]: 线程开始运行", WorkerIndex);
  while (bStopRequested.load() == 0) {
    WakeEvent.wait(0.5);
    // Tested again after the wait, so a Stop that ended the wait does not start another upload.
    if (bStopRequested.load() == 1) break;
    ProcessQueue();
  }
  ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackWorker[%d]: 线程即将退出", WorkerIndex);
  bRunning.exchange(0);
  return 0;
}

void FQuillAsyncTrackWorker::Stop() {
  ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackWorker[%d]: 收到停止请求", WorkerIndex);
  // The flag is set before the wake-up; in the other order the thread could wake, see no request
  // and sleep again.
  bStopRequested.exchange(1);
  Wake();
}

void FQuillAsyncTrackWorker::Wake() {
  WakeEvent.trigger();
}

bool FQuillAsyncTrackWorker::Enqueue(const FString& EventName, const FString& Properties) {
  {
    std::lock_guard lock(QueueLock);
    // A full queue refuses the newest item and keeps the older ones: with capacity 2, the third
    // waiting event is dropped.
    if (QueueSize.load() < Config.QueueCapacity) {
      Queue.push_back({EventName, Properties});
      ++QueueSize;
      return true;
    }
    ++DroppedCount;
    ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackWorker[%d]: 队列已满(%d)，丢弃Track数据 - %s",
           WorkerIndex, Config.QueueCapacity, EventName);
  }
  return false;
}

int32_t FQuillAsyncTrackWorker::QueuedUnderLock() {
  std::lock_guard lock(QueueLock);
  return QueueSize.load();
}

void FQuillAsyncTrackWorker::ProcessQueue() {
  for (;;) {
    FQuillTrackItem item;
    {
      std::lock_guard lock(QueueLock);
      if (Queue.empty()) return;
      item = std::move(Queue.front());
      Queue.pop_front();
      --QueueSize;
    }
    if (Impl) {
      Impl->UploadTrackLog(item.EventName, item.Properties);
      ++ProcessedCount;
      ZL_LOG(LogQuill, Log, "Quill-SDK-FQuillAsyncTrackWorker[%d]: 成功处理Track - %s", WorkerIndex,
             item.EventName);
    } else {
      ZL_LOG(LogQuill, Log,
             "Quill-SDK-FQuillAsyncTrackWorker[%d]: QuillImpl无效，无法处理Track - %s", WorkerIndex,
             item.EventName);
      ++DroppedCount;
    }
    // Checked after each item, so Stop does not wait for a long queue to drain.
    if (bStopRequested.load() == 1) return;
  }
}

#endif

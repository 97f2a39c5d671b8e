// The verification worker: hashes the files of the hash list below the game folder.
//
// Threads: the update subsystem creates the runnable on the main thread and starts it with
// Start(k), which runs Init, Run and Exit on the thread "VertifyGameThread_<k>". Run walks its
// slice of the entry map in order while the done flag is clear: it streams each file through MD5
// (eng::md5File, constant memory), logs one warning per missing, unreadable or different file
// and collects that file's archive name, and calls the owner's OnVertifyAssetExamined after every
// entry, good or bad. Only a Run that examined its whole slice calls the owner's
// ReportVertifyResult (on the worker thread); a worker stopped part-way reports nothing, so
// files it never read are never reported good.
//
// The done flag is atomic: Stop (any thread) and the end of Run set it, IsDone reads it.
// Ownership: the subsystem holds the runnable through a shared pointer; the runnable owns its
// thread, and its destructor stops and joins it, so a worker is never released while it runs.
// The owner must outlive the runnable (the subsystem releases its workers before it goes away)
// and must not hold a lock that ReportVertifyResult takes while it destroys or joins a worker.
#pragma once

#include "engine/app/Thread.h"
#include "engine/core/Strings.h"
#include "launcher/update/VertifyHashList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// What a verification worker reports to; implemented by the update subsystem.
class IVertifyGameOwner {
 public:
  virtual ~IVertifyGameOwner() = default;
  // One entry was examined, good or bad. Worker thread.
  virtual void OnVertifyAssetExamined() = 0;
  // The worker examined its whole slice; bAllGood when no file failed. Worker thread, after the
  // worker's done flag is set.
  virtual void ReportVertifyResult(bool bAllGood, const std::vector<FString>& failedZipNames) = 0;
};

class FVertifyGameRunnable {
 public:
  // `gameFolder` is the game's install folder each relative path is joined to. StartIndex and
  // Count bound the slice of `entries` to check; both 0 checks every entry.
  FVertifyGameRunnable(IVertifyGameOwner* owner, FString gameFolder, FVertifyEntryMap entries,
                       int32_t startIndex = 0, int32_t count = 0);
  // Stops the worker and joins its thread.
  ~FVertifyGameRunnable();
  FVertifyGameRunnable(const FVertifyGameRunnable&) = delete;
  FVertifyGameRunnable& operator=(const FVertifyGameRunnable&) = delete;

  bool Init() { return true; }
  // The checks; see the header comment. Returns 0.
  uint32_t Run();
  // Sets the done flag: Run ends before its next entry and reports nothing.
  void Stop();
  void Exit() {}

  // True once Stop was called or Run has ended.
  bool IsDone() const { return bDone.load(std::memory_order_acquire); }

  // Starts the thread "VertifyGameThread_<index>" running Init, Run and Exit. Once only.
  void Start(int32_t index);
  // Waits for the thread, when one was started. Not from the worker thread itself.
  void Join();

 private:
  IVertifyGameOwner* Owner;
  FString GameFolder;
  int32_t StartIndex;
  int32_t Count;
  FVertifyEntryMap Entries;
  std::atomic<bool> bDone{false};
  std::unique_ptr<eng::Thread> Thread;
};

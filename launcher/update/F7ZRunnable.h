// The extraction run of a finished game download, on the worker thread "F7ZThread".
//
// The update subsystem builds an FExtractionJob on the main thread (a snapshot of the records,
// folders and event properties the run needs) and hands it to an F7ZRunnable; the run never
// touches the subsystem. It:
//   1. hashes the ".7z" files directly inside the staging folder (Percentage 1..20). Several
//      archives are hashed at once on short-lived helper threads ("F7ZDigest", at most four);
//      the worker thread counts each finished digest and raises Percentage itself, so the
//      callbacks below all run on the worker thread and the check waits for every digest;
//   2. checks every planned archive and every staged archive of the target record against the
//      MD5 of its record entry; archives already unpacked in an earlier run of this process are
//      neither required nor hashed again;
//   3. unpacks each staged archive of the target record into the game folder with the archiver
//      ({"x", archive, "-o" + folder, "-y", "-bsp2"}, no shell), reading its progress from the
//      one pipe that carries its stdout and stderr, and deletes the archive after exit code 0.
//      An unpacked archive is deleted on a helper thread ("F7ZDelete") while the next one is
//      unpacked (freeing the blocks of a large file takes a while); the deletion is always
//      complete before anything is reported and before the run returns.
//      The thread sleeps in poll() on the pipe, the child's pidfd and a stop eventfd: output is
//      drained as it comes (so the child never blocks on a full pipe), the shown percentage is
//      raised at most every half second, and the end of the child is seen at once;
//   4. reports the outcome through the outcome callback (called on the worker thread; the owner
//      posts it to the main thread) and sends the failure end event of an archiver failure
//      through the track callback. The success end event is the owner's, once the installed
//      record is saved.
//
// Stop() may be called from any thread: it ends a running archiver child (SIGKILL, then reaps
// it), lets a digest in progress finish, and the run returns without reporting anything.
// FExtractionThread owns the thread; its destructor stops and joins it. The callbacks must stay
// valid until the thread is joined.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/app/Thread.h"
#include "engine/core/Strings.h"
#include "launcher/update/GameDownloadEvent.h"
#include "launcher/update/UpdateRecords.h"

struct FExtractionJob {
  FString StagingFolder;                  // GetTempGameFilePath(false)
  FString GameFolder;                     // the archiver's output folder
  FString ArchiverPath;                   // "<launcher root>/7-Zip/7z.exe"
  FGameAssetVersionPatchKeyList Planned;  // archives of the download plan
  FGameAssetVersionPatchKeyList Target;   // the whole target record
  std::vector<FString> AlreadyUnpacked;   // unpacked (and verified) by an earlier run
  FGameDownloadEventInfo EventInfo;       // properties of the end event
};

enum class EExtractionResult {
  Succeeded,       // every staged archive of the target was unpacked (or none was left)
  CheckFailed,     // a planned archive is missing or an archive's MD5 differs; staging deleted
  ArchiverFailed,  // the archiver could not start or ended with an error
  Stopped,         // Stop() was called; nothing is reported
};

struct FExtractionOutcome {
  EExtractionResult Result = EExtractionResult::Stopped;
  std::vector<FString> Unpacked;  // archives unpacked and deleted by this run
};

class F7ZRunnable {
 public:
  using FPercentSink = std::function<void(int32_t)>;
  using FTrackSink = std::function<void(const FString& eventName, const FString& properties)>;
  using FOutcomeSink = std::function<void(FExtractionOutcome)>;

  F7ZRunnable(FExtractionJob job, FPercentSink percent, FTrackSink track, FOutcomeSink outcome);
  ~F7ZRunnable();
  F7ZRunnable(const F7ZRunnable&) = delete;
  F7ZRunnable& operator=(const F7ZRunnable&) = delete;

  bool Init() { return true; }
  // The whole run; returns 0.
  uint32_t Run();
  void Stop();
  void Exit() {}

 private:
  // Runs the archiver on one archive; false when it failed (already reported) or was stopped.
  bool Unpack(const FString& archive, class FSevenZipProgress& progress);
  void CheckFailure();
  // The digest step: the MD5 of each ".7z" file directly inside the staging folder, by file
  // name. False when stopped.
  bool HashStagedArchives(eng::CiMap<FString>& digests);
  // Deletes an unpacked archive in the background, after the previous deletion has ended.
  void RemoveInBackground(const FString& path);
  // Waits for the background deletion, if any.
  void FinishRemoval();

  FExtractionJob Job;
  FPercentSink SetPercentage;
  FTrackSink Track;
  FOutcomeSink Report;
  FExtractionOutcome Outcome;

  std::atomic<bool> bStopRequested{false};
  std::unique_ptr<eng::Thread> Removal;  // the background deletion, joined by FinishRemoval()
  int StopFd = -1;  // eventfd, readable once Stop() was called; -1 when none could be made
};

// The thread "F7ZThread" that runs one F7ZRunnable. The destructor stops the run and joins.
class FExtractionThread {
 public:
  explicit FExtractionThread(std::unique_ptr<F7ZRunnable> runnable);
  ~FExtractionThread();
  FExtractionThread(const FExtractionThread&) = delete;
  FExtractionThread& operator=(const FExtractionThread&) = delete;

  // True once Run() returned.
  bool IsFinished() const { return bFinished.load(); }
  void StopAndJoin();

 private:
  std::unique_ptr<F7ZRunnable> Runnable;
  std::atomic<bool> bFinished{false};
  std::unique_ptr<eng::Thread> Thread;
};

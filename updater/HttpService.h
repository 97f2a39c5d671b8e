// The self-updater's HTTP download service.
//
// updater::UHttpService fetches every remote file of the self-updater: the speed-test file as one
// whole-body GET, and the version list, the pak lists, the paks and the two archives in chunked
// mode: a HEAD probe gives the size, then ranged GETs of 8 MiB go into the target file at their
// offsets, resuming after the last whole chunk the file already holds. Requests wait in a
// first-in-first-out queue and run in a fixed pool of download slots (4, or up to 6 on larger
// machines); a request is named by its URL (the path below the CDN base), compared ignoring case
// everywhere (queue, slots, callbacks, results, cancellations). Nothing is retried: every started
// request ends in exactly one result, and retries, CDN switches and failure codes belong to the
// callers.
//
// Chunks reach their files through the launcher's chunk sink (FHttpChunkSink) on the HTTP
// transport thread: a ranged chunk is taken only as 206 with exactly the Content-Range asked for,
// so a server that ignores Range never puts wrong bytes into a file; a chunk that does not arrive
// whole is cut off again. A file longer than the remote size is emptied and fetched from 0. The
// request time-out is a connect and inactivity limit (the engine's), not a whole-transfer limit.
//
// Result codes: 200..206 success (the last HTTP status); any other HTTP status: the server's
// answer to the probe or a GET; 1: no chunk to fetch (the file already holds them all, or the size
// is 0); 2: cancelled (CancelAll, or the service went away); 3: writing the file failed; 4: the
// probe got no response; 5: a GET got no response, or a chunk was not the requested range.
//
// Threads: main thread only, no locks; the transfers run on the HTTP manager's transport thread
// and reach the slots when the manager is ticked, which TickService does first.
//
// Callback order: OnProgress runs as soon as a slot reports (inside a tick of the HTTP manager).
// OnComplete runs only inside TickService: cancelled queued URLs in its first phase, finished
// requests in its third, in the order they finished. A callback may call AddRequest or CancelAll.
//
// Ownership: held by a shared_ptr (Create(), or the process-wide Get()); the slots report to it
// through weak bindings. The HTTP manager must outlive it. Destroying it delivers (false, 2) to
// the cancelled URLs that still have callbacks, cancels the busy slots, delivers the finished
// results it holds and releases the slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "engine/http/Http.h"

class FHttpChunkSink;

namespace updater {

// Raw bytes of a response body.
using FHttpContent = std::string;

// (Url, bSuccess, Code, Content)
using FHttpServiceCompleteDelegate = eng::Delegate<void(const FString& Url, bool bSuccess,
                                                        int32_t Code, const FHttpContent& Content)>;
// (Url, Received, Total)
using FHttpServiceProgressDelegate =
    eng::Delegate<void(const FString& Url, int64_t Received, int64_t Total)>;

struct FHttpRequestEntry {
  FString Cdn;           // base address
  FString Url;           // path below the base; the request's identity
  FString SavePath;      // target file
  int32_t bChunked = 0;  // non-zero: size probe and ranged chunks
};

struct FHttpRequestCallbacks {
  FHttpServiceCompleteDelegate OnComplete;
  FHttpServiceProgressDelegate OnProgress;
};

struct FHttpFinishedResult {
  FString Url;
  int32_t Code = 0;
  FHttpContent Content;
};

// One download slot: one request at a time (a probe and then its chunks, or one GET).
class FHttpDownloadSlot : public std::enable_shared_from_this<FHttpDownloadSlot> {
 public:
  explicit FHttpDownloadSlot(eng::http::Manager& Http) : Http(Http) {}
  ~FHttpDownloadSlot();

  int32_t TimeoutSeconds = 10;   // connect and inactivity limit of every request of the slot
  int32_t ChunkShift = 23;       // log2 of the chunk size
  int64_t ChunkMask = 0x7FFFFF;  // chunk size - 1
  int64_t ChunkSize = 0x800000;  // bytes per ranged request (8 MiB)
  eng::Delegate<void(const FString& Url, int64_t Received, int64_t Total)> OnSlotProgress;
  eng::Delegate<void(const FString& Url, int32_t Code, FHttpContent Content)> OnSlotFinished;
  eng::http::RequestId Request = 0;           // the request in flight, 0 when none
  std::shared_ptr<FHttpChunkSink> ChunkSink;  // the file side of the chunk in flight
  bool bBusy = false;
  bool bChunked = true;
  FString Cdn;
  FString Url;
  FString SavePath;
  int64_t TotalSize = 0;   // size from the probe
  int64_t ChunksDone = 0;  // chunks already in the file
  int64_t ChunkCount = 0;  // chunks of the whole file

  void StartSlot(const FString& InCdn, const FString& InUrl, const FString& InSavePath,
                 bool bInChunked);
  // Finishes the running request with code 2.
  void CancelSlot();

 private:
  void DownloadChunk();
  void OnProbeComplete(eng::http::Response* Response, bool bSucceeded);
  void OnChunkComplete(eng::http::Response* Response, bool bSucceeded);
  void OnChunkProgress(int64_t Received);
  void FinishSlot(int32_t Code, FHttpContent Body);

  eng::http::Manager& Http;
};

class UHttpService : public std::enable_shared_from_this<UHttpService> {
 public:
  // The one service of the process (on the process-wide HTTP manager), made on the first call.
  static UHttpService* Get();
  // A separate service on `Http` (default: the process-wide manager).
  static std::shared_ptr<UHttpService> Create(eng::http::Manager* Http = nullptr);

  ~UHttpService();
  UHttpService(const UHttpService&) = delete;
  UHttpService& operator=(const UHttpService&) = delete;

  // Queues a request. Ignored (callbacks not stored) while the URL is queued or running.
  void AddRequest(const FString& Cdn, const FString& Url, const FString& SavePath,
                  FHttpServiceCompleteDelegate OnComplete, FHttpServiceProgressDelegate OnProgress,
                  int32_t bChunked);
  // Empties the queue (those requests get no callback) and cancels the running ones at the next
  // TickService (they complete with false, 2).
  void CancelAll();
  // No slot busy, nothing queued, no result waiting, no cancellation waiting.
  bool IsIdle() const;
  // The per-frame step: ticks the HTTP manager, then cancellations, starts and deliveries.
  void TickService();

  int32_t GetSlotCount() const { return static_cast<int32_t>(DownloadSlots.size()); }
  // Time-out of the requests the slots start from now on (tests shorten it).
  void SetRequestTimeoutSeconds(int32_t Seconds);

 private:
  explicit UHttpService(eng::http::Manager& Http);
  void CreateSlots();
  void OnSlotFinished(const FString& Url, int32_t Code, FHttpContent Content);
  void OnSlotProgress(const FString& Url, int64_t Received, int64_t Total);
  void DeliverFinished();

  eng::http::Manager& Http;
  std::vector<FHttpRequestEntry> RequestQueue;
  std::vector<FString> CancelledUrls;
  eng::CiMap<FHttpRequestCallbacks> CallbacksByUrl;
  eng::CiMap<FHttpFinishedResult> FinishedResults;
  std::vector<std::shared_ptr<FHttpDownloadSlot>> DownloadSlots;
};

}  // namespace updater

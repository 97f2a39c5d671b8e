// The launcher's HTTP download service.
//
// UHttpService fetches every remote file of the launcher: small files as whole bodies in memory,
// game archives as ranged GETs of 8 MiB chunks written into a file at their offsets, resuming
// after the last whole chunk the file already holds. Requests wait in a first-in-first-out queue
// and run in a fixed pool of download slots (4, or up to 6 on larger machines); a request is named
// by its URL (the path below the CDN base), compared ignoring case everywhere; each URL has one
// completion and one progress callback. Nothing is retried: retries and CDN switching belong to
// the callers.
//
// Threads: main thread only, no locks. The transfers run on the HTTP manager's transport thread;
// their completions reach the slots when the manager is ticked, which TickService does first, so
// the service works whether or not the app loop also ticks the manager.
//
// Callback order: OnProgress runs as soon as a slot reports (inside TickService or inside a tick
// of the HTTP manager). OnComplete runs only inside TickService: a paused queued URL in its first
// phase, finished requests in its third phase, in the order they finished. Each started request
// gets exactly one OnComplete, unless a later duplicate request of the same URL took its callbacks
// (then the first of the two to finish is delivered and the other is dropped). A callback may call
// AddRequest, PauseRequest or QueryContentLength: each phase works on lists it took out first.
//
// Result codes: 200..206 success (the last HTTP status); another HTTP status: the server's answer
// to the probe or the GET; below 200 the service's own codes of EHttpServiceCode.
//
// Files in chunked mode: a chunk goes straight into the file as it arrives (on the HTTP transport
// thread, see FHttpChunkSink), with pwrite at its offset, never truncating what follows; missing
// folders are created; a chunk that does not arrive whole is cut off again. A file that already has
// the remote size finishes as success without any GET; a file longer than the remote size is
// emptied and fetched from 0. A finished file always has exactly the remote size. A failed download
// leaves the whole chunks written so far, and the next request for the same file resumes after
// them.
//
// Ownership: the service is held by a shared_ptr (Create(), or the process-wide Get()); its slots
// report to it through weak bindings. The HTTP manager it was created on must outlive it.
// Destroying it delivers (false, Cancelled) to paused URLs that still have callbacks, cancels the
// running requests (their results are dropped, as the service is gone), delivers the finished
// results it holds, and releases the slots.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "engine/http/Http.h"

class FHttpChunkSink;

// The service's own result codes (HTTP statuses pass through as they are).
namespace EHttpServiceCode {
inline constexpr int32_t NothingToFetch = 1;   // the server reports size 0
inline constexpr int32_t Cancelled = 2;        // paused, or the service went away
inline constexpr int32_t WriteFailed = 3;      // writing the file failed
inline constexpr int32_t NoProbeResponse = 4;  // the size probe got no response
// A GET got no response, or a chunk that was not exactly the requested range (wrong status,
// wrong Content-Range, short body), which is never written.
inline constexpr int32_t BadResponse = 5;
}  // namespace EHttpServiceCode

// Raw bytes of a response body (a std::string used as a byte array, so a body moves through the
// service without being copied; text files parse straight from it).
using FHttpContent = std::string;

// (Url, bSuccess, Code, Content)
using FHttpServiceCompleteDelegate = eng::Delegate<void(const FString& Url, bool bSuccess,
                                                        int32_t Code, const FHttpContent& Content)>;
// (Url, Received, Total)
using FHttpServiceProgressDelegate =
    eng::Delegate<void(const FString& Url, int64_t Received, int64_t Total)>;
// Size from QueryContentLength: the Content-Length, or -1 on failure.
using FHttpContentLengthCallback = std::function<void(int64_t Size)>;

// One queued request.
struct FHttpRequestEntry {
  FString Cdn;       // base address
  FString Url;       // path below the base; the request's identity
  FString SavePath;  // target file in chunked mode
  int32_t bChunked = 0;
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

// One download slot: runs one request at a time (a size probe and then its chunks, or one GET).
class FHttpDownloadSlot : public std::enable_shared_from_this<FHttpDownloadSlot> {
 public:
  explicit FHttpDownloadSlot(eng::http::Manager& Http) : Http(Http) {}
  ~FHttpDownloadSlot();

  static constexpr int64_t ChunkSize = int64_t{8} << 20;  // bytes per ranged request (8 MiB)
  static_assert(std::has_single_bit(static_cast<uint64_t>(ChunkSize)));
  static constexpr int32_t ChunkShift = std::countr_zero(static_cast<uint64_t>(ChunkSize));
  static constexpr int64_t ChunkMask = ChunkSize - 1;

  int32_t TimeoutSeconds = 10;  // time-out of every request of the slot
  eng::Delegate<void(const FString& Url, int64_t Received, int64_t Total)> OnSlotProgress;
  eng::Delegate<void(const FString& Url, int32_t Code, FHttpContent Content)> OnSlotFinished;
  eng::http::RequestId Request = 0;           // the request in flight, 0 when none
  std::shared_ptr<FHttpChunkSink> ChunkSink;  // the file side of the chunk in flight
  // The sink of a chunk stopped in flight (pause, failure): until its transfer has ended on the
  // transport thread and cut the unfinished chunk off the file, the slot is not free and the
  // service is not idle, so nothing starts on the file while that cut-off is still to come.
  std::shared_ptr<FHttpChunkSink> StoppedSink;
  bool bBusy = false;
  bool bChunked = true;
  FString Cdn;
  FString Url;
  FString SavePath;
  int64_t TotalSize = 0;   // file size from the size probe
  int32_t ChunksDone = 0;  // chunks already in the file
  int32_t ChunkCount = 0;  // chunks of the whole file

  void StartSlot(const FString& InCdn, const FString& InUrl, const FString& InSavePath,
                 bool bInChunked);
  // Ends the running request with EHttpServiceCode::Cancelled.
  void CancelSlot();
  // A chunk stopped in flight has not ended on the transport thread yet (see StoppedSink).
  bool IsDraining();

 private:
  void DownloadChunk();
  void OnProbeComplete(eng::http::Response* Response, bool bSucceeded);
  void OnChunkComplete(eng::http::Response* Response, bool bSucceeded);
  void OnChunkProgress(int64_t Received, int64_t Total);
  void FinishSlot(int32_t Code, FHttpContent Body);

  eng::http::Manager& Http;
};

class UHttpService : public std::enable_shared_from_this<UHttpService> {
 public:
  // The process-wide service (on the process-wide HTTP manager), created on the first call and
  // kept until ResetInstance() or process exit.
  static UHttpService* Get();
  // Tests: destroys the process-wide service (with the destructor's deliveries); the next Get()
  // creates a fresh one.
  static void ResetInstance();
  // A separate service on `Http` (default: the process-wide manager).
  static std::shared_ptr<UHttpService> Create(eng::http::Manager* Http = nullptr);

  // Slots for a machine with `LogicalProcessors` logical processors: 4 up to 4, else at most 6.
  static int32_t SlotCountFor(unsigned LogicalProcessors);

  ~UHttpService();
  UHttpService(const UHttpService&) = delete;
  UHttpService& operator=(const UHttpService&) = delete;

  void AddRequest(const FString& Cdn, const FString& Url, const FString& SavePath,
                  FHttpServiceCompleteDelegate OnComplete, FHttpServiceProgressDelegate OnProgress,
                  int32_t bChunked, bool bAllowDuplicate);
  // Pauses a queued or running URL at the next TickService.
  void PauseRequest(const FString& Url);
  // Whole chunks received by the first running request of Url; 0 when none.
  int64_t GetDownloadedBytes(const FString& Url) const;
  bool IsIdle() const;
  // The per-frame step: ticks the HTTP manager, then pauses, starts and deliveries.
  void TickService(float DeltaSeconds);
  // A HEAD request to Cdn + Url (plain concatenation); calls back with the Content-Length (0 when
  // missing) on a 200..206 answer, else -1. Independent of the queue; delivered when the HTTP
  // manager is ticked.
  void QueryContentLength(const FString& Cdn, const FString& Url,
                          FHttpContentLengthCallback Callback);

  int32_t GetSlotCount() const { return static_cast<int32_t>(DownloadSlots.size()); }
  // Time-out of the requests the slots start from now on (10 s unless changed; tests shorten it).
  void SetRequestTimeoutSeconds(int32_t Seconds);

 private:
  explicit UHttpService(eng::http::Manager& Http);
  void CreateSlots();
  void OnSlotFinished(const FString& Url, int32_t Code, FHttpContent Content);
  void OnSlotProgress(const FString& Url, int64_t Received, int64_t Total);
  void DeliverFinished();

  eng::http::Manager& Http;
  std::vector<FHttpRequestEntry> RequestQueue;
  std::vector<FString> PausedUrls;
  eng::CiMap<FHttpRequestCallbacks> CallbacksByUrl;
  eng::CiMap<FHttpFinishedResult> FinishedResults;
  std::vector<std::shared_ptr<FHttpDownloadSlot>> DownloadSlots;
};

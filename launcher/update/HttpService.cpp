/*
 * Runs queued downloads over a fixed set of slots and reports results through callbacks keyed by
 * URL. AddRequest() and PauseRequest() only record what is wanted; TickService() acts on it, in
 * the order transfers, pauses, starts, deliveries. A chunked slot asks for the size by HEAD, then
 * fetches one chunk after another into the file through an FHttpChunkSink; an unchunked one makes
 * a single GET and passes the body on in memory. A slot's result waits in FinishedResults until
 * DeliverFinished() hands it to the caller.
 */
#include "launcher/update/HttpService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "engine/core/Paths.h"
#include "launcher/update/HttpChunkSink.h"

namespace {

// The same range as in the sink's begin(): a status outside it has its body discarded there and is
// reported here as its own code.
bool IsSuccessCode(int32_t Code) {
  return Code >= 200 && Code <= 206;
}

// Decimal Content-Length of a response; 0 when missing or not a number.
int64_t ContentLengthOf(const eng::http::Response& Response) {
  int64_t Value = 0;
  // A length of 0 gives the probe no chunks to fetch, and the slot then ends with NothingToFetch.
  if (!eng::parseInt64(eng::trim(Response.header("Content-Length")), Value) || Value < 0) {
    return 0;
  }
  return Value;
}

// Size of the file, -1 when it cannot be opened for reading.
int64_t ReadableFileSize(const std::string& Path) {
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return -1;
  struct stat St {};
  const int Rc = ::fstat(Fd, &St);
  ::close(Fd);
  return Rc == 0 ? static_cast<int64_t>(St.st_size) : -1;
}

std::shared_ptr<UHttpService>*& InstanceHolder() {
  // Never destroyed at exit: the service's destructor runs callbacks.
  static std::shared_ptr<UHttpService>* Holder = new std::shared_ptr<UHttpService>();
  return Holder;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FHttpDownloadSlot

FHttpDownloadSlot::~FHttpDownloadSlot() {
  if (ChunkSink) ChunkSink->Cancel();
  if (Request != 0) {
    Http.unbind(Request);
    Http.cancel(Request);
  }
}

// The caller must pick a slot that is not busy, since nothing here stops an earlier transfer.
// TotalSize stays 0 for an unchunked request, so its progress reports carry a total of 0.
void FHttpDownloadSlot::StartSlot(const FString& InCdn, const FString& InUrl,
                                  const FString& InSavePath, bool bInChunked) {
  bBusy = true;
  Cdn = InCdn;
  Url = InUrl;
  SavePath = InSavePath;
  TotalSize = 0;
  ChunksDone = 0;
  ChunkCount = 0;
  bChunked = bInChunked;
  if (!bChunked) {
    ChunkCount = 1;
    ChunksDone = 0;
    DownloadChunk();
    return;
  }
  eng::http::Request Probe;
  Probe.verb = "HEAD";
  Probe.url = eng::paths::join(Cdn, Url);
  Probe.timeoutSeconds = TimeoutSeconds;
  // The request holds the slot weakly, so an answer that outlives the slot does nothing. This
  // needs a slot owned by a shared_ptr, as CreateSlots() makes it.
  std::weak_ptr<FHttpDownloadSlot> Weak = weak_from_this();
  Probe.onComplete = [Weak](eng::http::Response* Response, bool bSucceeded) {
    if (auto Self = Weak.lock()) Self->OnProbeComplete(Response, bSucceeded);
  };
  Request = Http.send(std::move(Probe));
}

void FHttpDownloadSlot::OnProbeComplete(eng::http::Response* Response, bool bSucceeded) {
  Request = 0;
  if (!bSucceeded || !Response) {
    FinishSlot(EHttpServiceCode::NoProbeResponse, {});
    return;
  }
  if (!IsSuccessCode(Response->code)) {
    FinishSlot(Response->code, {});
    return;
  }
  TotalSize = ContentLengthOf(*Response);
  // Division by the chunk size, rounded up: two full chunks and one byte give 3, exactly two give
  // 2. ChunkShift, ChunkMask and ChunkSize must describe the same power of two.
  ChunkCount = static_cast<int32_t>(TotalSize >> ChunkShift) + ((TotalSize & ChunkMask) ? 1 : 0);

  const int64_t Existing = ReadableFileSize(SavePath);
  if (TotalSize > 0 && Existing == TotalSize) {
    // The file is complete already.
    FinishSlot(200, {});
    return;
  }
  if (TotalSize > 0 && Existing > TotalSize) {
    // Not this file: start over rather than keep bytes past the remote end.
    if (::truncate(SavePath.c_str(), 0) != 0) {
      FinishSlot(EHttpServiceCode::WriteFailed, {});
      return;
    }
    ChunksDone = 0;
  } else {
    // Rounded down: with two and a half chunks on disk ChunksDone is 2, and the third chunk is
    // fetched again from its start, over the half already there. A missing file (-1) gives 0.
    ChunksDone = Existing > 0 ? static_cast<int32_t>(Existing >> ChunkShift) : 0;
  }
  DownloadChunk();
}

void FHttpDownloadSlot::DownloadChunk() {
  if (ChunksDone >= ChunkCount) {
    FinishSlot(EHttpServiceCode::NothingToFetch, {});
    return;
  }
  eng::http::Request Get;
  Get.verb = "GET";
  Get.url = eng::paths::join(Cdn, Url);
  Get.timeoutSeconds = TimeoutSeconds;
  if (bChunked) {
    const int64_t Start = static_cast<int64_t>(ChunksDone) * ChunkSize;
    // The end is inclusive. If ChunkSize were 4 and TotalSize 10, chunk index 2 would run from 8
    // to min(10, 12) - 1 = 9, and the sink would expect 2 bytes.
    const int64_t End = std::min(TotalSize, Start + ChunkSize) - 1;
    if (ChunkCount != 1) {
      Get.headers.push_back({"Range", eng::format("bytes=%lld-%lld", static_cast<long long>(Start),
                                                  static_cast<long long>(End))});
    }
    ChunkSink = std::make_shared<FHttpChunkSink>(SavePath, Start, End - Start + 1, ChunkCount != 1,
                                                 TotalSize);
    Get.sink = ChunkSink;
  }
  std::weak_ptr<FHttpDownloadSlot> Weak = weak_from_this();
  Get.onComplete = [Weak](eng::http::Response* Response, bool bSucceeded) {
    if (auto Self = Weak.lock()) Self->OnChunkComplete(Response, bSucceeded);
  };
  Get.onProgress = [Weak](int64_t Received, int64_t Total) {
    if (auto Self = Weak.lock()) Self->OnChunkProgress(Received, Total);
  };
  Request = Http.send(std::move(Get));
}

void FHttpDownloadSlot::OnChunkComplete(eng::http::Response* Response, bool bSucceeded) {
  Request = 0;
  const std::shared_ptr<FHttpChunkSink> Sink = std::move(ChunkSink);
  if (!bChunked) {
    if (!bSucceeded || !Response) {
      FinishSlot(EHttpServiceCode::BadResponse, {});
    } else if (!IsSuccessCode(Response->code)) {
      FinishSlot(Response->code, {});
    } else {
      FinishSlot(Response->code, std::move(Response->body));
    }
    return;
  }
  // The sink ran its end on the transport thread before this completion was queued.
  const FHttpChunkSink::EOutcome Outcome =
      Sink ? Sink->GetOutcome() : FHttpChunkSink::EOutcome::NotWritten;
  // Tested first so that a disk error keeps its own code whatever bSucceeded says. Rejected comes
  // before the status test because the refused answer may carry a success code, such as 200 to a
  // ranged request.
  if (Outcome == FHttpChunkSink::EOutcome::WriteFailed) {
    FinishSlot(EHttpServiceCode::WriteFailed, {});
    return;
  }
  if (Outcome == FHttpChunkSink::EOutcome::Rejected || !bSucceeded || !Response) {
    FinishSlot(EHttpServiceCode::BadResponse, {});
    return;
  }
  const int32_t Code = Response->code;
  if (!IsSuccessCode(Code)) {
    FinishSlot(Code, {});
    return;
  }
  if (Outcome != FHttpChunkSink::EOutcome::Written) {
    FinishSlot(EHttpServiceCode::BadResponse, {});  // a success answer without the chunk's bytes
    return;
  }
  // Counted only once the sink reports Written, because ChunksDone sets the offset of the next
  // range.
  ++ChunksDone;
  if (ChunksDone < ChunkCount) {
    OnSlotProgress.executeIfBound(Url, static_cast<int64_t>(ChunksDone) * ChunkSize, TotalSize);
    DownloadChunk();
    return;
  }
  FinishSlot(Code, {});
}

void FHttpDownloadSlot::OnChunkProgress(int64_t Received, int64_t /*Total*/) {
  // With two chunks done and 10 bytes of the third received this reports 2 * ChunkSize + 10. The
  // transport's total is ignored because it concerns the running request, not the whole file.
  OnSlotProgress.executeIfBound(Url, static_cast<int64_t>(ChunksDone) * ChunkSize + Received,
                                TotalSize);
}

// Ends the slot for success, failure and cancel alike. The result is reported first, while Url is
// still set; then the transfer is stopped and the fields are cleared for the next StartSlot().
// Request is nonzero here only when CancelSlot() cuts off a running transfer, as the completion
// handlers zero it beforehand.
void FHttpDownloadSlot::FinishSlot(int32_t Code, FHttpContent Body) {
  // Copy: the service may read these after the slot was reset below.
  const FString FinishedUrl = Url;
  OnSlotFinished.executeIfBound(FinishedUrl, Code, std::move(Body));
  if (ChunkSink) {
    // The transfer may still be writing on the transport thread: stop it at its next bytes, and
    // keep the sink until it has ended there (it cuts the unfinished chunk off the file then).
    ChunkSink->Cancel();
    if (Request != 0) StoppedSink = std::move(ChunkSink);
    ChunkSink.reset();
  }
  if (Request != 0) {
    Http.unbind(Request);
    Http.cancel(Request);
    Request = 0;
  }
  bBusy = false;
  Cdn.clear();
  Url.clear();
  SavePath.clear();
  TotalSize = 0;
  ChunksDone = 0;
  ChunkCount = 0;
}

void FHttpDownloadSlot::CancelSlot() {
  FinishSlot(EHttpServiceCode::Cancelled, {});
}

// The outcome leaves Pending only in the sink's end(), so a slot drains until the transport thread
// has run that.
bool FHttpDownloadSlot::IsDraining() {
  if (StoppedSink && StoppedSink->GetOutcome() != FHttpChunkSink::EOutcome::Pending) {
    StoppedSink.reset();
  }
  return StoppedSink != nullptr;
}

// ---------------------------------------------------------------------------------------------
// UHttpService

UHttpService* UHttpService::Get() {
  std::shared_ptr<UHttpService>& Instance = *InstanceHolder();
  if (!Instance) Instance = Create(&eng::http::Manager::get());
  return Instance.get();
}

void UHttpService::ResetInstance() {
  // The holder is empty before the destructor runs, so a callback that calls Get() from there
  // receives a new service.
  InstanceHolder()->reset();
}

std::shared_ptr<UHttpService> UHttpService::Create(eng::http::Manager* Http) {
  std::shared_ptr<UHttpService> Service(new UHttpService(Http ? *Http : eng::http::Manager::get()));
  // The slots bind to the service through shared_from_this(), which works only once a shared_ptr
  // owns it; the constructor could not do this.
  Service->CreateSlots();
  return Service;
}

int32_t UHttpService::SlotCountFor(unsigned LogicalProcessors) {
  // Also covers 0, which hardware_concurrency() returns when the number is unknown. 5 gives 5
  // slots, 12 gives 6.
  if (LogicalProcessors <= 4) return 4;
  return static_cast<int32_t>(std::min(LogicalProcessors, 6u));
}

UHttpService::UHttpService(eng::http::Manager& InHttp) : Http(InHttp) {}

void UHttpService::CreateSlots() {
  const int32_t Count = SlotCountFor(std::thread::hardware_concurrency());
  std::weak_ptr<UHttpService> Weak = weak_from_this();
  for (int32_t i = 0; i < Count; ++i) {
    auto Slot = std::make_shared<FHttpDownloadSlot>(Http);
    Slot->OnSlotFinished.bindWeak(shared_from_this(),
                                  [Weak](const FString& Url, int32_t Code, FHttpContent Content) {
                                    if (auto Self = Weak.lock()) {
                                      Self->OnSlotFinished(Url, Code, std::move(Content));
                                    }
                                  });
    Slot->OnSlotProgress.bind([this](const FString& Url, int64_t Received, int64_t Total) {
      OnSlotProgress(Url, Received, Total);
    });
    DownloadSlots.push_back(std::move(Slot));
  }
}

// Gives a last OnComplete to paused URLs and to finished results still waiting. The paused ones go
// first and lose their map entry, so DeliverFinished() cannot report them a second time.
UHttpService::~UHttpService() {
  std::vector<FString> Paused;
  Paused.swap(PausedUrls);
  for (const FString& Url : Paused) {
    if (FHttpRequestCallbacks* Found = CallbacksByUrl.find(Url)) {
      FHttpRequestCallbacks Callbacks = std::move(*Found);
      CallbacksByUrl.erase(Url);
      Callbacks.OnComplete.executeIfBound(Url, false, EHttpServiceCode::Cancelled, FHttpContent());
    }
  }
  // The slots' reports go nowhere now (their binding to the service is weak).
  for (const auto& Slot : DownloadSlots) {
    if (Slot->bBusy) Slot->CancelSlot();
  }
  DeliverFinished();
  DownloadSlots.clear();
}

// A URL waits in the queue at most once, ignoring case: a second request for it is dropped
// together with its delegates, which are never called. bAllowDuplicate admits a URL that a slot is
// fetching right now; callbacks are kept per URL, so the new delegates then replace the earlier
// ones.
void UHttpService::AddRequest(const FString& Cdn, const FString& Url, const FString& SavePath,
                              FHttpServiceCompleteDelegate OnComplete,
                              FHttpServiceProgressDelegate OnProgress, int32_t bChunked,
                              bool bAllowDuplicate) {
  for (const FHttpRequestEntry& Entry : RequestQueue) {
    if (eng::iequals(Entry.Url, Url)) return;
  }
  if (!bAllowDuplicate) {
    for (const auto& Slot : DownloadSlots) {
      if (Slot->bBusy && eng::iequals(Slot->Url, Url)) return;
    }
  }
  RequestQueue.push_back(FHttpRequestEntry{Cdn, Url, SavePath, bChunked});
  CallbacksByUrl.put(Url, FHttpRequestCallbacks{std::move(OnComplete), std::move(OnProgress)});
}

void UHttpService::PauseRequest(const FString& Url) {
  PausedUrls.push_back(Url);
}

// Counts whole chunks only, without the bytes of the running one. A queued, unknown or unchunked
// URL gives 0.
int64_t UHttpService::GetDownloadedBytes(const FString& Url) const {
  for (const auto& Slot : DownloadSlots) {
    if (Slot->bBusy && eng::iequals(Slot->Url, Url)) {
      return static_cast<int64_t>(Slot->ChunksDone) * Slot->ChunkSize;
    }
  }
  return 0;
}

bool UHttpService::IsIdle() const {
  for (const auto& Slot : DownloadSlots) {
    if (Slot->bBusy || Slot->IsDraining()) return false;
  }
  return FinishedResults.empty() && PausedUrls.empty() && RequestQueue.empty();
}

void UHttpService::TickService(float /*DeltaSeconds*/) {
  // Transfers that ended since the last frame reach their slots here.
  Http.tick();
  // Keep this object alive while callbacks run; one of them might reset the instance.
  std::shared_ptr<UHttpService> Keep = shared_from_this();

  // 1. Pauses (a callback that pauses again is seen in the next tick).
  std::vector<FString> Paused;
  Paused.swap(PausedUrls);
  for (const FString& Url : Paused) {
    // A waiting request leaves the queue and reports Cancelled at once. A running one is cancelled
    // through its slot, whose report is delivered in step 3 of this same tick. A download that has
    // already finished keeps its real result.
    const auto Before = RequestQueue.size();
    std::erase_if(RequestQueue,
                  [&](const FHttpRequestEntry& Entry) { return eng::iequals(Entry.Url, Url); });
    if (RequestQueue.size() != Before) {
      if (FHttpRequestCallbacks* Found = CallbacksByUrl.find(Url)) {
        // Moved out and erased before the call: the handler may add the same URL again, and
        // erasing afterwards would remove the new entry.
        FHttpRequestCallbacks Callbacks = std::move(*Found);
        CallbacksByUrl.erase(Url);
        Callbacks.OnComplete.executeIfBound(Url, false, EHttpServiceCode::Cancelled,
                                            FHttpContent());
      }
      continue;
    }
    for (const auto& Slot : DownloadSlots) {
      if (Slot->bBusy && eng::iequals(Slot->Url, Url)) Slot->CancelSlot();
    }
  }

  // 2. Starts, first in first out; none while a stopped chunk is still to be cut off its file
  // (the next request of that file would resume from a length that is about to change).
  const bool bDraining = std::any_of(DownloadSlots.begin(), DownloadSlots.end(),
                                     [](const auto& Slot) { return Slot->IsDraining(); });
  for (const auto& Slot : DownloadSlots) {
    if (RequestQueue.empty() || bDraining) break;
    if (Slot->bBusy) continue;
    FHttpRequestEntry Entry = std::move(RequestQueue.front());
    RequestQueue.erase(RequestQueue.begin());
    Slot->StartSlot(Entry.Cdn, Entry.Url, Entry.SavePath, Entry.bChunked != 0);
  }

  // 3. Deliveries.
  DeliverFinished();
}

void UHttpService::DeliverFinished() {
  eng::CiMap<FHttpFinishedResult> Finished;
  // Swapped out first, so the loop walks a map that callbacks cannot change; results arriving
  // meanwhile wait for the next call.
  std::swap(Finished, FinishedResults);
  for (auto& [Key, Result] : Finished) {
    FHttpRequestCallbacks* Found = CallbacksByUrl.find(Result.Url);
    if (!Found) continue;  // its callbacks went to another request of the same URL
    FHttpRequestCallbacks Callbacks = std::move(*Found);
    CallbacksByUrl.erase(Result.Url);
    Callbacks.OnComplete.executeIfBound(Result.Url, IsSuccessCode(Result.Code), Result.Code,
                                        Result.Content);
  }
}

void UHttpService::OnSlotFinished(const FString& Url, int32_t Code, FHttpContent Content) {
  // Until delivery the first result of a URL stands and a later one is dropped.
  if (FinishedResults.contains(Url)) return;
  FinishedResults.put(Url, FHttpFinishedResult{Url, Code, std::move(Content)});
}

void UHttpService::OnSlotProgress(const FString& Url, int64_t Received, int64_t Total) {
  FHttpRequestCallbacks* Found = CallbacksByUrl.find(Url);
  if (!Found || !Found->OnProgress.isBound()) return;
  // A copy: the progress handler may replace this URL's callbacks.
  FHttpServiceProgressDelegate OnProgress = Found->OnProgress;
  OnProgress.executeIfBound(Url, Received, Total);
}

void UHttpService::SetRequestTimeoutSeconds(int32_t Seconds) {
  // The value is read when a request is built: a running one keeps its old limit, and a chunked
  // download takes the new one with its next chunk.
  for (const auto& Slot : DownloadSlots) Slot->TimeoutSeconds = Seconds;
}

// Works outside the queue and the slots, with its own timeout. The callback gets the length, 0 for
// a success answer without a usable Content-Length, or -1 on failure. The two strings are joined
// as they are, so one of them must carry the slash. The lambda holds no pointer to the service and
// does not need it alive.
void UHttpService::QueryContentLength(const FString& Cdn, const FString& Url,
                                      FHttpContentLengthCallback Callback) {
  eng::http::Request Probe;
  Probe.verb = "HEAD";
  Probe.url = Cdn + Url;
  Probe.timeoutSeconds = 20;
  Probe.onComplete = [Callback = std::move(Callback)](eng::http::Response* Response,
                                                      bool bSucceeded) {
    if (!Callback) return;
    if (bSucceeded && Response && IsSuccessCode(Response->code)) {
      Callback(ContentLengthOf(*Response));
    } else {
      Callback(-1);
    }
  };
  Http.send(std::move(Probe));
}

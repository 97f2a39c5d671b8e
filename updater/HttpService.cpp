#include "updater/HttpService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "launcher/update/HttpChunkSink.h"
#include "launcher/update/HttpService.h"

namespace updater {

namespace {

bool IsSuccessCode(int32_t Code) {
  return Code >= 200 && Code <= 206;
}

// Decimal Content-Length of a response; 0 when missing or not a number.
int64_t ContentLengthOf(const eng::http::Response& Response) {
  int64_t Value = 0;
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

std::shared_ptr<UHttpService>& Instance() {
  // Never destroyed at exit: the destructor would run callbacks into objects already gone.
  static auto* Holder = new std::shared_ptr<UHttpService>();
  return *Holder;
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
  std::weak_ptr<FHttpDownloadSlot> Weak = weak_from_this();
  Probe.onComplete = [Weak](eng::http::Response* Response, bool bSucceeded) {
    if (auto Self = Weak.lock()) Self->OnProbeComplete(Response, bSucceeded);
  };
  Request = Http.send(std::move(Probe));
  if (Request == 0) FinishSlot(4, {});
}

void FHttpDownloadSlot::OnProbeComplete(eng::http::Response* Response, bool bSucceeded) {
  Request = 0;
  if (!bSucceeded || !Response) {
    FinishSlot(4, {});
    return;
  }
  if (!IsSuccessCode(Response->code)) {
    FinishSlot(Response->code, {});
    return;
  }
  TotalSize = ContentLengthOf(*Response);
  ChunkCount = (TotalSize >> ChunkShift) + ((TotalSize & ChunkMask) ? 1 : 0);
  const int64_t Existing = ReadableFileSize(SavePath);
  if (Existing > TotalSize && TotalSize > 0) {
    // Bytes past the remote end cannot belong to this file: start it again from 0, so a finished
    // download always has exactly the remote size.
    if (::truncate(SavePath.c_str(), 0) != 0) {
      FinishSlot(3, {});
      return;
    }
    ChunksDone = 0;
  } else {
    ChunksDone = Existing > 0 ? (Existing >> ChunkShift) : 0;
  }
  DownloadChunk();
}

void FHttpDownloadSlot::DownloadChunk() {
  eng::http::Request Get;
  Get.verb = "GET";
  Get.url = eng::paths::join(Cdn, Url);
  Get.timeoutSeconds = TimeoutSeconds;
  if (ChunkCount == 1) {
    if (bChunked) {
      // One GET for the whole file; its body must have the probed length.
      ChunkSink = std::make_shared<FHttpChunkSink>(SavePath, 0, TotalSize, false, TotalSize);
      Get.sink = ChunkSink;
    }
  } else if (ChunksDone < ChunkCount) {
    const int64_t Start = ChunksDone * ChunkSize;
    // The range ends at the next chunk's start (one byte of overlap, written at its own offset
    // again by the next chunk); the last range ends at the size, which the server clamps.
    const int64_t End = std::min(TotalSize, (ChunksDone + 1) * ChunkSize);
    Get.headers.push_back({"Range", eng::format("bytes=%lld-%lld", static_cast<long long>(Start),
                                                static_cast<long long>(End))});
    const int64_t Last = std::min(End, TotalSize - 1);
    ChunkSink =
        std::make_shared<FHttpChunkSink>(SavePath, Start, Last - Start + 1, true, TotalSize);
    Get.sink = ChunkSink;
  } else {
    FinishSlot(1, {});
    return;
  }
  std::weak_ptr<FHttpDownloadSlot> Weak = weak_from_this();
  Get.onComplete = [Weak](eng::http::Response* Response, bool bSucceeded) {
    if (auto Self = Weak.lock()) Self->OnChunkComplete(Response, bSucceeded);
  };
  Get.onProgress = [Weak](int64_t Received, int64_t /*Total*/) {
    if (auto Self = Weak.lock()) Self->OnChunkProgress(Received);
  };
  Request = Http.send(std::move(Get));
  if (Request == 0) FinishSlot(5, {});
}

void FHttpDownloadSlot::OnChunkComplete(eng::http::Response* Response, bool bSucceeded) {
  Request = 0;
  const std::shared_ptr<FHttpChunkSink> Sink = std::move(ChunkSink);
  if (!bSucceeded || !Response) {
    FinishSlot(Sink && Sink->GetOutcome() == FHttpChunkSink::EOutcome::WriteFailed ? 3 : 5, {});
    return;
  }
  const int32_t Code = Response->code;
  if (!IsSuccessCode(Code)) {
    FinishSlot(Code, {});
    return;
  }
  FHttpContent Body;
  if (Sink) {
    // The sink ran its end on the transport thread before this completion was queued.
    const FHttpChunkSink::EOutcome Outcome = Sink->GetOutcome();
    if (Outcome == FHttpChunkSink::EOutcome::WriteFailed) {
      FinishSlot(3, {});
      return;
    }
    if (Outcome != FHttpChunkSink::EOutcome::Written) {
      FinishSlot(5, {});  // not the requested range, or not all of it
      return;
    }
  } else {
    // Whole-body mode: the body is also kept in the save path.
    if (!eng::files::writeAtomic(SavePath, Response->body)) {
      FinishSlot(3, {});
      return;
    }
    Body = std::move(Response->body);
  }
  ++ChunksDone;
  if (ChunksDone < ChunkCount) {
    OnSlotProgress.executeIfBound(Url, ChunksDone * ChunkSize, TotalSize);
    DownloadChunk();
    return;
  }
  FinishSlot(Code, std::move(Body));
}

void FHttpDownloadSlot::OnChunkProgress(int64_t Received) {
  OnSlotProgress.executeIfBound(Url, ChunksDone * ChunkSize + Received, TotalSize);
}

void FHttpDownloadSlot::FinishSlot(int32_t Code, FHttpContent Body) {
  const FString FinishedUrl = Url;
  OnSlotFinished.executeIfBound(FinishedUrl, Code, std::move(Body));
  if (ChunkSink) {
    // The transfer may still be writing on the transport thread: stop it at its next bytes.
    ChunkSink->Cancel();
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
  FinishSlot(2, {});
}

// ---------------------------------------------------------------------------------------------
// UHttpService

UHttpService* UHttpService::Get() {
  std::shared_ptr<UHttpService>& Held = Instance();
  if (!Held) Held = Create(&eng::http::Manager::get());
  return Held.get();
}

std::shared_ptr<UHttpService> UHttpService::Create(eng::http::Manager* Http) {
  std::shared_ptr<UHttpService> Service(new UHttpService(Http ? *Http : eng::http::Manager::get()));
  Service->CreateSlots();
  return Service;
}

UHttpService::UHttpService(eng::http::Manager& InHttp) : Http(InHttp) {}

void UHttpService::CreateSlots() {
  const int32_t Count = ::UHttpService::SlotCountFor(std::thread::hardware_concurrency());
  std::weak_ptr<UHttpService> Weak = weak_from_this();
  for (int32_t i = 0; i < Count; ++i) {
    auto Slot = std::make_shared<FHttpDownloadSlot>(Http);
    Slot->OnSlotFinished.bind([Weak](const FString& Url, int32_t Code, FHttpContent Content) {
      if (auto Self = Weak.lock()) Self->OnSlotFinished(Url, Code, std::move(Content));
    });
    Slot->OnSlotProgress.bind([Weak](const FString& Url, int64_t Received, int64_t Total) {
      if (auto Self = Weak.lock()) Self->OnSlotProgress(Url, Received, Total);
    });
    DownloadSlots.push_back(std::move(Slot));
  }
}

UHttpService::~UHttpService() {
  std::vector<FString> Cancelled;
  Cancelled.swap(CancelledUrls);
  for (const FString& Url : Cancelled) {
    if (FHttpRequestCallbacks* Found = CallbacksByUrl.find(Url)) {
      FHttpRequestCallbacks Callbacks = std::move(*Found);
      CallbacksByUrl.erase(Url);
      Callbacks.OnComplete.executeIfBound(Url, false, 2, FHttpContent());
    }
  }
  // The weak bindings no longer reach this object: collect the cancelled results by hand.
  for (const auto& Slot : DownloadSlots) {
    if (!Slot->bBusy) continue;
    const FString Url = Slot->Url;
    Slot->CancelSlot();
    if (!FinishedResults.contains(Url)) FinishedResults.put(Url, FHttpFinishedResult{Url, 2, {}});
  }
  DeliverFinished();
  DownloadSlots.clear();
}

void UHttpService::AddRequest(const FString& Cdn, const FString& Url, const FString& SavePath,
                              FHttpServiceCompleteDelegate OnComplete,
                              FHttpServiceProgressDelegate OnProgress, int32_t bChunked) {
  for (const FHttpRequestEntry& Entry : RequestQueue) {
    if (eng::iequals(Entry.Url, Url)) return;
  }
  for (const auto& Slot : DownloadSlots) {
    if (Slot->bBusy && eng::iequals(Slot->Url, Url)) return;
  }
  RequestQueue.push_back(FHttpRequestEntry{Cdn, Url, SavePath, bChunked});
  CallbacksByUrl.put(Url, FHttpRequestCallbacks{std::move(OnComplete), std::move(OnProgress)});
}

void UHttpService::CancelAll() {
  for (const auto& Slot : DownloadSlots) {
    if (Slot->bBusy) CancelledUrls.push_back(Slot->Url);
  }
  RequestQueue.clear();
}

bool UHttpService::IsIdle() const {
  for (const auto& Slot : DownloadSlots) {
    if (Slot->bBusy) return false;
  }
  return RequestQueue.empty() && FinishedResults.empty() && CancelledUrls.empty();
}

void UHttpService::TickService() {
  // Transfers that ended since the last frame reach their slots here.
  Http.tick();
  std::shared_ptr<UHttpService> Keep = shared_from_this();

  // 1. Cancellations.
  std::vector<FString> Cancelled;
  Cancelled.swap(CancelledUrls);
  for (const FString& Url : Cancelled) {
    const auto Before = RequestQueue.size();
    std::erase_if(RequestQueue,
                  [&](const FHttpRequestEntry& Entry) { return eng::iequals(Entry.Url, Url); });
    if (RequestQueue.size() != Before) {
      if (FHttpRequestCallbacks* Found = CallbacksByUrl.find(Url)) {
        FHttpRequestCallbacks Callbacks = std::move(*Found);
        CallbacksByUrl.erase(Url);
        Callbacks.OnComplete.executeIfBound(Url, false, 2, FHttpContent());
      }
      continue;
    }
    for (const auto& Slot : DownloadSlots) {
      if (Slot->bBusy && eng::iequals(Slot->Url, Url)) Slot->CancelSlot();
    }
  }

  // 2. Starts, first in first out.
  for (const auto& Slot : DownloadSlots) {
    if (RequestQueue.empty()) break;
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
  std::swap(Finished, FinishedResults);
  for (auto& [Key, Result] : Finished) {
    FHttpRequestCallbacks* Found = CallbacksByUrl.find(Result.Url);
    if (!Found) continue;
    FHttpRequestCallbacks Callbacks = std::move(*Found);
    CallbacksByUrl.erase(Result.Url);
    Callbacks.OnComplete.executeIfBound(Result.Url, IsSuccessCode(Result.Code), Result.Code,
                                        Result.Content);
  }
}

void UHttpService::OnSlotFinished(const FString& Url, int32_t Code, FHttpContent Content) {
  if (FinishedResults.contains(Url)) return;
  FinishedResults.put(Url, FHttpFinishedResult{Url, Code, std::move(Content)});
}

void UHttpService::OnSlotProgress(const FString& Url, int64_t Received, int64_t Total) {
  FHttpRequestCallbacks* Found = CallbacksByUrl.find(Url);
  if (!Found || !Found->OnProgress.isBound()) return;
  FHttpServiceProgressDelegate OnProgress = Found->OnProgress;
  OnProgress.executeIfBound(Url, Received, Total);
}

void UHttpService::SetRequestTimeoutSeconds(int32_t Seconds) {
  for (const auto& Slot : DownloadSlots) Slot->TimeoutSeconds = Seconds;
}

}  // namespace updater

// Verification and repair of the installed game (the hash-list request, the worker hand-over
// and the end report) of UUpdateGameInstanceSubsystem.
#include "launcher/update/UpdateGameInstanceSubsystem.h"

#include "engine/app/MainThread.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/DeleteFilesVisitor.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/LauncherGameInstanceEvents.h"
#include "launcher/update/VertifyGameRunnable.h"
#include "launcher/update/VertifyHashList.h"

namespace {

// The highest archive version of the installed non-SDK archives over every patch key; -1 when
// there is none.
int64_t HighestInstalledGameVersion(const FGameAssetVersionPatchKeyList& record) {
  // SDK archives do not count: versions 3, 7 (SDK) and 5 give 5, whichever patch keys they are
  // under.
  int64_t highest = -1;
  for (const auto& [patchKey, list] : record.GameVersionList) {
    for (const auto& [name, info] : list.GameVersionList) {
      if (!info.bIsSDK && info.ZipGameVersion > highest) highest = info.ZipGameVersion;
    }
  }
  return highest;
}

}  // namespace

bool UUpdateGameInstanceSubsystem::IsVertifying() const {
  for (const auto& worker : VertifyWorkers) {
    if (!worker->IsDone()) return true;
  }
  return false;
}

void UUpdateGameInstanceSubsystem::StopVertifyWorkers() {
  // All workers are told to stop before the first join, so they wind down side by side and the
  // wait is not the sum of their times.
  for (const auto& worker : VertifyWorkers) worker->Stop();
  // Joined before they are released, and outside SubsystemLock: a finishing worker takes it in
  // ReportVertifyResult.
  for (const auto& worker : VertifyWorkers) worker->Join();
  VertifyWorkers.clear();
}

void UUpdateGameInstanceSubsystem::VertifyGame() {
  // One verification at a time: its hash list is on the way, or its worker runs.
  if (bVertifyRequested || IsVertifying()) return;
  StopVertifyWorkers();
  {
    std::lock_guard<std::recursive_mutex> lock(SubsystemLock);
    bVertifyReportPending = false;
    FailedVertifyZipNames.clear();
    FinishedVertifyWorkers = 0;
    VertifySuccessAssetCount = 0;
  }

  DeleteFilesWithExtension(eng::paths::join(UCommonFunctionLibrary::GetGameLocation(), "Saved"),
                           ".ushaderprecache");
  if (ILauncherGameInstanceEvents* events = GameInstanceEvents()) {
    events->OnVertifyGameEvent.broadcast(false, false);
  }

  const FString cdn = UCommonFunctionLibrary::GetCDNUrl();
  const FString url = UCommonFunctionLibrary::GetRemoteGameHashUrl(eng::format(
      "%lld", static_cast<long long>(HighestInstalledGameVersion(LocalGameAssetVersionInfoList))));
  bVertifyRequested = true;
  RequestRemoteFile(
      cdn, url, "",
      [this](const FString& Url, bool bSuccess, int32_t Code, const FHttpContent& Content) {
        bVertifyRequested = false;
        VertifyGameJson(Url, bSuccess, Code, Content);
      });
}

void UUpdateGameInstanceSubsystem::VertifyGameJson(const FString& Url, bool bSuccess, int32_t Code,
                                                   const FHttpContent& Content) {
  (void)Url;
  (void)Code;
  // An answer that arrives while a worker is still checking is dropped, so it cannot add a second
  // worker to a running verification.
  if (IsVertifying()) return;
  if (!bSuccess) {
    SwitchCDN();
    if (ILauncherGameInstanceEvents* events = GameInstanceEvents()) {
      // The start was already announced, so a failed request must announce an end as well, or
      // listeners would keep waiting.
      events->OnVertifyGameEvent.broadcast(true, false);
    }
    return;
  }

  FVertifyEntryMap entries;
  if (!ReadVertifyHashList(Content, entries, ERefusalLog::Caller)) {
    {
      std::lock_guard<std::recursive_mutex> lock(SubsystemLock);
      bVertifyReportPending = false;
    }
    ZL_LOG(LogTemp, Error, "VertifyGameJson Failed %s", Content);
    if (ILauncherGameInstanceEvents* events = GameInstanceEvents()) {
      events->OnVertifyGameEvent.broadcast(true, false);
    }
    return;
  }
  // Counted before std::move hands the entries to the worker, after which the map's size can no
  // longer be relied on.
  VertifyAssetCount = static_cast<int32_t>(entries.size());
  ZL_LOG(LogTemp, Log, "VertifyGameJson Success %s", Content);
  {
    std::lock_guard<std::recursive_mutex> lock(SubsystemLock);
    // Raised before the worker starts; a worker that finishes at once would otherwise have its
    // report ignored.
    bVertifyReportPending = true;
  }

  VertifyWorkers.push_back(std::make_shared<FVertifyGameRunnable>(
      static_cast<IVertifyGameOwner*>(this), UCommonFunctionLibrary::GetGameLocation(),
      std::move(entries)));
  for (size_t k = 0; k < VertifyWorkers.size(); ++k) {
    VertifyWorkers[k]->Start(static_cast<int32_t>(k));
  }
}

void UUpdateGameInstanceSubsystem::OnVertifyAssetExamined() {
  // Called back by the workers while they check files, so the increment needs the lock.
  // VertifyAssetCount holds the total it counts towards.
  std::lock_guard<std::recursive_mutex> lock(SubsystemLock);
  ++VertifySuccessAssetCount;
}

void UUpdateGameInstanceSubsystem::ReportVertifyResult(bool bAllGood,
                                                       const std::vector<FString>& FailedNames) {
  std::lock_guard<std::recursive_mutex> lock(SubsystemLock);
  // The first report takes the flag down and later ones return here, so one verification announces
  // its end at most once. With a single worker, a good result makes the finished count 1 of 1 and
  // posts success.
  if (!bVertifyReportPending) return;
  bVertifyReportPending = false;
  // VertifyWorkers is only changed on the main thread after every worker was joined, so reading
  // it here is safe.
  if (bAllGood) {
    ++FinishedVertifyWorkers;
    if (FinishedVertifyWorkers == static_cast<int32_t>(VertifyWorkers.size())) {
      PostVertifyEnd(true);
    }
    return;
  }
  FailedVertifyZipNames.insert(FailedVertifyZipNames.end(), FailedNames.begin(), FailedNames.end());
  for (const auto& worker : VertifyWorkers) {
    // The failed end is posted only when every worker counts as done, the reporting one included,
    // so a worker must be marked done before it reports.
    if (!worker->IsDone()) return;
  }
  PostVertifyEnd(false);
}

// Called with SubsystemLock held, so the broadcast is posted instead of made directly: listeners
// run later on the main thread, outside this call. A game instance without the launcher's event
// interface gets no broadcast.
void UUpdateGameInstanceSubsystem::PostVertifyEnd(bool bSuccess) {
  eng::GameInstance* gameInstance = getGameInstance();
  if (!gameInstance) return;
  // The task holds the game instance weakly: it is dropped when the program is gone.
  eng::postToMainThread(
      std::weak_ptr<const void>(gameInstance->weak_from_this()), [gameInstance, bSuccess] {
        if (auto* events = dynamic_cast<ILauncherGameInstanceEvents*>(gameInstance)) {
          events->OnVertifyGameEvent.broadcast(true, bSuccess);
        }
      });
}

#include "launcher/update/AssetDownloadTrack.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/GameAssetDiff.h"

namespace {

int64_t SumOf(const eng::CiMap<int64_t>& sizes) {
  int64_t sum = 0;
  for (const auto& [url, size] : sizes) sum += size;
  return sum;
}

}  // namespace

FString TrackAssetUrl(const FString& archiveName, const FString& versionText) {
  return UCommonFunctionLibrary::GetRemoteGameUrl(archiveName, versionText);
}

int32_t StartTrackDownload(FAssetDownloadTrack& track, const std::vector<FString>& names,
                           const FGameAssetVersionPatchKeyList& remote,
                           FGameAssetVersionPatchKeyList& plan, const FString& versionText,
                           const std::function<void(const FString& name)>& request) {
  track.FinishedCount = 0;
  track.PlannedCount = static_cast<int32_t>(names.size());
  plan = FGameAssetVersionPatchKeyList{};
  for (const FString& name : names) {
    for (const auto& [patchKey, list] : remote.GameVersionList) {
      // Indexing creates the entry even when the archive is not found, so the plan keeps the
      // remote's patch keys as soon as there is one name.
      FGameAssetVersionList& planned = plan.GameVersionList[patchKey];
      ZL_LOG(LogTemp, Log, "Need Update Game Asset: %s", name);
      if (const FGameAssetVersionInfo* info = list.GameVersionList.find(name)) {
        planned.GameVersionList.put(name, *info);
      } else {
        ZL_LOG(LogTemp, Warning, "Not Found Game Asset Info: %s", name);
      }
    }
  }

  const FStagingPlan staged = PlanStagedArchives(names, remote, track.StagingFolder);
  // Staged archives count as finished before requests go out. With 5 names, 2 of them whole and 3
  // queued, the count starts at 2 and the third completion reaches 5, which OnTrackAssetComplete
  // reports as Finished.
  track.FinishedCount += staged.Complete;
  track.AssetQueue = staged.Queued;
  for (const FString& name : staged.Queued) {
    track.DownloadingVersion = versionText;
    request(name);
  }
  return static_cast<int32_t>(staged.Queued.size());
}

void RequestTrackAsset(FAssetDownloadTrack& track, UHttpService& service, const FString& name,
                       const FString& versionText, FHttpServiceCompleteDelegate onComplete,
                       FHttpServiceProgressDelegate onProgress) {
  track.CurrentSize = track.DownloadedSize + SumOf(track.AssetSizeMap);
  const FString cdn = UCommonFunctionLibrary::GetCDNUrl();
  const FString url = TrackAssetUrl(name, versionText);
  const FString savePath = eng::paths::join(track.StagingFolder, name);
  ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s SavePath: %s", cdn, url, savePath);
  service.AddRequest(cdn, url, savePath, std::move(onComplete), std::move(onProgress), 1, false);
}

void OnTrackAssetProgress(FAssetDownloadTrack& track, const FString& url, int64_t received,
                          int64_t total) {
  // The received count is the request's running total, so it replaces the old value: reports of
  // 100 and then 250 count as 250, not 350.
  track.AssetSizeMap.put(url, received);
  track.TotalAssetSizeMap.put(url, total);
  track.CurrentSize = track.DownloadedSize + SumOf(track.AssetSizeMap);
}

EAssetCompleteResult OnTrackAssetComplete(FAssetDownloadTrack& track, UHttpService& service,
                                          const FString& versionText, const FString& url,
                                          bool bSuccess, int32_t code) {
  if (bSuccess) {
    if (const int64_t* total = track.TotalAssetSizeMap.find(url)) {
      track.DownloadedSize += *total;
      track.AssetSizeMap.erase(url);
    }
    if (track.bBusyAgainOnSuccess) track.bBusy = true;
    ++track.FinishedCount;
    if (track.FinishedCount == track.PlannedCount) return EAssetCompleteResult::Finished;
    ZL_LOG(LogTemp, Log, track.SuccessLogFormat, track.FinishedCount, track.PlannedCount);
    return EAssetCompleteResult::Continue;
  }

  if (code == EHttpServiceCode::Cancelled) {
    // Stopped by a pause or by the failure of another archive: no failure of its own.
    ZL_LOG(LogTemp, Error, track.FailureLogFormat, url, code);
    return EAssetCompleteResult::Cancelled;
  }
  if (track.DownloadErrorCode == -1) {
    track.DownloadErrorCode = code;
    for (const FString& name : track.AssetQueue) {
      const FString other = TrackAssetUrl(name, versionText);
      if (!eng::iequals(other, url)) service.PauseRequest(other);
    }
  }
  ZL_LOG(LogTemp, Error, track.FailureLogFormat, url, code);
  return EAssetCompleteResult::Failed;
}

void PauseTrackDownload(FAssetDownloadTrack& track, UHttpService& service) {
  track.CurrentSize = track.DownloadedSize;
  for (const FString& name : track.AssetQueue) {
    const FString url = TrackAssetUrl(name, track.DownloadingVersion);
    track.CurrentSize += service.GetDownloadedBytes(url);
    service.PauseRequest(url);
  }
  track.LastCurrentSize = track.CurrentSize;
  track.bBusy = false;
  // Cleared after the loop, which needs it to rebuild the paths under which the requests were
  // queued.
  track.DownloadingVersion.clear();
}

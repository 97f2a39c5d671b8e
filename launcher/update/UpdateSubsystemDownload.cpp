// The game download of UUpdateGameInstanceSubsystem: the plan against the installed game, the
// adoption of a finished pre-download, one chunked request per archive on the shared download
// track, pause, the record hand-over to a new game folder, and the failure report.
#include "launcher/update/UpdateGameInstanceSubsystem.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/GameAssetDiff.h"
#include "launcher/update/GameDownloadEvent.h"
#include "launcher/update/GameVersionText.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/MoveFolderFiles.h"
#include "launcher/update/PreDownloadInstall.h"

void UUpdateGameInstanceSubsystem::DownloadGameAssets(const FString& InVersionStr) {
  GameDownloadStartTime = eng::DateTime::utcNow();
  ULauncherDeveloperSettings* dev = GetDeveloperSettings();
  FGameDownloadEventInfo info;
  info.PackageId = GetNewGameVersion();
  info.GameVersion = SwapFirstTwoVersionParts(dev->GameVersion, 3);
  info.Language = UCommonFunctionLibrary::GetCurrentLanguage();
  info.PackageSize = GameTotalSize;
  const FString props =
      MakeGameDownloadStartProperties(info, UCommonFunctionLibrary::IsGameExisted());
  bGameUpdate = UCommonFunctionLibrary::IsGameExisted();
  UploadTrackLog(GameDownloadStartEventName(bGameUpdate), props);

  dev->CurrentZipSize = uint64_t(std::max<int64_t>(GameTotalSize, 0));
  dev->saveConfig();

  // A new plan: archives unpacked by earlier runs are fetched again when still needed.
  UnpackedThisDownload.clear();
  AdoptPreDownloadedAssets();

  const std::vector<FString> names = ::DiffGameAssetVersionList(
      LocalGameAssetVersionInfoList, RemoteGameAssetVersionInfoList, false, false, "",
      FDiffCounters{GameTotalSize, GameCurrentSize, GameDownloadedSize});
  FAssetDownloadTrack track = GameDownloadTrack();
  const int32_t queued = StartTrackDownload(
      track, names, RemoteGameAssetVersionInfoList, DownloadedGameAssetVersionInfoList,
      InVersionStr, [&](const FString& name) { RequestGameAsset(name, InVersionStr); });
  if (queued == 0) FinishGameDownload();
}

void UUpdateGameInstanceSubsystem::RequestGameAsset(const FString& Name,
                                                    const FString& InVersionStr) {
  FAssetDownloadTrack track = GameDownloadTrack();
  RequestTrackAsset(track, *Http(), Name, InVersionStr,
                    BindWeakComplete([this, InVersionStr](const FString& Url, bool bSuccess,
                                                          int32_t Code, const FHttpContent&) {
                      DownloadGameAsset(Url, bSuccess, Code, InVersionStr);
                    }),
                    BindWeakProgress([this](const FString& Url, int64_t Received, int64_t Total) {
                      OnGameAssetProgress(Url, Received, Total);
                    }));
}

void UUpdateGameInstanceSubsystem::OnGameAssetProgress(const FString& Url, int64_t Received,
                                                       int64_t Total) {
  FAssetDownloadTrack track = GameDownloadTrack();
  OnTrackAssetProgress(track, Url, Received, Total);
}

void UUpdateGameInstanceSubsystem::DownloadGameAsset(const FString& Url, bool bSuccess,
                                                     int32_t Code, const FString& InVersionStr) {
  FAssetDownloadTrack track = GameDownloadTrack();
  if (!bSuccess && Code != EHttpServiceCode::Cancelled) OnSetClickEventsEnabled.broadcast(false);
  switch (OnTrackAssetComplete(track, *Http(), InVersionStr, Url, bSuccess, Code)) {
    case EAssetCompleteResult::Finished:
      FinishGameDownload();
      break;
    case EAssetCompleteResult::Failed:
      SwitchCDN();
      break;
    case EAssetCompleteResult::Continue:
    case EAssetCompleteResult::Cancelled:
      break;
  }
}

void UUpdateGameInstanceSubsystem::FinishGameDownload() {
  ZL_LOG(LogTemp, Log, "DownloadGame Success");
  bDownloadSuccess = true;
  bGameOutOfVersion = false;
  DownloadingGameVersion.clear();
  OnDownloadGameSuccessEvent.broadcast(true);
  StartUnZipThread();
}

void UUpdateGameInstanceSubsystem::PauseDownloadGame() {
  FAssetDownloadTrack track = GameDownloadTrack();
  PauseTrackDownload(track, *Http());
}

bool UUpdateGameInstanceSubsystem::AdoptPreDownloadedAssets() {
  LoadLocalPreGameVersionFiles();
  const FString unfinished = UCommonFunctionLibrary::GetTempPreGameFilePath();
  if (eng::files::dirExists(unfinished)) eng::files::removeTree(unfinished);
  int64_t total = 0, current = 0, downloaded = 0;
  FDiffCounters scratch{total, current, downloaded};
  bool mismatch = false;
  if (!RemotePreGameAssetVersionInfoList.GameVersionList.empty()) {
    mismatch =
        !::DiffGameAssetVersionList(RemotePreGameAssetVersionInfoList,
                                    LocalPreGameAssetVersionInfoList, false, false, "", scratch)
             .empty();
  }
  mismatch = mismatch || !::DiffGameAssetVersionList(RemoteGameAssetVersionInfoList,
                                                     LocalPreGameAssetVersionInfoList, false, false,
                                                     "", scratch)
                              .empty();
  const FString preFolder = FinishedPreDownloadFolder();
  if (preFolder.empty()) return false;
  if (mismatch) {
    if (eng::files::dirExists(preFolder)) eng::files::removeTree(preFolder);
    return false;
  }
  const FString preFiles = eng::paths::join(preFolder, "PreGameFiles");
  if (!eng::files::dirExists(preFiles)) return false;
  return MoveFolderFiles(preFiles, UCommonFunctionLibrary::GetTempGameFilePath(false));
}

bool UUpdateGameInstanceSubsystem::MoveFolderFiles(const FString& Source,
                                                   const FString& Destination) {
  return ::MoveFolderFiles(Source, Destination);
}

void UUpdateGameInstanceSubsystem::SaveDownloadingGameAssetVersionFile(const FString& OldLocation,
                                                                       const FString& NewLocation) {
  if (DownloadingGameAssetVersionInfoList.GameVersionList.empty()) return;
  FString text;
  if (!WriteGameAssetVersionJson(DownloadingGameAssetVersionInfoList, text)) {
    ZL_LOG(LogTemp, Error, "Failed to serialize DownloadingGameAssetVersionInfoList to string");
    return;
  }
  const FString oldTemp = eng::paths::join(OldLocation, "TempPath");
  const FString newTemp = eng::paths::join(NewLocation, "TempPath");
  // The new record first, so a failure never leaves neither of them.
  if (!UCommonFunctionLibrary::SaveFile(eng::paths::join(newTemp, "BaseVersion.json"), text)) {
    ZL_LOG(LogTemp, Error, "Failed to save DownloadingGameAssetVersionInfoList: %s", newTemp);
    return;
  }
  auto folder = [](const FString& p) {
    FString full = eng::paths::convertRelativeToFull(p);
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    return full;
  };
  if (folder(oldTemp) != folder(newTemp)) eng::files::removeTree(oldTemp);
}

void UUpdateGameInstanceSubsystem::ReportGameDownloadFailure(const FString& FailReason) {
  UploadTrackLog(GetGameDownloadEndEventName(),
                 MakeGameDownloadEndProperties(GameDownloadEndEventInfo(), false, FailReason,
                                               eng::DateTime::utcNow()));
}

FGameDownloadEventInfo UUpdateGameInstanceSubsystem::GameDownloadEndEventInfo() const {
  return FGameDownloadEventInfo{.bGameUpdate = bGameUpdate,
                                .PackageId = GetNewGameVersion(),
                                .GameVersion = GetCurrentGameVersion(),
                                .Language = UCommonFunctionLibrary::GetCurrentLanguage(),
                                .PackageSize = GameTotalSize,
                                .DownloadStart = GameDownloadStartTime};
}

FString UUpdateGameInstanceSubsystem::GetGameDownloadEndEventName() const {
  return GameDownloadEndEventName(bGameUpdate);
}

FAssetDownloadTrack UUpdateGameInstanceSubsystem::GameDownloadTrack() {
  return FAssetDownloadTrack{.CurrentSize = GameCurrentSize,
                             .LastCurrentSize = LastGameCurrentSize,
                             .DownloadedSize = GameDownloadedSize,
                             .AssetSizeMap = GameAssetSizeMap,
                             .TotalAssetSizeMap = GameTotalAssetSizeMap,
                             .AssetQueue = GameAssetQueue,
                             .PlannedCount = GameAssetPlannedCount,
                             .FinishedCount = GameAssetFinishedCount,
                             .DownloadingVersion = DownloadingGameVersion,
                             .bBusy = bGameChecking,
                             .DownloadErrorCode = DownloadErrorCode,
                             .StagingFolder = UCommonFunctionLibrary::GetTempGameFilePath(false),
                             .SuccessLogFormat = "DownloadGameAsset Success %d/%d",
                             .FailureLogFormat = "DownloadGame %s Failed Error Code: %d",
                             .bBusyAgainOnSuccess = false};
}

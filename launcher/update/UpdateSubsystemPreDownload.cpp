// The pre-download of the next game version of UUpdateGameInstanceSubsystem: the remote switch,
// the check that offers it, its start, end and failure report, and the clean-up when the switch
// closes. Its archive download is the game download's track run on the pre-download members.
#include "launcher/update/UpdateGameInstanceSubsystem.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/GameAssetDiff.h"
#include "launcher/update/GameDownloadEvent.h"
#include "launcher/update/GameVersionText.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/PreDownloadEvent.h"
#include "launcher/update/PreDownloadInstall.h"
#include "launcher/update/PreDownloadSwitch.h"
#include "launcher/update/SafeFileName.h"

void UUpdateGameInstanceSubsystem::GetRemotePreGameVersion(bool bDownloadMode) {
  const FString cdn = UCommonFunctionLibrary::GetCDNUrl();
  const FString url = UCommonFunctionLibrary::GetRemotePreDownloadVersionFileUrl();
  ZL_LOG(LogTemp, Log, "GetRemotePreGameVersion %s", cdn + url);
  RequestRemoteFile(cdn, url, "",
                    [this, bDownloadMode](const FString&, bool bSuccess, int32_t Code,
                                          const FHttpContent& Content) {
                      OnRemotePreGameVersionResponse(bDownloadMode, bSuccess, Code, Content);
                    });
}

void UUpdateGameInstanceSubsystem::OnRemotePreGameVersionResponse(bool bDownloadMode, bool bSuccess,
                                                                  int32_t Code,
                                                                  const FHttpContent& Content) {
  if (!bSuccess) {
    const FString reason = eng::format("GetRemotePreGameVersion Failed Error Code: %d", Code);
    ZL_LOG(LogTemp, Error, "%s", reason);
    bPreDownloading = false;
    OnPreDownloadAvailableEvent.broadcast(false);
    if (bDownloadMode) {
      if (DownloadErrorCode == -1 && Code != EHttpServiceCode::Cancelled) DownloadErrorCode = Code;
      ReportPreDownloadFailure(reason);
      SwitchCDN();
    }
    return;
  }

  ZL_LOG(LogTemp, Log, "GetRemotePreGameVersion Success %d", bDownloadMode ? 1 : 0);
  ZL_LOG(LogTemp, Log, "Remote Pre Game Version String: %s", Content);
  FPreDownloadSwitch preSwitch;
  switch (ReadPreDownloadSwitch(Content, preSwitch, ERefusalLog::Caller)) {
    case EPreDownloadSwitch::NotJson: {
      const FString reason = "GetRemotePreGameVersion Json Parsed Failed: " + Content;
      ZL_LOG(LogTemp, Error, "%s", reason);
      bPreDownloading = false;
      if (bDownloadMode) {
        if (DownloadErrorCode == -1 && Code != EHttpServiceCode::Cancelled)
          DownloadErrorCode = Code;
        ReportPreDownloadFailure(reason);
      }
      return;
    }
    case EPreDownloadSwitch::Closed:
      ZL_LOG(LogTemp, Log, "PreDownload is closed");
      ClosePreDownload();
      if (bDownloadMode) {
        // The pre-download the user started cannot run: leave the busy state and say why.
        bPreDownloading = false;
        ReportPreDownloadFailure("PreDownload is closed");
      }
      return;
    case EPreDownloadSwitch::Open:
      break;
  }
  if (bDownloadMode) {
    DownloadPreGameAssets(preSwitch.VersionText);
  } else if (!bPreDownloading) {
    LoadLocalPreGameVersionFiles();
    RealCheckRemotePreGameVersionNew(preSwitch.VersionText, false);
  }
}

void UUpdateGameInstanceSubsystem::RealCheckRemotePreGameVersionNew(const FString& InVersionStr,
                                                                    bool bDownloadMode) {
  // Only the check mode asks for the record; the download uses the record of the last check.
  (void)bDownloadMode;
  const FString cdn = UCommonFunctionLibrary::GetCDNUrl();
  const FString url = UCommonFunctionLibrary::GetRemotePreGameBaseVersionUrl(InVersionStr);
  const FString savePath = UCommonFunctionLibrary::GetTempPreGameVersionFilePath();
  ZL_LOG(LogTemp, Log, "RealCheckRemotePreGameVersionNew %s", cdn + url);
  RequestRemoteFile(
      cdn, url, savePath,
      [this](const FString&, bool bSuccess, int32_t Code, const FHttpContent& Content) {
        OnRemotePreGameBaseVersionResponse(bSuccess, Code, Content);
      });
}

void UUpdateGameInstanceSubsystem::OnRemotePreGameBaseVersionResponse(bool bSuccess, int32_t Code,
                                                                      const FHttpContent& Content) {
  // Leaves the lists and files as they are and sends no broadcast; a later check can try again.
  if (!bSuccess) {
    ZL_LOG(LogTemp, Error, "PreDownloadGameVersionList Failed Error Code: %d", Code);
    bPreDownloading = false;
    return;
  }
  // Emptied before reading, so a body that is not a JSON object leaves no older record behind. A
  // later start then ends in DownloadPreGameAssets with "PreDownloadGameVersionList Empty" instead
  // of planning from outdated data.
  RemotePreGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
  if (!ReadGameAssetVersionJson(Content, RemotePreGameAssetVersionInfoList, ERefusalLog::Caller)) {
    ZL_LOG(LogTemp, Error, "PreDownloadGameVersionList Json Parsed Failed: %s", Content);
    bPreDownloading = false;
    return;
  }

  // Two separate questions are asked of the new record: what the finished pre-download still
  // lacks, and whether the unfinished download was aimed at a different target. An empty
  // notFinished means the pre-download is already complete.
  const std::vector<FString> notFinished = DiffGameAssetVersionList(
      LocalPreGameAssetVersionInfoList, RemotePreGameAssetVersionInfoList, false, true, true);
  const std::vector<FString> stale = DiffGameAssetVersionList(
      DownloadingPreGameAssetVersionInfoList, RemotePreGameAssetVersionInfoList, true, false, true);
  if (!stale.empty()) {
    // The target changed: the staging belongs to another version.
    DownloadingPreGameAssetVersionInfoList = RemotePreGameAssetVersionInfoList;
    // The size counters describe the staged files removed below, so they are reset together with
    // them; otherwise progress would include bytes that no longer exist.
    PreGameAssetSizeMap.clear();
    PreGameDownloadedSize = 0;
    const FString targetRecord = UCommonFunctionLibrary::GetTempPreGameVersionFilePath();
    // The order matters: the old record goes first and the new one is written last. An
    // interruption in between then leaves no record next to archives of the former target.
    eng::files::remove(targetRecord);
    eng::files::removeTree(UCommonFunctionLibrary::GetTempGameFilePath(true));
    eng::files::writeAtomic(targetRecord, Content);
    bPreDownloadSuccess = false;
  }
  bPreDownloading = false;
  bPreDownloadSuccess = notFinished.empty();

  // The offer depends on what the next version adds to the current remote version, not on what is
  // already on disk. It is therefore broadcast as available even when bPreDownloadSuccess has just
  // become true.
  const std::vector<FString> added = DiffGameAssetVersionList(
      RemoteGameAssetVersionInfoList, RemotePreGameAssetVersionInfoList, false, true, true);
  OnPreDownloadAvailableEvent.broadcast(!added.empty());
}

// Drops the state and files of a pre-download once the switch is closed: the target record, the
// staging folder and the finished folder. Each path is checked for existence first, so running it
// again with nothing left only repeats the resets and the broadcast.
void UUpdateGameInstanceSubsystem::ClosePreDownload() {
  bPreDownloadSuccess = false;
  PreGameAssetSizeMap.clear();
  PreGameDownloadedSize = 0;
  OnPreDownloadAvailableEvent.broadcast(false);
  const FString targetRecord = UCommonFunctionLibrary::GetTempPreGameVersionFilePath();
  if (eng::files::exists(targetRecord)) eng::files::removeTree(targetRecord);
  const FString staging = UCommonFunctionLibrary::GetTempPreGameFilePath();
  if (eng::files::dirExists(staging)) eng::files::removeTree(staging);
  const FString finished = FinishedPreDownloadFolder();
  // FinishedPreDownloadFolder can give an empty text; testing it first keeps an empty path away
  // from removeTree.
  if (!finished.empty() && eng::files::dirExists(finished)) eng::files::removeTree(finished);
}

void UUpdateGameInstanceSubsystem::StartPreDownloadGame() {
  bPreDownloading = true;
  PreDownloadStartTime = eng::DateTime::utcNow();

  ULauncherDeveloperSettings* settings = GetDeveloperSettings();
  FGameDownloadEventInfo info;
  info.PackageId = GetNewGameVersion();
  info.PackageSize = PreGameTotalSize;
  info.GameVersion = SwapFirstTwoVersionParts(settings->GameVersion, 3);
  info.Language = UCommonFunctionLibrary::GetCurrentLanguage();
  UploadTrackLog(kPreDownloadStartEventName,
                 MakeGameDownloadStartProperties(info, UCommonFunctionLibrary::IsGameExisted()));

  settings->CurrentPreDownloadZipSize = static_cast<uint64_t>(PreGameTotalSize);
  settings->saveConfig();

  GetRemotePreGameVersion(true);
}

// Reached from DownloadPreGameAssets when nothing had to be queued, and from PreDownloadGameAsset
// when the track reports Finished. Moves the staging and its record to their final place and
// reports success only if that worked.
void UUpdateGameInstanceSubsystem::FinishPreDownload() {
  ZL_LOG(LogTemp, Log, "PreDownloadGame Success");
  FString recordText;
  const FString finished = FinishedPreDownloadFolder();
  // Starts as a failure, so a missing target folder or a record that cannot be printed takes the
  // same path below as a failed install.
  EPreDownloadInstall installed = EPreDownloadInstall::SaveFailed;
  if (!finished.empty() &&
      WriteGameAssetVersionJson(RemotePreGameAssetVersionInfoList, recordText)) {
    installed = InstallFinishedPreDownload(
        FPreDownloadFolders{UCommonFunctionLibrary::GetTempPreGameFilePath(),
                            UCommonFunctionLibrary::GetTempPreGameVersionFilePath(),
                            eng::paths::join(finished, "PreGameFiles"),
                            UCommonFunctionLibrary::GetPreGameVersionFilePath()},
        recordText);
  }
  // Cleared before the result is looked at, so success and failure both leave the busy state and
  // the pre-download can be started again.
  bPreDownloading = false;
  DownloadingPreGameVersion.clear();
  if (installed != EPreDownloadInstall::Done) {
    // Nothing is claimed: the staging stays for the next start of the pre-download.
    ZL_LOG(LogTemp, Error, "Save PreGame Asset Version File Failed");
    ReportPreDownloadFailure("Save PreGame Asset Version File Failed");
    return;
  }
  ZL_LOG(LogTemp, Log, "Save PreGame Asset Version File Success");
  bPreDownloadSuccess = true;
  OnPreDownloadAvailableEvent.broadcast(true);
  UploadTrackLog(
      kPreDownloadEndEventName,
      MakePreDownloadEndProperties(PreDownloadEventInfo(), true, "", eng::DateTime::utcNow()));
}

// Sends the same event name as the success in FinishPreDownload; the false flag and the reason
// tell the two apart. It changes no state, so callers reset bPreDownloading themselves.
void UUpdateGameInstanceSubsystem::ReportPreDownloadFailure(const FString& FailReason) {
  UploadTrackLog(kPreDownloadEndEventName,
                 MakePreDownloadEndProperties(PreDownloadEventInfo(), false, FailReason,
                                              eng::DateTime::utcNow()));
}

// Collects what success and failure events share. The start time comes from the last
// StartPreDownloadGame; the end time is passed separately by the caller at the moment of sending.
FPreDownloadEventInfo UUpdateGameInstanceSubsystem::PreDownloadEventInfo() const {
  FPreDownloadEventInfo info;
  info.GameVersion = GetCurrentGameVersion();
  info.Language = UCommonFunctionLibrary::GetCurrentLanguage();
  info.PackageSize = PreGameTotalSize;
  info.DownloadStart = PreDownloadStartTime;
  return info;
}

// ---------------------------------------------------------------------------------------------
// The pre-download's archives: the shared download track on the pre-download members.

FAssetDownloadTrack UUpdateGameInstanceSubsystem::PreGameDownloadTrack() {
  return FAssetDownloadTrack{.CurrentSize = PreGameCurrentSize,
                             .LastCurrentSize = PreLastGameCurrentSize,
                             .DownloadedSize = PreGameDownloadedSize,
                             .AssetSizeMap = PreGameAssetSizeMap,
                             .TotalAssetSizeMap = PreGameTotalAssetSizeMap,
                             .AssetQueue = PreGameAssetQueue,
                             .PlannedCount = PreGameAssetPlannedCount,
                             .FinishedCount = PreGameAssetFinishedCount,
                             .DownloadingVersion = DownloadingPreGameVersion,
                             .bBusy = bPreDownloading,
                             .DownloadErrorCode = DownloadErrorCode,
                             .StagingFolder = UCommonFunctionLibrary::GetTempGameFilePath(true),
                             .SuccessLogFormat = "PreDownloadGameAsset Success %d/%d",
                             .FailureLogFormat = "PreDownloadGame %s Failed Error Code: %d",
                             .bBusyAgainOnSuccess = true};
}

void UUpdateGameInstanceSubsystem::DownloadPreGameAssets(const FString& InVersionStr) {
  if (RemotePreGameAssetVersionInfoList.GameVersionList.empty()) {
    // No record of the next version was loaded by a check: nothing to plan against.
    ZL_LOG(LogTemp, Error, "PreDownloadGameVersionList Empty");
    bPreDownloading = false;
    ReportPreDownloadFailure("PreDownloadGameVersionList Empty");
    return;
  }
  // The archives of the next version that the current remote version lacks (not measured
  // against the installed game); no size accounting.
  int64_t total = 0, current = 0, downloaded = 0;
  // The three counters are locals that are thrown away, so this diff changes none of the
  // subsystem's own size counters. The leading :: selects the free function.
  const std::vector<FString> names =
      ::DiffGameAssetVersionList(RemoteGameAssetVersionInfoList, RemotePreGameAssetVersionInfoList,
                                 false, false, "", FDiffCounters{total, current, downloaded});
  FAssetDownloadTrack track = PreGameDownloadTrack();
  const int32_t queued = StartTrackDownload(
      track, names, RemotePreGameAssetVersionInfoList, DownloadedPreGameAssetVersionInfoList,
      InVersionStr, [&](const FString& name) { RequestPreGameAsset(name, InVersionStr); });
  // With nothing queued no completion callback will arrive to end the run, so it is finished here.
  // This happens, for example, when every planned archive is already downloaded.
  if (queued == 0) FinishPreDownload();
}

void UUpdateGameInstanceSubsystem::RequestPreGameAsset(const FString& Name,
                                                       const FString& InVersionStr) {
  FAssetDownloadTrack track = PreGameDownloadTrack();
  RequestTrackAsset(track, *Http(), Name, InVersionStr,
                    BindWeakComplete([this, InVersionStr](const FString& Url, bool bSuccess,
                                                          int32_t Code, const FHttpContent&) {
                      PreDownloadGameAsset(InVersionStr, Url, bSuccess, Code);
                    }),
                    BindWeakProgress([this](const FString& Url, int64_t Received, int64_t Total) {
                      FAssetDownloadTrack progressTrack = PreGameDownloadTrack();
                      OnTrackAssetProgress(progressTrack, Url, Received, Total);
                    }));
}

void UUpdateGameInstanceSubsystem::PreDownloadGameAsset(const FString& InVersionStr,
                                                        const FString& Url, bool bSuccess,
                                                        int32_t Code) {
  FAssetDownloadTrack track = PreGameDownloadTrack();
  // The track does the bookkeeping and says what is left to do here: Finished installs the result,
  // Failed switches the CDN, and the other two results need no action from the subsystem.
  switch (OnTrackAssetComplete(track, *Http(), InVersionStr, Url, bSuccess, Code)) {
    case EAssetCompleteResult::Finished:
      FinishPreDownload();
      break;
    case EAssetCompleteResult::Failed:
      OnSetClickEventsEnabled.broadcast(false);
      SwitchCDN();
      break;
    case EAssetCompleteResult::Continue:
    case EAssetCompleteResult::Cancelled:
      break;
  }
}

void UUpdateGameInstanceSubsystem::PausePreDownloadGame() {
  FAssetDownloadTrack track = PreGameDownloadTrack();
  PauseTrackDownload(track, *Http());
}

// The game version check of UUpdateGameInstanceSubsystem: the examine file, the version list,
// the package version and the base-version record, in check mode (answered with
// OnGetRemoteGameVersionEvent) or download mode (going on into the game download).
#include "launcher/update/UpdateGameInstanceSubsystem.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/ExamineFile.h"
#include "launcher/update/GameAssetDiff.h"
#include "launcher/update/GameVersionText.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherGameInstanceEvents.h"
#include "launcher/update/PackageBaseVersion.h"

namespace {

// Process-wide: the examine file is requested at most once per run.
std::atomic<bool> bExamineFileRequested{false};

// A response body as text: up to its first NUL byte.
FString BodyText(const FHttpContent& body) {
  // The cut keeps trailing bytes out of the JSON readers and the log texts: a body of "{}", a NUL
  // and "x" becomes "{}". A body without a NUL is returned whole, and one that starts with a NUL
  // becomes empty.
  const std::size_t nul = body.find('\0');
  return nul == FHttpContent::npos ? body : body.substr(0, nul);
}

}  // namespace

// Entry of the chain. While a check runs, a second call is dropped without an event, even when it
// asks for download mode and the running one is a plain check. The flag is cleared by
// FailCheckChain or at the end of a plain check in DownloadGameBaseVersion; in download mode it is
// still set when DownloadGameAssets takes over.
void UUpdateGameInstanceSubsystem::CheckGameVersion(bool bDownloadMode) {
  if (bGameChecking) return;
  bGameChecking = true;
  if (bDownloadMode) bDownloadSuccess = false;
  CheckIsExamineMode(bDownloadMode);
}

void UUpdateGameInstanceSubsystem::CheckIsExamineMode(bool bDownloadMode) {
  // exchange sets the flag and returns its old value in one step, so the first caller sends the
  // request and later checks go straight to the version list. The flag is set before the answer is
  // known: a failed examine request is not tried again in this run.
  if (bExamineFileRequested.exchange(true)) {
    RealCheckRemoteGameVersion(bDownloadMode);
    return;
  }
  const FString cdn = UCommonFunctionLibrary::GetCDNUrl();
  const FString path = UCommonFunctionLibrary::GetExamineModeUrl();
  ZL_LOG(LogTemp, Log, "CheckIsExamineMode %s", cdn + path);
  RequestRemoteFile(cdn, path, "",
                    [this, bDownloadMode](const FString&, bool bSuccess, int32_t Code,
                                          const FHttpContent& Content) {
                      OnExamineFileResponse(bDownloadMode, bSuccess, Code, Content);
                    });
}

// The examine file is optional. A failed request, a body that is not JSON, a missing version and a
// version that differs all end in the same call to RealCheckRemoteGameVersion, so none of them
// stops the check or reports a download failure.
void UUpdateGameInstanceSubsystem::OnExamineFileResponse(bool bDownloadMode, bool bSuccess,
                                                         int32_t Code,
                                                         const FHttpContent& Content) {
  if (bSuccess) {
    ZL_LOG(LogTemp, Log, "CheckIsExamineMode Success %d", int(bDownloadMode));
    const FString body = BodyText(Content);
    int64_t examine = 0;
    switch (ReadExamineFile(body, examine, ERefusalLog::Caller)) {
      case EExamineFile::NotJson:
        ZL_LOG(LogTemp, Error, "CheckIsExamineMode Json Parsed Failed: %s", body);
        break;
      case EExamineFile::NoVersion:
        break;
      case EExamineFile::Version: {
        // The integer division drops the last five digits: a PatchVersion of 1234567 gives 12, so
        // an examine version of 12 matches every patch from 1200000 to 1299999.
        const int64_t current = GetDeveloperSettings()->PatchVersion / 100000;
        ZL_LOG(LogTemp, Log, "CheckIsExamineMode ExaminVersion: %lld CurrentVersion: %lld",
               static_cast<long long>(examine), static_cast<long long>(current));
        // Both the mode and the CDN must change before RealCheckRemoteGameVersion runs below,
        // because that method asks for the CDN and the list URL at the moment it is called. Moved
        // after it, the version list would still be requested with the old settings.
        if (examine == current) {
          UCommonFunctionLibrary::SetExamineMode(true);
          ZL_LOG(LogTemp, Log, "CheckIsExamineMode Set Examine Mode True");
          SwitchCDN();
        }
        break;
      }
    }
  } else {
    ZL_LOG(LogTemp, Error, "CheckIsExamineMode Failed Error Code: %d", Code);
  }
  RealCheckRemoteGameVersion(bDownloadMode);
}

void UUpdateGameInstanceSubsystem::RealCheckRemoteGameVersion(bool bDownloadMode) {
  const FString cdn = UCommonFunctionLibrary::GetCDNUrl();
  const FString path = UCommonFunctionLibrary::GetRemoteGameVersionListUrl();
  const FString save = eng::paths::join(UCommonFunctionLibrary::GetLocalTempPatchPath(),
                                        UCommonFunctionLibrary::GetVersionFileName());
  ZL_LOG(LogTemp, Log, "RealCheckRemoteGameVersion %s", cdn + path);
  RequestRemoteFile(cdn, path, save,
                    [this, bDownloadMode](const FString&, bool bSuccess, int32_t Code,
                                          const FHttpContent& Content) {
                      DownloadGameVersionList(bDownloadMode, bSuccess, Code, Content);
                    });
}

// Common end of every failed step. The flag is cleared before the broadcast, so a handler that
// calls CheckGameVersion from the event is not turned away. A plain check ends here silently: no
// event, no report and no CDN switch, whatever bSwitchCdn says. Callers pass true for a failed
// transfer and false for an answer that arrived but could not be used; in that second case Code is
// still the transfer's own code, and Reason tells what went wrong.
void UUpdateGameInstanceSubsystem::FailCheckChain(bool bDownloadMode, int32_t Code,
                                                  const FString& Reason, bool bSwitchCdn) {
  bGameChecking = false;
  if (!bDownloadMode) return;
  OnDownloadFailedEvent.broadcast(Code);
  ReportGameDownloadFailure(Reason);
  if (bSwitchCdn) SwitchCDN();
}

void UUpdateGameInstanceSubsystem::DownloadGameVersionList(bool bDownloadMode, bool bSuccess,
                                                           int32_t Code,
                                                           const FHttpContent& Content) {
  if (!bSuccess) {
    const FString reason = eng::format("DownloadGameVersionList Failed Error Code: %d", Code);
    FailCheckChain(bDownloadMode, Code, reason, true);
    ZL_LOG(LogTemp, Error, "%s", reason);
    return;
  }
  ZL_LOG(LogTemp, Log, "DownloadGameVersionList Success %d", int(bDownloadMode));
  const FString body = BodyText(Content);
  // Emptied before reading, so entries of an earlier check cannot mix with the new list. After a
  // failed read the old list is gone as well.
  RemoteGameVersionList = FVersionList{};
  if (!ReadVersionListJson(body, RemoteGameVersionList, ERefusalLog::Caller)) {
    const FString reason = "DownloadGameVersionList Json Parsed Failed: " + body;
    FailCheckChain(bDownloadMode, Code, reason, false);
    ZL_LOG(LogTemp, Error, "%s", reason);
    return;
  }
  ULauncherDeveloperSettings* dev = GetDeveloperSettings();
  FVersionInfo chosen;
  // A list without any entry of the configured patch key counts as an empty list.
  if (RemoteGameVersionList.VersionList.empty() ||
      !ChooseGameVersion(RemoteGameVersionList, dev->PatchKey, chosen)) {
    const FString reason = "DownloadGameVersionList VersionList Num 0 [" + body + "]";
    FailCheckChain(bDownloadMode, Code, reason, false);
    ZL_LOG(LogTemp, Error, "%s", reason);
    return;
  }
  NewGameVersionInfo = chosen;
  // The old text has to be copied before the next line overwrites it, or the comparison below
  // would find no change. From here on GameVersion names the version chosen from the remote list,
  // even in a plain check that installs nothing. The settings are saved on every pass, but
  // BroadcastApplySettings runs just when the text differs by more than letter case.
  const FString oldVersion = dev->GameVersion;
  dev->GameVersion = FullVersionText(NewGameVersionInfo);
  dev->saveConfig();
  if (!eng::iequals(oldVersion, dev->GameVersion)) {
    if (ILauncherGameInstanceEvents* events = GameInstanceEvents())
      events->BroadcastApplySettings();
  }
  GetRemoteGameVersion(bDownloadMode);
  ZL_LOG(LogTemp, Log, "CheckRemoveGameVersion %d %d %d", NewGameVersionInfo.PatchVersion,
         dev->PatchVersion, int(bDownloadMode));
}

void UUpdateGameInstanceSubsystem::GetRemoteGameVersion(bool bDownloadMode) {
  const FString cdn = UCommonFunctionLibrary::GetCDNUrl();
  const FString path = UCommonFunctionLibrary::GetRemoteCurrentGameVersionUrl();
  ZL_LOG(LogTemp, Log, "GetRemoteGameVersion %s", cdn + path);
  RequestRemoteFile(cdn, path, "",
                    [this, bDownloadMode](const FString&, bool bSuccess, int32_t Code,
                                          const FHttpContent& Content) {
                      OnRemoteGameVersionResponse(bDownloadMode, bSuccess, Code, Content);
                    });
}

void UUpdateGameInstanceSubsystem::OnRemoteGameVersionResponse(bool bDownloadMode, bool bSuccess,
                                                               int32_t Code,
                                                               const FHttpContent& Content) {
  if (!bSuccess) {
    const FString reason = eng::format("GetRemoteGameVersion Failed Error Code: %d", Code);
    ZL_LOG(LogTemp, Error, "%s", reason);
    FailCheckChain(bDownloadMode, Code, reason, true);
    return;
  }
  ZL_LOG(LogTemp, Log, "GetRemoteGameVersion Success %d", int(bDownloadMode));
  FString version;
  // The version text read here is used twice: it forms the URL of the base-version record, and the
  // callback carries a copy of it on to DownloadGameAssets. A text that is refused ends the chain
  // before any URL is built from it.
  if (!ReadPackageBaseVersion(Content, version, ERefusalLog::Caller)) {
    const FString reason = "GetRemoteGameVersion Invalid Version Text: " + BodyText(Content);
    ZL_LOG(LogTemp, Error, "%s", reason);
    FailCheckChain(bDownloadMode, Code, reason, false);
    return;
  }
  ZL_LOG(LogTemp, Log, "Remote Game Version String: %s", version);
  const FString cdn = UCommonFunctionLibrary::GetCDNUrl();
  const FString path = UCommonFunctionLibrary::GetRemoteGameBaseVersionUrl(version);
  // This is the path LoadLocalGameVersionFile reads the unfinished-download record from, and the
  // one DownloadGameBaseVersion removes and rewrites when that record is out of date.
  const FString save = UCommonFunctionLibrary::GetTempGameVersionFilePath();
  RequestRemoteFile(cdn, path, save,
                    [this, bDownloadMode, version](const FString& Url, bool bOk, int32_t C,
                                                   const FHttpContent& Body) {
                      DownloadGameBaseVersion(bDownloadMode, version, Url, bOk, C, Body);
                    });
}

void UUpdateGameInstanceSubsystem::DownloadGameBaseVersion(bool bDownloadMode,
                                                           const FString& VersionStr,
                                                           const FString& Url, bool bSuccess,
                                                           int32_t Code,
                                                           const FHttpContent& Content) {
  if (!bSuccess) {
    ZL_LOG(LogTemp, Error, "DownloadGameBaseVersion Failed Error Code: %s %d", Url, Code);
    FailCheckChain(bDownloadMode, Code,
                   eng::format("DownloadGameBaseVersion Failed Error Code: %d", Code), true);
    return;
  }
  const FString body = BodyText(Content);
  ZL_LOG(LogTemp, Log, "DownloadGameBaseVersion Success %s", body);
  RemoteGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
  if (!ReadGameAssetVersionJson(body, RemoteGameAssetVersionInfoList, ERefusalLog::Caller)) {
    const FString reason = "DownloadGameBaseVersion Json Parsed Failed: " + body;
    ZL_LOG(LogTemp, Error, "%s", reason);
    FailCheckChain(bDownloadMode, Code, reason, false);
    return;
  }
  for (const auto& [key, list] : RemoteGameAssetVersionInfoList.GameVersionList) {
    ZL_LOG(LogTemp, Log, "RemoteGameAssetVersionInfoList %s %d", key,
           int(list.GameVersionList.size()));
  }
  // The total is cleared first because the next diff is asked to count it (bCountTotal is true).
  // The second diff passes false, so the total describes the comparison with the installed record
  // and not the one with the unfinished download.
  GameTotalSize = 0;
  const std::vector<FString> needed = DiffGameAssetVersionList(
      LocalGameAssetVersionInfoList, RemoteGameAssetVersionInfoList, false, true, false);
  const std::vector<FString> stale = DiffGameAssetVersionList(
      DownloadingGameAssetVersionInfoList, RemoteGameAssetVersionInfoList, true, false, false);
  // The unfinished download no longer matches the remote record, so its progress is worthless: the
  // record in memory, the size map and the counters start over together with the files. The order
  // on disk matters. The old record goes first and the new one is written after the staging folder
  // is removed, so an interruption in between leaves no record that vouches for leftover files.
  // Content is written as received, not the text cut at a NUL.
  if (!stale.empty()) {
    DownloadingGameAssetVersionInfoList = RemoteGameAssetVersionInfoList;
    GameAssetSizeMap.clear();
    GameDownloadedSize = 0;
    LastGameCurrentSize = 0;
    const FString record = UCommonFunctionLibrary::GetTempGameVersionFilePath();
    if (eng::files::exists(record)) eng::files::remove(record);
    const FString staging = UCommonFunctionLibrary::GetTempGameFilePath(false);
    if (eng::files::dirExists(staging)) eng::files::removeTree(staging);
    eng::files::writeAtomic(record, Content);
  }
  // Download mode goes on even when nothing is needed, and leaves bGameOutOfVersion and its event
  // untouched; the result of the first diff matters to a plain check alone.
  if (bDownloadMode) {
    DownloadGameAssets(VersionStr);
    return;
  }
  bGameOutOfVersion = !needed.empty();
  if (ILauncherGameInstanceEvents* events = GameInstanceEvents()) {
    events->OnGetRemoteGameVersionEvent.broadcast(bGameOutOfVersion);
  }
  // An outdated game loses its pipeline caches, which belong to the version about to be replaced,
  // and has any pre-download offer withdrawn. Looking for a pre-download makes sense once the
  // installed game is current. A cache file that cannot be deleted is logged and the loop
  // continues.
  if (bGameOutOfVersion) {
    const FString saved =
        eng::paths::join(UCommonFunctionLibrary::GetGameLocation(), "Zelan", "Saved");
    for (const std::string& rel : eng::files::listFilesRecursive(saved)) {
      if (!eng::iendsWith(rel, ".ushaderprecache")) continue;
      const FString file = eng::paths::join(saved, rel);
      if (eng::files::remove(file)) {
        ZL_LOG(LogTemp, Log, "Deleted PSO cache file: %s", file);
      } else {
        ZL_LOG(LogTemp, Warning, "Failed to delete PSO cache file: %s", file);
      }
    }
    OnPreDownloadAvailableEvent.broadcast(false);
  } else {
    GetRemotePreGameVersion(false);
  }
  // Cleared last: a handler of the events above that calls CheckGameVersion during its broadcast
  // is still turned away.
  bGameChecking = false;
}

std::vector<FString> UUpdateGameInstanceSubsystem::DiffGameAssetVersionList(
    const FGameAssetVersionPatchKeyList& Base, const FGameAssetVersionPatchKeyList& Remote,
    bool bAgainstDownloading, bool bCountTotal, bool bPreDownload) {
  // bPreDownload must select the counters and the temporary folder together, or the progress of
  // one download would be measured against the files of the other. The leading :: below reaches
  // the free function, since the method's own name hides it here.
  FDiffCounters counters =
      bPreDownload ? FDiffCounters{PreGameTotalSize, PreGameCurrentSize, PreGameDownloadedSize}
                   : FDiffCounters{GameTotalSize, GameCurrentSize, GameDownloadedSize};
  return ::DiffGameAssetVersionList(Base, Remote, bAgainstDownloading, bCountTotal,
                                    UCommonFunctionLibrary::GetTempGameFilePath(bPreDownload),
                                    counters);
}

// Both values outlive the subsystem object. Without this reset, a second test in the same process
// would skip the examine request and could inherit examine mode from the first.
void UUpdateGameInstanceSubsystem::ResetProcessStateForTesting() {
  bExamineFileRequested = false;
  UCommonFunctionLibrary::SetExamineMode(false);
}

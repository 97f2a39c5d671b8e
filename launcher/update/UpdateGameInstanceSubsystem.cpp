// UUpdateGameInstanceSubsystem's lifetime, start-up, tick and periodic check, the version texts
// it shows, and the helpers every step shares (weakly bound HTTP callbacks, the analytics sink,
// the game instance's events). Each step of the update has its own file:
//   UpdateSubsystemRecords.cpp       the local version records
//   UpdateSubsystemCdn.cpp           CDN choice and the speed test
//   UpdateSubsystemVersionCheck.cpp  the game version check chain
//   UpdateSubsystemDownload.cpp      the game download
//   UpdateSubsystemInstall.cpp       extraction and the installed record
//   UpdateSubsystemVertify.cpp       verification and repair
//   UpdateSubsystemPreDownload.cpp   the pre-download of the next version
//   UpdateSubsystemUpdateLogs.cpp    the update logs
//   UpdateSubsystemLauncherVersion.cpp  the launcher update check and update size
#include "launcher/update/UpdateGameInstanceSubsystem.h"

#include "engine/core/Log.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/update/ActiveWindowQuery.h"
#include "launcher/update/GameVersionText.h"
#include "launcher/update/KillProcessByName.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherGameInstanceEvents.h"

UUpdateGameInstanceSubsystem::UUpdateGameInstanceSubsystem()
    : UpdateWidgetClass(eng::ui::loadWidgetClass(kUpdateTipsClassPath)) {}

UUpdateGameInstanceSubsystem::~UUpdateGameInstanceSubsystem() {
  StopVertifyWorkers();
  AliveToken.reset();
  UnZipThread.reset();
}

void UUpdateGameInstanceSubsystem::deinitialize() {
  // A verification stopped part-way reports nothing.
  StopVertifyWorkers();
  // Ends a running archiver child and joins "F7ZThread"; tasks it posted are dropped.
  UnZipThread.reset();
  AliveToken.reset();
}

ILauncherGameInstanceEvents* UUpdateGameInstanceSubsystem::GameInstanceEvents() const {
  return dynamic_cast<ILauncherGameInstanceEvents*>(
      const_cast<UUpdateGameInstanceSubsystem*>(this)->getGameInstance());
}

FHttpServiceCompleteDelegate UUpdateGameInstanceSubsystem::BindWeakComplete(
    std::function<void(const FString&, bool, int32_t, const FHttpContent&)> Fn) {
  FHttpServiceCompleteDelegate d;
  if (AliveToken) d.bindWeak(AliveToken, std::move(Fn));
  return d;
}

void UUpdateGameInstanceSubsystem::UploadTrackLog(const FString& EventName,
                                                  const FString& Properties) {
  if (TrackLogSink) TrackLogSink(EventName, Properties);
}

FHttpServiceProgressDelegate UUpdateGameInstanceSubsystem::BindWeakProgress(
    std::function<void(const FString&, int64_t, int64_t)> Fn) {
  FHttpServiceProgressDelegate d;
  if (AliveToken) d.bindWeak(AliveToken, std::move(Fn));
  return d;
}

void UUpdateGameInstanceSubsystem::RequestRemoteFile(
    const FString& Cdn, const FString& Url, const FString& SavePath,
    std::function<void(const FString&, bool, int32_t, const FHttpContent&)> OnComplete) {
  ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s SavePath: %s", Cdn, Url, SavePath);
  Http()->AddRequest(Cdn, Url, SavePath, BindWeakComplete(std::move(OnComplete)),
                     FHttpServiceProgressDelegate(), 0, false);
}

bool UUpdateGameInstanceSubsystem::KillProcessByName(const FString& Name) {
  return ::KillProcessByName(Name);
}

// ---------------------------------------------------------------------------------------------
// Start-up, tick and the periodic check.

void UUpdateGameInstanceSubsystem::Initialize() {
  GetDefaultCDNUrl();
  if (ILauncherGameInstanceEvents* events = GameInstanceEvents()) {
    events->OnGameLocationChangedEvent.addWeak(
        AliveToken, [this](const FString&) { LoadLocalGameVersionFile(); });
    events->OnGameLanguageChangedEvent.addWeak(AliveToken, [this](const FString&) {
      AllUpdateContents.clear();
      RequestAllUpdateContent();
    });
  }
  OnPreDownloadFailedEvent.addWeak(
      AliveToken, [this](const FString& Reason) { ReportPreDownloadFailure(Reason); });
  LoadLocalGameVersionFile();
  if (!bGameChecking) {
    bGameChecking = true;
    CheckIsExamineMode(false);
  }
  if (!bLauncherChecking) {
    bLauncherChecking = true;
    RealCheckLauncherVersion(false);
  }
  RequestAllUpdateContent();
  // The periodic check; skipped once the subsystem is gone. The handle is not kept.
  if (eng::GameInstance* gi = getGameInstance()) {
    gi->timers().setTimer(
        std::weak_ptr<const void>(AliveToken), [this] { PeriodicUpdateCheck(); },
        GetDeveloperSettings()->CheckUpdateIntervalTime, true, -1.f);
  }
}

void UUpdateGameInstanceSubsystem::PeriodicUpdateCheck() {
  if (IsWindowMinimized()) {
    ZL_LOG(LogTemp, Log, "UpdateGameInstanceSubsystem IsWindowMinimized");
    return;
  }
  if (bGameChecking || bPreDownloading) return;
  if (!bLauncherChecking) {
    bLauncherChecking = true;
    RealCheckLauncherVersion(false);
  }
  if (!bGameChecking) {
    bGameChecking = true;
    CheckIsExamineMode(false);
  }
}

bool UUpdateGameInstanceSubsystem::IsWindowMinimized() const {
  IActiveWindowQuery& query = GetActiveWindowQuery();
  return !query.HasActiveWindow() || query.IsActiveWindowMinimized();
}

void UUpdateGameInstanceSubsystem::Tick(float DeltaSeconds) {
  UHttpService* http = Http();
  http->TickService(DeltaSeconds);
  if (DownloadErrorCode != -1 && http->IsIdle()) {
    const int32_t code = DownloadErrorCode;
    DownloadingGameVersion.clear();
    DownloadingPreGameVersion.clear();
    OnSetClickEventsEnabled.broadcast(true);
    SwitchCDN();
    bGameChecking = false;
    ZL_LOG(LogTemp, Error, "DownloadGame Failed Error Code: %d", code);
    OnDownloadGameFailedEvent.broadcast(code);
    OnDownloadFailedEvent.broadcast(code);
    DownloadErrorCode = -1;
  }
}

FString UUpdateGameInstanceSubsystem::GetCurrentGameVersion() const {
  return SwapFirstTwoVersionParts(GetDeveloperSettings()->CurrentGameVersion, 4);
}

FString UUpdateGameInstanceSubsystem::GetNewGameVersion() const {
  const FVersionInfo* best = nullptr;
  int32_t bestKey = -1;
  for (const auto& [key, info] : RemoteGameVersionList.VersionList) {
    if (key >= 0 && key > bestKey) {
      bestKey = key;
      best = &info;
    }
  }
  const FString text = best ? eng::format("%d.%d.%d", best->Major, best->Minor, best->Revamp)
                            : GetDeveloperSettings()->GameVersion;
  return SwapFirstTwoVersionParts(text, 3);
}

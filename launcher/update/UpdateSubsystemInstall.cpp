// Extraction and installation of UUpdateGameInstanceSubsystem: the "F7ZThread" run over the
// staged archives, its outcome on the main thread, the failure path and the installed record.
#include "launcher/update/UpdateGameInstanceSubsystem.h"

#include <thread>

#include "engine/app/MainThread.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/os/Registry.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/GameDownloadEvent.h"
#include "launcher/update/GameVersionText.h"
#include "launcher/update/LauncherDeveloperSettings.h"

void UUpdateGameInstanceSubsystem::StartUnZipThread() {
  bUnZiping = true;
  bGameChecking = true;
  KillProcessByName("Zelan.exe");
  KillProcessByName("Zelan-Win64-Shipping.exe");
  StartExtraction();
}

void UUpdateGameInstanceSubsystem::StartExtraction() {
  if (UnZipThread) UnZipThread->StopAndJoin();  // a finished earlier run
  FExtractionJob job;
  job.StagingFolder = UCommonFunctionLibrary::GetTempGameFilePath(false);
  job.GameFolder = UCommonFunctionLibrary::GetGameLocation();
  job.ArchiverPath = eng::paths::join(UCommonFunctionLibrary::GetLauncherDir(), "7-Zip", "7z.exe");
  job.Planned = DownloadedGameAssetVersionInfoList;
  job.Target = DownloadingGameAssetVersionInfoList;
  job.AlreadyUnpacked = UnpackedThisDownload;
  job.EventInfo = GameDownloadEndEventInfo();
  LastExtractionJob = job;

  std::weak_ptr<int> alive = AliveToken;
  FTrackLogSink sink = TrackLogSink;
  auto runnable = std::make_unique<F7ZRunnable>(
      std::move(job), [this](int32_t p) { Percentage.store(p); },
      [sink](const FString& name, const FString& props) {
        if (sink) sink(name, props);
      },
      [this, alive](FExtractionOutcome outcome) {
        eng::postToMainThread(alive, [this, outcome = std::move(outcome)]() mutable {
          OnExtractionOutcome(std::move(outcome));
        });
      });
  UnZipThread = std::make_unique<FExtractionThread>(std::move(runnable));
}

void UUpdateGameInstanceSubsystem::OnExtractionOutcome(FExtractionOutcome Outcome) {
  for (FString& name : Outcome.Unpacked) UnpackedThisDownload.push_back(std::move(name));
  switch (Outcome.Result) {
    case EExtractionResult::Succeeded:
      SaveGameAssetVersionFile();
      break;
    case EExtractionResult::CheckFailed:
      HandleUnZipFailure(false);
      break;
    case EExtractionResult::ArchiverFailed:
      HandleUnZipFailure(true);
      break;
    case EExtractionResult::Stopped:
      break;
  }
}

void UUpdateGameInstanceSubsystem::PostUnZipFailure(bool bUnzipFailed) {
  std::weak_ptr<int> alive = AliveToken;
  eng::postToMainThread(alive, [this, bUnzipFailed] { HandleUnZipFailure(bUnzipFailed); });
}

void UUpdateGameInstanceSubsystem::HandleUnZipFailure(bool bUnzipFailed) {
  SwitchCDN();
  bGameChecking = false;
  bUnZiping = false;
  bUnZipSuccess = false;
  OnUnZipFailedEvent.broadcast(bUnzipFailed);
}

void UUpdateGameInstanceSubsystem::SaveGameAssetVersionFile() {
  FString text;
  // The installed record is replaced atomically: a failed save keeps the old one.
  if (!WriteGameAssetVersionJson(RemoteGameAssetVersionInfoList, text) ||
      !UCommonFunctionLibrary::SaveFile(UCommonFunctionLibrary::GetGameVersionFilePath(), text)) {
    ZL_LOG(LogTemp, Error, "Save Game Asset Version File Failed");
    UploadTrackLog(GameDownloadEndEventName(LastExtractionJob.EventInfo.bGameUpdate),
                   MakeGameDownloadEndProperties(LastExtractionJob.EventInfo, false,
                                                 "Save Game Asset Version File Failed",
                                                 eng::DateTime::utcNow()));
    HandleUnZipFailure(true);
    return;
  }
  ZL_LOG(LogTemp, Log, "Save Game Asset Version File Success");
  UploadTrackLog(GameDownloadEndEventName(LastExtractionJob.EventInfo.bGameUpdate),
                 MakeGameDownloadEndProperties(LastExtractionJob.EventInfo, true,
                                               "UnzipFailed : ", eng::DateTime::utcNow()));
  bGameChecking = false;
  bUnZipSuccess = true;
  bUnZiping = false;
  UnpackedThisDownload.clear();
  eng::files::remove(UCommonFunctionLibrary::GetTempGameVersionFilePath());
  eng::files::removeTree(UCommonFunctionLibrary::GetTempGameFilePath(false));
  LoadLocalGameVersionFile();
  ULauncherDeveloperSettings* dev = GetDeveloperSettings();
  dev->GameVersion = FullVersionText(NewGameVersionInfo);
  dev->CurrentGameVersion = dev->GameVersion;
  dev->saveConfig();
  // The game runs as administrator: the compatibility-layer value of its executable's path.
  FString exe = eng::paths::join(UCommonFunctionLibrary::GetGameLocation(), "Zelan.exe");
  exe = eng::replaceAll(exe, "/", "\\");
  eng::os::Registry().setString(
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers",
      exe, "~ RUNASADMIN");
}

void UUpdateGameInstanceSubsystem::WaitForExtractionThread() {
  if (UnZipThread) {
    while (!UnZipThread->IsFinished()) std::this_thread::yield();
  }
}

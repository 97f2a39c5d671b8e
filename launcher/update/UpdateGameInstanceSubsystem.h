// The launcher's update engine in one object: CDN choice, game and launcher version checks,
// download, extraction, verification, pre-download and update logs. One instance per game
// instance, created by the game instance before its own start-up steps, destroyed with it.
//
// Threads: everything runs on the main thread (start-up, tick, timers, HTTP completions, event
// handlers), except the extraction and verification workers, which share state with the main
// thread only under SubsystemLock (verification counters and FailedVertifyZipNames), through
// Percentage, and through tasks they post to the main thread. The version records are main-
// thread state.
//
// Events are multicast and raised on the main thread; handlers run in binding order. The
// widgets bind them in their construction.
//
// This file holds the whole data model of the class and the loaders of the local version
// records; the operations of the update flow are added next to them.
#pragma once

#include "engine/app/GameInstance.h"
#include "engine/core/Delegate.h"
#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "engine/core/Time.h"
#include "launcher/update/CDNWeightInfo.h"
#include "launcher/update/UpdateInfo.h"
#include "launcher/update/UpdateRecords.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

class FVertifyGameRunnable;  // a verification worker
class UUI_UpdateTips;        // the launcher update prompt (UI layer)

class UUpdateGameInstanceSubsystem : public eng::GameInstanceSubsystem {
 public:
  using FStringSet = std::unordered_set<FString, eng::CiHash, eng::CiEqual>;

  UUpdateGameInstanceSubsystem() = default;

  // Reads the installed record (reset first, so a game folder without one leaves it empty),
  // turns a finished pre-download record into the unfinished-download record, and reads that.
  // Always true.
  bool LoadLocalGameVersionFile();
  // Reads the finished pre-download record (kept when missing) and the unfinished pre-download
  // record (reset first). Always true.
  bool LoadLocalPreGameVersionFiles();
  // Before a repair download: rereads the installed and unfinished-download records and removes
  // every archive named in FailedVertifyZipNames from each patch key of both.
  void ReloadLocalGameVersionFiles();
  // Copies `FilePath` into `Folder` under its own name, replacing a file there, creating the
  // folder when needed. Logs the outcome.
  static bool CopyFileToFolder(const FString& FilePath, const FString& Folder);

  // --- Exposed to widgets and scripts (rw, ro or none as noted), in declaration order. ---

  std::vector<FCDNWeightInfo> CDNWeightData;                          // rw: launcher CDN table
  std::vector<FCDNWeightInfo> GameCDNWeightData;                      // rw: game CDN table
  eng::CiMap<int32_t> ExamineCDNsWeight;                              // examine CDN base -> weight
  FGameAssetVersionPatchKeyList RemoteGameAssetVersionInfoList;       // newest remote record
  FGameAssetVersionPatchKeyList LocalGameAssetVersionInfoList;        // installed game
  FGameAssetVersionPatchKeyList DownloadingGameAssetVersionInfoList;  // unfinished download
  FGameAssetVersionPatchKeyList DownloadedGameAssetVersionInfoList;   // the download plan
  FGameAssetVersionPatchKeyList RemotePreGameAssetVersionInfoList;
  FGameAssetVersionPatchKeyList LocalPreGameAssetVersionInfoList;
  FGameAssetVersionPatchKeyList DownloadingPreGameAssetVersionInfoList;
  FGameAssetVersionPatchKeyList DownloadedPreGameAssetVersionInfoList;
  // Creates the launcher update prompt; set by the UI layer, empty until then.
  std::function<std::shared_ptr<UUI_UpdateTips>()> UpdateWidgetClass;
  std::shared_ptr<UUI_UpdateTips> UpdateWidget;  // the prompt on screen, when shown
  int64_t GameCurrentSize = 0;                   // ro: bytes received so far
  int64_t LastGameCurrentSize = 0;               // ro: previous progress sample
  int64_t GameTotalSize = 0;                     // ro: bytes the download needs
  int64_t GameDownloadedSize = 0;                // ro: bytes of archives already complete
  bool bDownloadSuccess = false;                 // ro: every archive is in
  bool bUnZipSuccess = false;                    // ro: the extraction succeeded
  eng::CiMap<int64_t> GameAssetSizeMap;          // received bytes per request path
  eng::CiMap<int64_t> GameTotalAssetSizeMap;     // total bytes per request path
  eng::CiMap<int64_t> PreGameAssetSizeMap;
  eng::CiMap<int64_t> PreGameTotalAssetSizeMap;
  int64_t PreGameCurrentSize = 0;      // ro
  int64_t PreLastGameCurrentSize = 0;  // ro
  int64_t PreGameTotalSize = 0;        // ro
  int64_t PreGameDownloadedSize = 0;   // ro
  bool bPreDownloadSuccess = false;    // ro: a complete pre-download lies on disk
  // ro: extraction progress 0..100; written by the extraction thread without a lock.
  std::atomic<int32_t> Percentage{0};
  bool bUnZiping = false;                      // ro: the extraction runs
  int32_t VertifyAssetCount = 0;               // ro: files to verify
  int32_t VertifySuccessAssetCount = 0;        // ro: files examined so far; under SubsystemLock
  std::vector<FUpdateInfo> AllUpdateContents;  // ro: update logs, newest first

  // --- Native members, in declaration order. ---

  eng::CiMap<int32_t> CDNWeightMap;    // speed-test candidates: CDN base -> weight
  eng::CiMap<float> CDNSpeedMap;       // CDN base -> measured bytes per second
  std::vector<FString> CDNSwitchList;  // CDN bases still to try when switching
  FStringSet ExamineCDNCandidates;     // examine CDN bases not yet tried
  bool bGameUpdate = false;            // the game was installed when the download started
  bool bLauncherChecking = false;      // a launcher version check runs
  bool bGameOutOfVersion = false;      // the last check-mode game check found the game old
  bool bGameChecking = false;          // a game check, download or extraction runs
  bool bPreDownloading = false;        // a pre-download check or pre-download runs
  // Guards the verification counters, FailedVertifyZipNames and bVertifyReportPending.
  // Recursive: a holder may call helpers that take it again.
  std::recursive_mutex SubsystemLock;
  FVersionList LauncherVersionList;    // the launcher's remote version list
  FVersionList RemoteGameVersionList;  // the game's remote version list
  FVersionInfo NewGameVersionInfo;     // the game version chosen from RemoteGameVersionList

  eng::MulticastDelegate<int32_t> OnDownloadGameFailedEvent;        // (ErrorCode)
  eng::MulticastDelegate<bool> OnDownloadGameSuccessEvent;          // (true)
  eng::MulticastDelegate<bool> OnUnZipFailedEvent;                  // (bUnzipFailed)
  eng::MulticastDelegate<int32_t> OnDownloadFailedEvent;            // (ErrorCode)
  eng::MulticastDelegate<const FString&> OnPreDownloadFailedEvent;  // (reason)
  eng::MulticastDelegate<bool> OnPreDownloadAvailableEvent;         // (available)

  int32_t DownloadErrorCode = -1;     // first failure code of the running download; -1 none
  FString DownloadingGameVersion;     // version text of the running download
  FString DownloadingPreGameVersion;  // version text of the running pre-download

  // Game download.
  eng::DateTime GameDownloadStartTime;
  std::vector<FString> GameAssetQueue;  // archive names requested by the running download
  int32_t GameAssetPlannedCount = 0;
  int32_t GameAssetFinishedCount = 0;

  // Verification.
  std::vector<std::shared_ptr<FVertifyGameRunnable>> VertifyWorkers;
  // "zipName" of every file that failed verification (duplicates possible); under SubsystemLock.
  std::vector<FString> FailedVertifyZipNames;
  int32_t FinishedVertifyWorkers = 0;  // under SubsystemLock
  bool bVertifyReportPending = false;  // under SubsystemLock

  // Pre-download.
  eng::DateTime PreDownloadStartTime;
  std::vector<FString> PreGameAssetQueue;
  int32_t PreGameAssetPlannedCount = 0;
  int32_t PreGameAssetFinishedCount = 0;

  // Launcher update size.
  eng::CiMap<FPakFileInfo> LauncherUpdatePakFiles;  // join(patch version, pak name) -> pak
  int32_t LauncherPakListAnswers = 0;
  bool bLauncherFullPackage = false;
  int64_t LauncherUpdateSize = 0;
};

// The launcher's update engine in one object: CDN choice, game and launcher version checks,
// download, extraction, verification, pre-download and update logs. One instance per game
// instance, created by the game instance before its own start-up steps, destroyed with it.
//
// Threads: everything runs on the main thread (start-up, tick, timers, HTTP completions, event
// handlers), except the extraction and verification workers, which share state with the main
// thread only under SubsystemLock (verification counters and FailedVertifyZipNames), through
// Percentage, and through tasks they post to the main thread. The version records are main-
// thread state. The extraction run ("F7ZThread") works on a snapshot of what it reads
// (FExtractionJob), sends its failure end event to analytics itself, and posts its outcome to
// the main thread through a weak owner token, so a task that arrives after the subsystem went
// away is dropped. deinitialize() ends a running archiver child and joins the thread.
//
// Events are multicast and raised on the main thread; handlers run in binding order. The
// widgets bind them in their construction. Every HTTP completion is delivered by UHttpService
// inside Tick() and is bound weakly to the subsystem.
//
// Seams: randomness (SetRandomSource), the analytics sink (SetTrackLogSink), the player
// controller's click events (OnSetClickEventsEnabled), the active-window query
// (ActiveWindowQuery.h) and, for the CDN tables, the overridable Get...CDNData events whose
// default reads the shipped Config/CDNWeight.json. Time comes from eng::clock().
#pragma once

#include "engine/app/GameInstance.h"
#include "engine/app/Tickable.h"
#include "engine/core/Delegate.h"
#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "engine/core/Time.h"
#include "launcher/update/AssetDownloadTrack.h"
#include "launcher/update/CDNWeightInfo.h"
#include "launcher/update/F7ZRunnable.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/PreDownloadEvent.h"
#include "launcher/update/RandomSource.h"
#include "launcher/update/UpdateInfo.h"
#include "launcher/update/UpdateRecords.h"
#include "launcher/update/VertifyGameRunnable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

class FVertifyGameRunnable;  // a verification worker

namespace eng::ui {
class UserWidget;
class WidgetClass;
}  // namespace eng::ui

class ILauncherGameInstanceEvents;

class UUpdateGameInstanceSubsystem : public eng::GameInstanceSubsystem,
                                     public eng::Tickable,
                                     private IVertifyGameOwner {
 public:
  using FStringSet = std::unordered_set<FString, eng::CiHash, eng::CiEqual>;

  UUpdateGameInstanceSubsystem();
  ~UUpdateGameInstanceSubsystem() override;

  // eng::GameInstanceSubsystem
  void initialize() override { Initialize(); }
  void deinitialize() override;
  // eng::Tickable
  void tick(float DeltaSeconds) override { Tick(DeltaSeconds); }

  void Initialize();
  void Tick(float DeltaSeconds);

  // Each group below is defined in its own file (see UpdateGameInstanceSubsystem.cpp).

  // --- Local version records (UpdateSubsystemRecords.cpp). ---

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

  // --- Start-up, versions and the periodic check (UpdateGameInstanceSubsystem.cpp). ---

  // CurrentGameVersion with its first two parts exchanged ("1.2.3.4" -> "2.1.3.4"); a text of
  // fewer than four parts is returned as it is.
  FString GetCurrentGameVersion() const;
  // Major.Minor.Revamp of the remote entry with the greatest key >= 0 (else GameVersion), first
  // two parts exchanged ("1.2.3" -> "2.1.3").
  FString GetNewGameVersion() const;
  // True when the process has no active window or it is minimised.
  bool IsWindowMinimized() const;
  // The body of the looping timer of CheckUpdateIntervalTime seconds.
  void PeriodicUpdateCheck();

  // --- CDN choice (UpdateSubsystemCdn.cpp). A choice without any candidate keeps the current
  // base. ---

  // The weighted start-up choice of LauncherDownloadCDN and GameDownloadCDN.
  void GetDefaultCDNUrl();
  void GenerateExamineCDN();
  void StartCDNSpeedTest();
  void RunCDNSpeedTest(const FString& CachePath);
  void TestCDNSpeed();
  void RequestNetSpeedTestFile(int32_t Index, const std::vector<FString>& Bases, int32_t Retry);
  bool ChangeCDN(const FString& A, const FString& B) const;
  void SwitchCDN();
  // Overridable CDN-table events; the default content reads content's Config/CDNWeight.json.
  virtual void GetExternalCDNData();
  virtual void GetExternalGameCDNData();
  virtual void GetInternalCDNData();
  virtual void GetInternalGameCDNData();
  virtual void GetExamineCDNData(bool bIsGlobalPak);

  // --- Game version check (UpdateSubsystemVersionCheck.cpp): examine file, version list,
  // package version, base-version record. ---

  // Starts the chain unless a check, download or extraction runs. Download mode goes on into
  // DownloadGameAssets; check mode answers with OnGetRemoteGameVersionEvent.
  void CheckGameVersion(bool bDownloadMode);
  void CheckIsExamineMode(bool bDownloadMode);
  void RealCheckRemoteGameVersion(bool bDownloadMode);
  void GetRemoteGameVersion(bool bDownloadMode);
  std::vector<FString> DiffGameAssetVersionList(const FGameAssetVersionPatchKeyList& Base,
                                                const FGameAssetVersionPatchKeyList& Remote,
                                                bool bAgainstDownloading, bool bCountTotal,
                                                bool bPreDownload);

  // --- Game download (UpdateSubsystemDownload.cpp). ---

  void DownloadGameAssets(const FString& InVersionStr);
  void RequestGameAsset(const FString& Name, const FString& InVersionStr);
  void FinishGameDownload();
  void PauseDownloadGame();
  bool KillProcessByName(const FString& Name);
  bool AdoptPreDownloadedAssets();
  bool MoveFolderFiles(const FString& Source, const FString& Destination);
  void SaveDownloadingGameAssetVersionFile(const FString& OldLocation, const FString& NewLocation);
  void ReportGameDownloadFailure(const FString& FailReason);
  FString GetGameDownloadEndEventName() const;

  // --- Extraction and installation (UpdateSubsystemInstall.cpp). ---

  // Starts "F7ZThread" again (the retry of a failed extraction).
  void StartUnZipThread();
  void PostUnZipFailure(bool bUnzipFailed);
  void HandleUnZipFailure(bool bUnzipFailed);
  void SaveGameAssetVersionFile();

  // --- Seams. ---
  // The HTTP service of the update flow (default: the process-wide UHttpService::Get()).
  void SetHttpService(std::shared_ptr<UHttpService> Service) { HttpOverride = std::move(Service); }
  UHttpService* Http() const { return HttpOverride ? HttpOverride.get() : UHttpService::Get(); }
  void SetRandomSource(IRandomSource* Source) { Random = Source ? Source : &DefaultRandom; }
  using FTrackLogSink = std::function<void(const FString& EventName, const FString& Properties)>;
  // Where analytics events go (UNewQuillSubsystem::UploadTrackLog in the launcher). Called on the
  // main thread and on "F7ZThread", so the sink must be thread-safe.
  void SetTrackLogSink(FTrackLogSink Sink) { TrackLogSink = std::move(Sink); }
  // The player controller's click events (off after a failed archive, on after the report).
  eng::MulticastDelegate<bool> OnSetClickEventsEnabled;
  // Tests: waits until a running extraction thread ended.
  void WaitForExtractionThread();
  // Tests: forgets the process-wide examine state (the examine file was not asked for yet).
  static void ResetProcessStateForTesting();

  // --- Verification and repair (UpdateSubsystemVertify.cpp). ---

  // Starts a verification of the installed game against the remote hash list "Hash.json";
  // ignored while the hash list of a verification is on its way or its worker runs.
  void VertifyGame();
  // True while a verification worker runs.
  bool IsVertifying() const;
  // Completion of the hash-list request: starts the worker "VertifyGameThread_0".
  void VertifyGameJson(const FString& Url, bool bSuccess, int32_t Code,
                       const FHttpContent& Content);
  // End of a worker that examined every entry (worker thread, under SubsystemLock).
  void ReportVertifyResult(bool bAllGood, const std::vector<FString>& FailedNames) override;

  // --- Pre-download of the next game version (UpdateSubsystemPreDownload.cpp). ---

  // Starts (or resumes) the pre-download: the start event, then the switch in download mode.
  void StartPreDownloadGame();
  // Fetches "PreDownloadVersion.json"; check mode goes on into the record check (offering the
  // pre-download), download mode into the download.
  void GetRemotePreGameVersion(bool bDownloadMode);
  void RealCheckRemotePreGameVersionNew(const FString& InVersionStr, bool bDownloadMode);
  void DownloadPreGameAssets(const FString& InVersionStr);
  void RequestPreGameAsset(const FString& Name, const FString& InVersionStr);
  void PausePreDownloadGame();
  // Moves the complete archives into the finished pre-download folder and writes its record.
  void FinishPreDownload();
  // Sends the failure end event "game_predownload_end".
  void ReportPreDownloadFailure(const FString& FailReason);

  // --- Launcher update check and update size (UpdateSubsystemLauncherVersion.cpp). ---

  static constexpr const char* kUpdateTipsClassPath =
      "WidgetBlueprint'/Game/Blueprints/UI/UpdateTips/WBP_UpdateTips.WBP_UpdateTips_C'";
  // Ignored while a launcher check runs; else sets bLauncherChecking and runs the check.
  void CheckLauncherVersion(bool bManual);
  // Requests the launcher's remote version list; a newer patch version shows the prompt, a
  // manual check without one shows the settings panel's up-to-date tip.
  void RealCheckLauncherVersion(bool bManual);
  // Shows the update prompt (once) and starts a size pass.
  void ShowLauncherUpdatePrompt(const FVersionInfo& VersionInfo,
                                const std::vector<FUpdateInfo>& UpdateLogs);
  void RequestLauncherPakFilesInfo(const FString& VersionText, const FString& FileName);
  // One size pass over the newer versions: their pak lists, and the full package's size when
  // one of them is a base version. Ends in the prompt event "starter_update_popup_prompt".
  void RequestLauncherUpdateSize();
  void FinishLauncherUpdateSize();
  void OnLauncherPackageSize(int64_t Size);
  // Entries of LauncherVersionList whose patch version exceeds the PatchVersion setting.
  int32_t CountNewerLauncherVersions() const;
  // Bytes of the update found by the last size pass (never negative).
  int64_t GetLauncherUpdateSize() const { return LauncherUpdateSize; }
  // The prompt was closed without updating: "starter_update_popup_cancel".
  void ReportUpdatePopupCancel();

  // --- Update logs. ---

  void RequestAllUpdateContent();
  // Replaces AllUpdateContents with the logs of Body; keeps it when Body is unreadable.
  void ParseUpdateLogs(const FHttpContent& Body);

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
  // The launcher update prompt's class, looked up by the constructor under kUpdateTipsClassPath
  // (null when content registered none); its widgets implement IUpdateTipsWidget.
  const eng::ui::WidgetClass* UpdateWidgetClass = nullptr;
  std::shared_ptr<eng::ui::UserWidget> UpdateWidget;  // the prompt last created
  int64_t GameCurrentSize = 0;                        // ro: bytes received so far
  int64_t LastGameCurrentSize = 0;                    // ro: previous progress sample
  int64_t GameTotalSize = 0;                          // ro: bytes the download needs
  int64_t GameDownloadedSize = 0;                     // ro: bytes of archives already complete
  bool bDownloadSuccess = false;                      // ro: every archive is in
  bool bUnZipSuccess = false;                         // ro: the extraction succeeded
  eng::CiMap<int64_t> GameAssetSizeMap;               // received bytes per request path
  eng::CiMap<int64_t> GameTotalAssetSizeMap;          // total bytes per request path
  eng::CiMap<int64_t> PreGameAssetSizeMap;
  eng::CiMap<int64_t> PreGameTotalAssetSizeMap;
  int64_t PreGameCurrentSize = 0;      // ro
  int64_t PreLastGameCurrentSize = 0;  // ro
  int64_t PreGameTotalSize = 0;        // ro
  int64_t PreGameDownloadedSize = 0;   // ro
  bool bPreDownloadSuccess = false;    // ro: a complete pre-download lies on disk
  // ro: extraction progress 0..100; written by the extraction thread without a lock.
  std::atomic<int32_t> Percentage{0};
  bool bUnZiping = false;         // ro: the extraction runs
  int32_t VertifyAssetCount = 0;  // ro: files to verify
  // ro: files examined so far; written under SubsystemLock by the verification worker, read by
  // the window without the lock, hence atomic.
  std::atomic<int32_t> VertifySuccessAssetCount{0};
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
  bool bVertifyRequested = false;      // the hash list of a verification is on its way

  // Pre-download.
  eng::DateTime PreDownloadStartTime;
  std::vector<FString> PreGameAssetQueue;
  int32_t PreGameAssetPlannedCount = 0;
  int32_t PreGameAssetFinishedCount = 0;

  // Launcher update size.
  eng::CiMap<FPakFileInfo> LauncherUpdatePakFiles;  // join(patch version, pak name) -> pak
  int32_t LauncherPakListAnswers = 0;
  // Pak lists asked for in the current pass: patch version text -> newer entries that share it
  // (two entries with one patch version share one folder, so its list is asked for once and its
  // answer counts for both).
  eng::CiMap<int32_t> LauncherPakListShares;
  bool bLauncherFullPackage = false;
  int64_t LauncherUpdateSize = 0;

 private:
  void OnNetSpeedTestFileResponse(const FString& Url, bool bSuccess, int32_t Code, int32_t Index,
                                  std::vector<FString> Bases, int32_t Retry, eng::DateTime Start,
                                  const FString& Base);
  void OnExamineFileResponse(bool bDownloadMode, bool bSuccess, int32_t Code,
                             const FHttpContent& Content);
  void DownloadGameVersionList(bool bDownloadMode, bool bSuccess, int32_t Code,
                               const FHttpContent& Content);
  void OnRemoteGameVersionResponse(bool bDownloadMode, bool bSuccess, int32_t Code,
                                   const FHttpContent& Content);
  void DownloadGameBaseVersion(bool bDownloadMode, const FString& VersionStr, const FString& Url,
                               bool bSuccess, int32_t Code, const FHttpContent& Content);
  void DownloadGameAsset(const FString& Url, bool bSuccess, int32_t Code,
                         const FString& InVersionStr);
  void OnGameAssetProgress(const FString& Url, int64_t Received, int64_t Total);
  // The shared download track on the game download's members (UpdateSubsystemDownload.cpp).
  FAssetDownloadTrack GameDownloadTrack();
  // What the game download's end event reports (the failure report and the extraction run).
  FGameDownloadEventInfo GameDownloadEndEventInfo() const;
  // A failure of the check chain in download mode: the failed event and the end event.
  void FailCheckChain(bool bDownloadMode, int32_t Code, const FString& Reason, bool bSwitchCdn);
  void StartExtraction();
  void OnExtractionOutcome(FExtractionOutcome Outcome);
  void UploadTrackLog(const FString& EventName, const FString& Properties);
  ILauncherGameInstanceEvents* GameInstanceEvents() const;
  // Verification (UpdateSubsystemVertify.cpp).
  void OnVertifyAssetExamined() override;
  // Stops and joins every verification worker, then releases them.
  void StopVertifyWorkers();
  void PostVertifyEnd(bool bSuccess);
  // Pre-download (UpdateSubsystemPreDownload.cpp).
  void OnRemotePreGameVersionResponse(bool bDownloadMode, bool bSuccess, int32_t Code,
                                      const FHttpContent& Content);
  void OnRemotePreGameBaseVersionResponse(bool bSuccess, int32_t Code, const FHttpContent& Content);
  void ClosePreDownload();
  void PreDownloadGameAsset(const FString& InVersionStr, const FString& Url, bool bSuccess,
                            int32_t Code);
  FAssetDownloadTrack PreGameDownloadTrack();
  FPreDownloadEventInfo PreDownloadEventInfo() const;
  // Launcher update check (UpdateSubsystemLauncherVersion.cpp).
  void OnLauncherVersionListResponse(bool bManual, bool bSuccess, int32_t Code,
                                     const FHttpContent& Content);
  void DiffAssetList(const FString& VersionText, const FString& Url, bool bSuccess, int32_t Code,
                     const FHttpContent& Content);
  void RequestUpdateContent(const FVersionInfo& Newest, bool bSuccess, const FHttpContent& Content);
  FString MakeLauncherUpdatePopupProperties() const;
  // Update logs (UpdateSubsystemUpdateLogs.cpp).
  void OnAllUpdateContentResponse(bool bSuccess, const FHttpContent& Content);
  // HTTP callbacks bound weakly to the subsystem: dropped once it went away.
  FHttpServiceProgressDelegate BindWeakProgress(
      std::function<void(const FString&, int64_t, int64_t)> Fn);
  FHttpServiceCompleteDelegate BindWeakComplete(
      std::function<void(const FString&, bool, int32_t, const FHttpContent&)> Fn);
  // Logs the request line and queues one whole (not chunked) file from Cdn + Url, written to
  // SavePath when it is not empty; OnComplete is bound weakly.
  void RequestRemoteFile(
      const FString& Cdn, const FString& Url, const FString& SavePath,
      std::function<void(const FString&, bool, int32_t, const FHttpContent&)> OnComplete);

  std::shared_ptr<UHttpService> HttpOverride;
  FStdRandomSource DefaultRandom;
  IRandomSource* Random = &DefaultRandom;
  FTrackLogSink TrackLogSink;
  // Owner token of posted tasks and HTTP callbacks: reset when the subsystem goes away.
  std::shared_ptr<int> AliveToken = std::make_shared<int>(0);
  std::unique_ptr<FExtractionThread> UnZipThread;
  FExtractionJob LastExtractionJob;  // what the running (or last) run was given
  // Archives unpacked and deleted by extraction runs of the current download.
  std::vector<FString> UnpackedThisDownload;
};

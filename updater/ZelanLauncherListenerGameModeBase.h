// AZelanLauncherListenerGameModeBase: the self-updater's whole logic. BeginPlay takes the
// single-instance lock, shows the downloading screen, reads the orders from the command line,
// starts analytics and runs the update as a machine of step codes (EUpdateEvent): CDN measurement
// (ListenerCdn.cpp), version check and planning (ListenerPlanning.cpp), downloads, verification
// and installation (ListenerDownloads.cpp). UpdateStep dispatches every step's end code; failures
// 101..103 are parked and retried from Tick once the HTTP service is idle (each at most twice);
// PatchFinish ends the run once: after it no retry, no request and no second end event happen.
//
// Threads: main thread only. The HTTP completions and progress reports arrive on it (through
// UHttpService::TickService, called from Tick). StateLock is a recursive mutex around the
// counters and CdnSpeeds; its holder may call UpdateStep.
//
// Ownership: the program owns the game mode (and the game mode its player controller); the game
// instance outlives it. The HTTP service is the process-wide one unless a test gives another.
// The steps are virtual so that the step machine can be tested with fake steps.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/app/Tickable.h"
#include "engine/core/Delegate.h"
#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "engine/core/Time.h"
#include "launcher/update/CDNWeightInfo.h"
#include "launcher/update/RandomSource.h"
#include "launcher/update/UpdateRecords.h"
#include "updater/VersionList.h"

namespace eng {
class GameInstance;
}
namespace eng::os {
class NamedLock;
}
namespace eng::ui {
class UserWidget;
}
class UNewQuillSubsystem;

namespace updater {

class UHttpService;
class AZelanPlayerController;

class AZelanLauncherListenerGameModeBase {
 public:
  AZelanLauncherListenerGameModeBase();
  virtual ~AZelanLauncherListenerGameModeBase();
  AZelanLauncherListenerGameModeBase(const AZelanLauncherListenerGameModeBase&) = delete;
  AZelanLauncherListenerGameModeBase& operator=(const AZelanLauncherListenerGameModeBase&) = delete;

  // The script module that supplies the CDN tables.
  static constexpr const char* kModuleName = "CDNWeight_C";
  const char* GetModuleName() const { return kModuleName; }

  // Seams, set before BeginPlay: the game instance (analytics subsystem, quit requests), the HTTP
  // service (default UHttpService::Get()) and the random source of the CDN picks.
  void SetGameInstance(std::shared_ptr<eng::GameInstance> Instance);
  void SetHttpService(std::shared_ptr<UHttpService> Service);
  void SetRandomSource(IRandomSource* Source) { Random = Source; }

  // The game mode of the world (the one that began play last and still lives), or nullptr.
  static AZelanLauncherListenerGameModeBase* GetWorldGameMode();

  void BeginPlay();
  // The program: tick this game mode every frame of the app loop (tests call Tick themselves).
  void EnableFrameTicks();
  // Retry of a parked failure, then the HTTP service's step.
  void Tick(float DeltaSeconds);
  void EndPlay();

  // The step dispatcher; every step calls it with its end code.
  void UpdateStep(int32_t Code);

  // Content: fill CDNWeightData with the external or internal CDN table, synchronously. The
  // defaults read the shipped "CDNWeight.json" of the configuration folder.
  virtual void GetExternalCDNData();
  virtual void GetInternalCDNData();
  // A weighted default choice of CDN (for content; the update itself does not call it).
  void GetDefaultCDNUrl();

  UNewQuillSubsystem* GetNewQuillSubsystem() const;
  AZelanPlayerController* GetPlayerController() const { return PlayerController.get(); }
  eng::GameInstance* GetGameInstance() const { return GameInstance.get(); }
  UHttpService* GetHttpService() const;

  // Readable state (blueprints and scripts read DownLoadPercent; tests read the rest).
  float DownLoadPercent = 0.f;
  std::vector<FCDNWeightInfo> CDNWeightData;
  std::shared_ptr<eng::ui::UserWidget> UpdateWidget;
  std::shared_ptr<eng::ui::UserWidget> SucceedWidget;  // the success screen, once shown

  // Failure broadcast (the downloading screen shows its failure panel).
  eng::MulticastDelegate<EUpdateEvent> OnUpdateFailed;

  int32_t ParkedFailure = 1;  // a failure code waiting for its retry; 1 means none
  FString LauncherVersion;    // from the command line: the installed launcher version
  FString TargetVersion;      // the version being installed, "%d.%d.%d"
  eng::CiMap<int32_t> CdnWeights;
  eng::CiMap<float> CdnSpeeds;
  std::vector<FString> CdnOrder;
  int32_t PatchVersion = 0;  // from the command line: the installed patch version
  FString Language;          // from the command line
  int32_t PendingFiles = 0;
  int32_t FilesNotReporting = 0;
  uint64_t ParamUpdateSize = 0;
  int32_t BaseVersion = 0;
  bool IsVARNEL = false;
  std::map<int32_t, int32_t> RetryCounts;
  int32_t MaxRetries = 3;
  FVersionList RemoteVersionList;
  eng::CiMap<FPakFileInfo> VerifiedPaks;
  eng::CiMap<FPakFileInfo> DownloadSet;
  eng::CiMap<FPakFileInfo> CandidatePaks;
  int32_t AnsweredVersions = 0;
  std::recursive_mutex StateLock;
  int64_t TotalBytes = 0;
  bool bFullPackage = false;
  std::map<int32_t, int64_t> FileProgress;
  FString PackageId;
  eng::DateTime CheckStartTime;
  // The run has ended (PatchFinish ran): nothing more is requested, retried or reported.
  bool bRunFinished = false;
  // Code of the run's end (0 while it runs).
  int32_t FinishedCode = 0;

 protected:
  // The steps (virtual for the step machine's tests).
  virtual void StartUpdate();
  virtual void RealDiffVersion();
  virtual void DiffAssetList();
  virtual void BuildDownloadList();
  virtual void BeginDownloads();
  virtual void PersistAssets();
  // Ends a run; only UpdateStep calls it.
  virtual void PatchFinish(int32_t Code);

  // CDN measurement and choice.
  void TestCdnSpeeds();
  void TestCdnSpeed(int32_t Index, std::vector<FString> Cdns, int32_t Attempt);
  void OnCdnSpeedTested(bool bSuccess, int32_t Index, const std::vector<FString>& Cdns,
                        int32_t Attempt, eng::DateTime StartTime, const FString& Cdn);
  void SwitchToFastestCdn();
  bool ChangeCDN(const FString& A, const FString& B) const;

  // Version check and planning.
  void OnRemoteVersionListDownloaded(bool bSuccess, int32_t Code);
  void OnRemoteVersionListChecked(const FString& Text);
  int32_t CountPendingVersions() const;
  void RequestPakFilesInfo(const FString& Version, const FString& Name);
  void OnPakFilesInfoChecked(const FString& Version, const FString& Text);
  void AnswerVersion();

  // Downloads, verification and installation.
  void RequestDownloads();
  void OnDownloadProgress(int32_t Number, int64_t Received, int64_t Total, bool bLauncherArchive,
                          int64_t PaksSize);
  void OnDownloadFinished(bool bSuccess);
  bool VerifyAssets();
  void DeleteOldPaks();
  bool InstallFullPackage();
  void SendUpdateStart(int64_t PackageSize);

 public:
  // The newer base version whose full package is installed (the highest), or nullptr.
  const FVersionInfo* FindFullPackageVersion() const;

 protected:
  // Analytics.
  void InitQuillAnalytics();
  void InitCallback(bool bIsSuccess, const FString& ErrorMsg);
  void NewQuillLogCallback(const FString& Msg);
  void UploadTrackLog(const FString& EventName, const FString& Properties);

  // The bytes of a downloaded list, checked before anyone parses them. With UpdatePublicKey set,
  // "<Name>.sig" is fetched from the same base and must be the key's signature of the saved
  // file's exact bytes: OnChecked(true, bytes) then, OnChecked(false, {}) for a missing or bad
  // signature. Without a key: one warning a run and OnChecked(readable, bytes) at once.
  void CheckListSignature(const FString& Base, const FString& Name, const FString& SavePath,
                          std::function<void(bool bUsable, const FString& Bytes)> OnChecked);

 private:
  void ShowSucceedScreen();
  void BringRunningListenerBack();
  void ReadCommandLine(const FString& CommandLine, bool& bAllRequired);

  class FTickHook : public eng::Tickable {
   public:
    explicit FTickHook(AZelanLauncherListenerGameModeBase& Owner) : Owner(Owner) {}
    void tick(float DeltaSeconds) override { Owner.Tick(DeltaSeconds); }

   private:
    AZelanLauncherListenerGameModeBase& Owner;
  };

  std::shared_ptr<eng::GameInstance> GameInstance;
  std::shared_ptr<UHttpService> HttpService;
  FStdRandomSource DefaultRandom;
  IRandomSource* Random = &DefaultRandom;
  std::shared_ptr<AZelanPlayerController> PlayerController;
  std::unique_ptr<eng::os::NamedLock> SystemLock;
  std::unique_ptr<FTickHook> TickHook;
  bool bWarnedUnsigned = false;
  // Guards callbacks that outlive this object (HTTP completions hold a weak copy).
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

}  // namespace updater

#include "launcher/update/UpdateGameInstanceSubsystem.h"

#include "engine/app/MainThread.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/os/Registry.h"
#include "launcher/update/ActiveWindowQuery.h"
#include "launcher/update/CDNWeightTables.h"
#include "launcher/update/CdnChoice.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/ExamineFile.h"
#include "launcher/update/GameAssetDiff.h"
#include "launcher/update/GameDownloadEvent.h"
#include "launcher/update/KillProcessByName.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "launcher/update/LauncherGameInstanceEvents.h"
#include "launcher/update/MoveFolderFiles.h"
#include "launcher/update/PackageBaseVersion.h"
#include "launcher/update/PreDownloadInstall.h"

namespace {

// Reads a record file as text; false when it cannot be read.
bool loadRecordText(const FString& path, FString& text) {
  return eng::files::loadText(path, text);
}

// Removes the named archives from the archive map of every patch key.
void removeArchives(FGameAssetVersionPatchKeyList& record,
                    const UUpdateGameInstanceSubsystem::FStringSet& names) {
  for (auto& [patchKey, list] : record.GameVersionList) {
    for (const FString& name : names) list.GameVersionList.erase(name);
  }
}

}  // namespace

bool UUpdateGameInstanceSubsystem::LoadLocalGameVersionFile() {
  // The installed record. It is emptied first: a game folder without a record (a new or changed
  // folder) must not keep the record of the folder read before. Local records are read quietly
  // (ERefusalLog::Caller): a damaged one only leaves its record empty or half-filled.
  LocalGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
  const FString localPath =
      eng::paths::join(UCommonFunctionLibrary::GetGameLocation(), "BaseVersion.json");
  if (eng::files::exists(localPath)) {
    ZL_LOG(LogTemp, Log, "Load Local Game Version File %s", localPath);
    FString text;
    if (loadRecordText(localPath, text)) {
      ReadGameAssetVersionJson(text, LocalGameAssetVersionInfoList, ERefusalLog::Caller);
    }
  }

  // A finished pre-download becomes the unfinished-download record read below.
  const FString prePath = UCommonFunctionLibrary::GetPreGameVersionFilePath();
  if (eng::files::exists(prePath)) {
    CopyFileToFolder(prePath,
                     eng::paths::join(UCommonFunctionLibrary::GetGameLocation(), "TempPath"));
  }

  DownloadingGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
  const FString tempPath = UCommonFunctionLibrary::GetTempGameVersionFilePath();
  if (eng::files::exists(tempPath)) {
    ZL_LOG(LogTemp, Log, "Load Temp Game Version File %s", tempPath);
    FString text;
    if (loadRecordText(tempPath, text)) {
      ReadGameAssetVersionJson(text, DownloadingGameAssetVersionInfoList, ERefusalLog::Caller);
    }
  }
  return true;
}

bool UUpdateGameInstanceSubsystem::LoadLocalPreGameVersionFiles() {
  const FString prePath = UCommonFunctionLibrary::GetPreGameVersionFilePath();
  FString text;
  if (eng::files::exists(prePath) && loadRecordText(prePath, text)) {
    LocalPreGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
    ReadGameAssetVersionJson(text, LocalPreGameAssetVersionInfoList, ERefusalLog::Caller);
  }

  DownloadingPreGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
  const FString tempPrePath = UCommonFunctionLibrary::GetTempPreGameVersionFilePath();
  if (eng::files::exists(tempPrePath) && loadRecordText(tempPrePath, text)) {
    ReadGameAssetVersionJson(text, DownloadingPreGameAssetVersionInfoList, ERefusalLog::Caller);
  }
  return true;
}

void UUpdateGameInstanceSubsystem::ReloadLocalGameVersionFiles() {
  FStringSet failedNames;
  {
    std::lock_guard<std::recursive_mutex> lock(SubsystemLock);
    failedNames.insert(FailedVertifyZipNames.begin(), FailedVertifyZipNames.end());
  }

  const FString localPath = UCommonFunctionLibrary::GetGameVersionFilePath();
  if (eng::files::exists(localPath)) {
    ZL_LOG(LogTemp, Log, "Load Local Game Version File %s", localPath);
    FString text;
    if (loadRecordText(localPath, text)) {
      LocalGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
      if (ReadGameAssetVersionJson(text, LocalGameAssetVersionInfoList, ERefusalLog::Caller)) {
        removeArchives(LocalGameAssetVersionInfoList, failedNames);
      }
    }
  }

  const FString tempPath = UCommonFunctionLibrary::GetTempGameVersionFilePath();
  if (eng::files::exists(tempPath)) {
    ZL_LOG(LogTemp, Log, "Load Temp Game Version File %s", tempPath);
    FString text;
    if (loadRecordText(tempPath, text)) {
      DownloadingGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
      if (ReadGameAssetVersionJson(text, DownloadingGameAssetVersionInfoList,
                                   ERefusalLog::Caller)) {
        removeArchives(DownloadingGameAssetVersionInfoList, failedNames);
      }
    }
  }
}

bool UUpdateGameInstanceSubsystem::CopyFileToFolder(const FString& FilePath,
                                                    const FString& Folder) {
  if (!eng::files::dirExists(Folder) && !eng::files::makeDirs(Folder)) {
    ZL_LOG(LogTemp, Error, "无法创建目标目录: %s", Folder);
    return false;
  }
  const FString target = eng::paths::join(Folder, eng::paths::getCleanFilename(FilePath));
  if (eng::files::copy(FilePath, target, true)) {
    ZL_LOG(LogTemp, Log, "成功复制文件: %s -> %s", FilePath, target);
    return true;
  }
  ZL_LOG(LogTemp, Error, "复制文件失败: %s -> %s", FilePath, target);
  return false;
}

namespace {

// Process-wide: the examine file is requested at most once per run.
std::atomic<bool> bExamineFileRequested{false};

// "a.b.c.d" split at "." (empty parts dropped) and put back with the first two parts exchanged;
// a text with fewer than `parts` parts is returned as it is.
FString SwapFirstTwo(const FString& version, std::size_t parts) {
  const std::vector<std::string> p = eng::split(version, ".", false);
  if (p.size() < parts) return version;
  FString out = p[1] + "." + p[0];
  for (std::size_t i = 2; i < parts; ++i) out += "." + p[i];
  return out;
}

FString Text(const FHttpContent& body) {
  const std::size_t nul = body.find('\0');
  return nul == FHttpContent::npos ? body : body.substr(0, nul);
}

FString VersionText(const FVersionInfo& v) {
  return eng::format("%d.%d.%d.%d", v.Major, v.Minor, v.Revamp, v.PatchKey);
}

}  // namespace

UUpdateGameInstanceSubsystem::UUpdateGameInstanceSubsystem() = default;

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

FHttpServiceCompleteDelegate UUpdateGameInstanceSubsystem::Complete(
    std::function<void(const FString&, bool, int32_t, const FHttpContent&)> Fn) {
  FHttpServiceCompleteDelegate d;
  if (AliveToken) d.bindWeak(AliveToken, std::move(Fn));
  return d;
}

void UUpdateGameInstanceSubsystem::UploadTrackLog(const FString& EventName,
                                                  const FString& Properties) {
  if (TrackLogSink) TrackLogSink(EventName, Properties);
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
  return SwapFirstTwo(GetDeveloperSettings()->CurrentGameVersion, 4);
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
  return SwapFirstTwo(text, 3);
}

// ---------------------------------------------------------------------------------------------
// CDN choice.

void UUpdateGameInstanceSubsystem::GetExternalCDNData() {
  FCDNWeightTables tables;
  LoadCDNWeightTables(GetCDNWeightTablesPath(), tables);
  CDNWeightData = tables.ExternalCDNData;
}

void UUpdateGameInstanceSubsystem::GetExternalGameCDNData() {
  FCDNWeightTables tables;
  LoadCDNWeightTables(GetCDNWeightTablesPath(), tables);
  GameCDNWeightData = tables.ExternalGameCDNData;
}

void UUpdateGameInstanceSubsystem::GetInternalCDNData() {
  FCDNWeightTables tables;
  LoadCDNWeightTables(GetCDNWeightTablesPath(), tables);
  CDNWeightData = tables.InternalCDNData;
}

void UUpdateGameInstanceSubsystem::GetInternalGameCDNData() {
  FCDNWeightTables tables;
  LoadCDNWeightTables(GetCDNWeightTablesPath(), tables);
  GameCDNWeightData = tables.InternalGameCDNData;
}

void UUpdateGameInstanceSubsystem::GetExamineCDNData(bool bIsGlobalPak) {
  FCDNWeightTables tables;
  LoadCDNWeightTables(GetCDNWeightTablesPath(), tables);
  for (const FCDNWeightInfo& entry : tables.ExamineCDNData) {
    if (entry.IsGlobal == bIsGlobalPak) ExamineCDNsWeight.put(entry.CDNPath, entry.Weight);
  }
}

void UUpdateGameInstanceSubsystem::GetDefaultCDNUrl() {
  ULauncherDownloadSettings* ds = GetDownloadSettings();
  CDNWeightData.clear();
  if (ds->RealCDN) {
    GetExternalCDNData();
    GetExternalGameCDNData();
  } else {
    GetInternalCDNData();
    GetInternalGameCDNData();
  }
  const bool global = UCommonFunctionLibrary::IsGlobalPak();
  FString cdn;
  if (PickDefaultCDN(CDNWeightData, ds->RealCDN, global, *Random, cdn)) {
    ds->LauncherDownloadCDN = cdn;
  }
  if (PickDefaultCDN(GameCDNWeightData, ds->RealCDN, global, *Random, cdn)) {
    ds->GameDownloadCDN = cdn;
  }
}

void UUpdateGameInstanceSubsystem::GenerateExamineCDN() {
  if (!UCommonFunctionLibrary::IsExamineMode()) return;
  if (ExamineCDNsWeight.empty()) GetExamineCDNData(true);
  // The draw walks the candidates in the set's order.
  std::vector<FString> candidates(ExamineCDNCandidates.begin(), ExamineCDNCandidates.end());
  FString cdn;
  if (PickExamineCDN(ExamineCDNsWeight, candidates, *Random, cdn)) {
    GetDownloadSettings()->LauncherExamineCDNUrl = cdn;
  }
  ExamineCDNCandidates = FStringSet(candidates.begin(), candidates.end());
}

void UUpdateGameInstanceSubsystem::StartCDNSpeedTest() {
  ULauncherDownloadSettings* ds = GetDownloadSettings();
  CDNSpeedMap.clear();
  CDNWeightMap.clear();
  CDNSwitchList.clear();
  CDNWeightData.clear();
  GameCDNWeightData.clear();
  const bool global = UCommonFunctionLibrary::IsGlobalPak();
  if (ds->RealCDN) {
    GetExternalCDNData();
  } else {
    GetInternalCDNData();
  }
  for (const FCDNWeightInfo& entry : CDNWeightData) {
    if (ds->RealCDN && entry.IsGlobal != global) continue;
    CDNWeightMap.put(entry.CDNPath, entry.Weight);
    CDNSpeedMap.put(entry.CDNPath, 0.0f);
  }
  RunCDNSpeedTest(UCommonFunctionLibrary::GetCDNSpeedFilePath());
}

void UUpdateGameInstanceSubsystem::RunCDNSpeedTest(const FString& CachePath) {
  ULauncherDownloadSettings* ds = GetDownloadSettings();
  const bool exists = eng::files::exists(CachePath);
  if (IsSpeedCacheFresh(exists, ds->CleanupPatchVersion, GetDeveloperSettings()->PatchVersion,
                        ds->LastCleanupTime, eng::DateTime::utcNow())) {
    std::string text;
    eng::Json cache;
    if (eng::files::loadText(CachePath, text) && eng::parseJson(text, cache) && cache.is_object()) {
      if (!SpeedCacheMatches(CDNSpeedMap, cache)) {
        eng::files::remove(CachePath);
        TestCDNSpeed();
        return;
      }
      ApplySpeedCache(CDNSpeedMap, cache);
    }
    if (!bGameChecking && !bPreDownloading) SwitchCDN();
    return;
  }
  if (exists) eng::files::remove(CachePath);
  TestCDNSpeed();
}

void UUpdateGameInstanceSubsystem::TestCDNSpeed() {
  ULauncherDownloadSettings* ds = GetDownloadSettings();
  ds->CleanupPatchVersion = GetDeveloperSettings()->PatchVersion;
  ds->LastCleanupTime = eng::DateTime::utcNow();
  ds->saveConfig();
  const std::vector<FString> bases = CDNSpeedMap.keys();
  ZL_LOG(LogTemp, Log,
         "HotUpdate: GameStart Event-测CDN网速并生成CDN网速缓存文件，需要测速的CDN数量: %i",
         int(bases.size()));
  // No candidate at all: nothing to measure, and the current base stays.
  if (bases.empty()) return;
  RequestNetSpeedTestFile(int32_t(bases.size()) - 1, bases, 0);
}

void UUpdateGameInstanceSubsystem::RequestNetSpeedTestFile(int32_t Index,
                                                           const std::vector<FString>& Bases,
                                                           int32_t Retry) {
  if (Index < 0 || Index >= int32_t(Bases.size())) return;
  const eng::DateTime start = eng::DateTime::utcNow();
  const FString local = UCommonFunctionLibrary::GetLocalNetSpeedTestFilePath();
  if (eng::files::exists(local)) eng::files::remove(local);
  const FString base = Bases[Index];
  const FString path = UCommonFunctionLibrary::GetRemoteCDNSpeedFilePath();
  ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s SavePath: %s", base, path, local);
  Http()->AddRequest(
      base, path, local,
      Complete([this, Index, Bases, Retry, start, base](const FString& Url, bool bSuccess,
                                                        int32_t Code, const FHttpContent&) {
        OnNetSpeedTestFileResponse(Url, bSuccess, Code, Index, Bases, Retry, start, base);
      }),
      FHttpServiceProgressDelegate(), 0, false);
}

void UUpdateGameInstanceSubsystem::OnNetSpeedTestFileResponse(const FString& Url, bool bSuccess,
                                                              int32_t Code, int32_t Index,
                                                              std::vector<FString> Bases,
                                                              int32_t Retry, eng::DateTime Start,
                                                              const FString& Base) {
  ZL_LOG(LogTemp, Log, "RemoteCDNSpeedFilePath: %s", Url);
  if (!bSuccess && Retry <= 2) {
    RequestNetSpeedTestFile(Index, Bases, Retry + 1);
    return;
  }
  const float speed = MeasuredSpeed(eng::DateTime::utcNow() - Start);
  ZL_LOG(LogTemp, Log, "Current download speed: %.2f bytes/second", double(speed));
  {
    std::lock_guard<std::recursive_mutex> lock(SubsystemLock);
    if (bSuccess) {
      if (float* stored = CDNSpeedMap.find(Base)) *stored = speed;
    }
  }
  if (Index >= 1) {
    RequestNetSpeedTestFile(Index - 1, Bases, 0);
    return;
  }
  eng::files::saveText(UCommonFunctionLibrary::GetCDNSpeedFilePath(), WriteSpeedCache(CDNSpeedMap));
  if (!bGameChecking && !bPreDownloading) SwitchCDN();
}

bool UUpdateGameInstanceSubsystem::ChangeCDN(const FString& A, const FString& B) const {
  return ::ChangeCDN(A, B, CDNSpeedMap);
}

void UUpdateGameInstanceSubsystem::SwitchCDN() {
  if (UCommonFunctionLibrary::IsExamineMode()) {
    GenerateExamineCDN();
    return;
  }
  FString cdn;
  if (SwitchCDNChoice(CDNSwitchList, CDNSpeedMap, CDNWeightMap, *Random, cdn)) {
    GetDownloadSettings()->LauncherDownloadCDN = cdn;
  }
}

// ---------------------------------------------------------------------------------------------
// Game version check.

void UUpdateGameInstanceSubsystem::CheckGameVersion(bool bDownloadMode) {
  if (bGameChecking) return;
  bGameChecking = true;
  if (bDownloadMode) bDownloadSuccess = false;
  CheckIsExamineMode(bDownloadMode);
}

void UUpdateGameInstanceSubsystem::CheckIsExamineMode(bool bDownloadMode) {
  if (bExamineFileRequested.exchange(true)) {
    RealCheckRemoteGameVersion(bDownloadMode);
    return;
  }
  const FString cdn = UCommonFunctionLibrary::GetCDNUrl();
  const FString path = UCommonFunctionLibrary::GetExamineModeUrl();
  ZL_LOG(LogTemp, Log, "CheckIsExamineMode %s", cdn + path);
  ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s SavePath: %s", cdn, path, "");
  Http()->AddRequest(cdn, path, "",
                     Complete([this, bDownloadMode](const FString&, bool bSuccess, int32_t Code,
                                                    const FHttpContent& Content) {
                       OnExamineFileResponse(bDownloadMode, bSuccess, Code, Content);
                     }),
                     FHttpServiceProgressDelegate(), 0, false);
}

void UUpdateGameInstanceSubsystem::OnExamineFileResponse(bool bDownloadMode, bool bSuccess,
                                                         int32_t Code,
                                                         const FHttpContent& Content) {
  if (bSuccess) {
    ZL_LOG(LogTemp, Log, "CheckIsExamineMode Success %d", int(bDownloadMode));
    const FString body = Text(Content);
    int64_t examine = 0;
    switch (ReadExamineFile(body, examine, ERefusalLog::Caller)) {
      case EExamineFile::NotJson:
        ZL_LOG(LogTemp, Error, "CheckIsExamineMode Json Parsed Failed: %s", body);
        break;
      case EExamineFile::NoVersion:
        break;
      case EExamineFile::Version: {
        const int64_t current = GetDeveloperSettings()->PatchVersion / 100000;
        ZL_LOG(LogTemp, Log, "CheckIsExamineMode ExaminVersion: %lld CurrentVersion: %lld",
               static_cast<long long>(examine), static_cast<long long>(current));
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
  ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s SavePath: %s", cdn, path, save);
  Http()->AddRequest(cdn, path, save,
                     Complete([this, bDownloadMode](const FString&, bool bSuccess, int32_t Code,
                                                    const FHttpContent& Content) {
                       DownloadGameVersionList(bDownloadMode, bSuccess, Code, Content);
                     }),
                     FHttpServiceProgressDelegate(), 0, false);
}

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
  const FString body = Text(Content);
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
  const FString oldVersion = dev->GameVersion;
  dev->GameVersion = VersionText(NewGameVersionInfo);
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
  ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s SavePath: %s", cdn, path, "");
  Http()->AddRequest(cdn, path, "",
                     Complete([this, bDownloadMode](const FString&, bool bSuccess, int32_t Code,
                                                    const FHttpContent& Content) {
                       OnRemoteGameVersionResponse(bDownloadMode, bSuccess, Code, Content);
                     }),
                     FHttpServiceProgressDelegate(), 0, false);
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
  if (!ReadPackageBaseVersion(Content, version, ERefusalLog::Caller)) {
    const FString reason = "GetRemoteGameVersion Invalid Version Text: " + Text(Content);
    ZL_LOG(LogTemp, Error, "%s", reason);
    FailCheckChain(bDownloadMode, Code, reason, false);
    return;
  }
  ZL_LOG(LogTemp, Log, "Remote Game Version String: %s", version);
  const FString cdn = UCommonFunctionLibrary::GetCDNUrl();
  const FString path = UCommonFunctionLibrary::GetRemoteGameBaseVersionUrl(version);
  const FString save = UCommonFunctionLibrary::GetTempGameVersionFilePath();
  ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s SavePath: %s", cdn, path, save);
  Http()->AddRequest(cdn, path, save,
                     Complete([this, bDownloadMode, version](const FString& Url, bool bOk,
                                                             int32_t C, const FHttpContent& Body) {
                       DownloadGameBaseVersion(bDownloadMode, version, Url, bOk, C, Body);
                     }),
                     FHttpServiceProgressDelegate(), 0, false);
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
  const FString body = Text(Content);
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
  GameTotalSize = 0;
  const std::vector<FString> needed = DiffGameAssetVersionList(
      LocalGameAssetVersionInfoList, RemoteGameAssetVersionInfoList, false, true, false);
  const std::vector<FString> stale = DiffGameAssetVersionList(
      DownloadingGameAssetVersionInfoList, RemoteGameAssetVersionInfoList, true, false, false);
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
  if (bDownloadMode) {
    DownloadGameAssets(VersionStr);
    return;
  }
  bGameOutOfVersion = !needed.empty();
  if (ILauncherGameInstanceEvents* events = GameInstanceEvents()) {
    events->OnGetRemoteGameVersionEvent.broadcast(bGameOutOfVersion);
  }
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
  bGameChecking = false;
}

std::vector<FString> UUpdateGameInstanceSubsystem::DiffGameAssetVersionList(
    const FGameAssetVersionPatchKeyList& Base, const FGameAssetVersionPatchKeyList& Remote,
    bool bAgainstDownloading, bool bCountTotal, bool bPreDownload) {
  FDiffCounters counters =
      bPreDownload ? FDiffCounters{PreGameTotalSize, PreGameCurrentSize, PreGameDownloadedSize}
                   : FDiffCounters{GameTotalSize, GameCurrentSize, GameDownloadedSize};
  return ::DiffGameAssetVersionList(Base, Remote, bAgainstDownloading, bCountTotal,
                                    UCommonFunctionLibrary::GetTempGameFilePath(bPreDownload),
                                    counters);
}

// ---------------------------------------------------------------------------------------------
// Game download.

void UUpdateGameInstanceSubsystem::DownloadGameAssets(const FString& InVersionStr) {
  GameDownloadStartTime = eng::DateTime::utcNow();
  ULauncherDeveloperSettings* dev = GetDeveloperSettings();
  FGameDownloadEventInfo info;
  info.PackageId = GetNewGameVersion();
  info.GameVersion = SwapFirstTwo(dev->GameVersion, 3);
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
                    Complete([this, InVersionStr](const FString& Url, bool bSuccess, int32_t Code,
                                                  const FHttpContent&) {
                      DownloadGameAsset(Url, bSuccess, Code, InVersionStr);
                    }),
                    Progress([this](const FString& Url, int64_t Received, int64_t Total) {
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
  bUnZiping = true;
  bGameChecking = true;
  KillProcessByName("Zelan.exe");
  KillProcessByName("Zelan-Win64-Shipping.exe");
  StartExtraction();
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
  FGameDownloadEventInfo info;
  info.bGameUpdate = bGameUpdate;
  info.PackageId = GetNewGameVersion();
  info.GameVersion = GetCurrentGameVersion();
  info.Language = UCommonFunctionLibrary::GetCurrentLanguage();
  info.PackageSize = GameTotalSize;
  info.DownloadStart = GameDownloadStartTime;
  UploadTrackLog(GetGameDownloadEndEventName(),
                 MakeGameDownloadEndProperties(info, false, FailReason, eng::DateTime::utcNow()));
}

FString UUpdateGameInstanceSubsystem::GetGameDownloadEndEventName() const {
  return GameDownloadEndEventName(bGameUpdate);
}

// ---------------------------------------------------------------------------------------------
// Extraction and installation.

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
  job.EventInfo.bGameUpdate = bGameUpdate;
  job.EventInfo.PackageId = GetNewGameVersion();
  job.EventInfo.GameVersion = GetCurrentGameVersion();
  job.EventInfo.Language = UCommonFunctionLibrary::GetCurrentLanguage();
  job.EventInfo.PackageSize = GameTotalSize;
  job.EventInfo.DownloadStart = GameDownloadStartTime;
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
  dev->GameVersion = VersionText(NewGameVersionInfo);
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

void UUpdateGameInstanceSubsystem::ResetProcessStateForTesting() {
  bExamineFileRequested = false;
  UCommonFunctionLibrary::SetExamineMode(false);
}

bool UUpdateGameInstanceSubsystem::KillProcessByName(const FString& Name) {
  return ::KillProcessByName(Name);
}

// CDN choice of UUpdateGameInstanceSubsystem: the shipped tables, the weighted start-up choice,
// the examine CDN, the speed test with its cache, and the switch after a failure.
#include "launcher/update/UpdateGameInstanceSubsystem.h"

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "launcher/update/CDNWeightTables.h"
#include "launcher/update/CdnChoice.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"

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
  RequestRemoteFile(base, path, local,
                    [this, Index, Bases, Retry, start, base](const FString& Url, bool bSuccess,
                                                             int32_t Code, const FHttpContent&) {
                      OnNetSpeedTestFileResponse(Url, bSuccess, Code, Index, Bases, Retry, start,
                                                 base);
                    });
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

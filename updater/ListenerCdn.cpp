// Step 1 of the self-updater: the CDN table, the speed measurement, the speed cache and the
// choice (and every later switch) of the CDN.
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "launcher/update/CDNWeightTables.h"
#include "launcher/update/CdnChoice.h"
#include "updater/CommonFunctionLibrary.h"
#include "updater/HttpService.h"
#include "updater/LauncherListenerSettings.h"
#include "updater/ZelanLauncherListenerGameModeBase.h"

namespace updater {

// Replaces CDNWeightData with the external half of the weight tables. The tables are loaded again
// on each call, so nothing from an earlier load is kept.
void AZelanLauncherListenerGameModeBase::GetExternalCDNData() {
  FCDNWeightTables Tables;
  LoadCDNWeightTables(GetCDNWeightTablesPath(), Tables);
  CDNWeightData = Tables.ExternalCDNData;
}

void AZelanLauncherListenerGameModeBase::GetInternalCDNData() {
  FCDNWeightTables Tables;
  LoadCDNWeightTables(GetCDNWeightTablesPath(), Tables);
  CDNWeightData = Tables.InternalCDNData;
}

void AZelanLauncherListenerGameModeBase::GetDefaultCDNUrl() {
  ULauncherListenerSettings* Settings = GetListenerSettings();
  CDNWeightData.clear();
  if (Settings->RealCDN) {
    GetExternalCDNData();
  } else {
    GetInternalCDNData();
  }
  FString Chosen;
  // The region flags go into the pick itself, while StartUpdate filters the table in its own loop.
  // Without a pick the configured CDN stays.
  if (PickDefaultCDN(CDNWeightData, Settings->RealCDN, Settings->bGlobalPak, *Random, Chosen)) {
    Settings->CDN = Chosen;
  }
}

// Starts the CDN choice afresh: drops the speeds, weights and switch order of an earlier run,
// fills the candidates from the table the settings select, and begins measuring. With candidates
// present, the rest happens in callbacks after this returns.
void AZelanLauncherListenerGameModeBase::StartUpdate() {
  ULauncherListenerSettings* Settings = GetListenerSettings();
  CDNWeightData.clear();
  {
    std::lock_guard<std::recursive_mutex> Guard(StateLock);
    CdnSpeeds.clear();
  }
  CdnWeights.clear();
  CdnOrder.clear();
  if (Settings->RealCDN) {
    GetExternalCDNData();
  } else {
    GetInternalCDNData();
  }
  for (const FCDNWeightInfo& Entry : CDNWeightData) {
    // The region filter applies to the external table only. With RealCDN true and bGlobalPak
    // false, an entry with IsGlobal true is skipped; with RealCDN false every entry is taken.
    if (Settings->RealCDN && Entry.IsGlobal != Settings->bGlobalPak) continue;
    CdnWeights[Entry.CDNPath] = Entry.Weight;
    std::lock_guard<std::recursive_mutex> Guard(StateLock);
    // Zero stands until a measurement succeeds, so a CDN that fails all its attempts still has an
    // entry.
    CdnSpeeds[Entry.CDNPath] = 0.f;
  }
  const FString CachePath = UCommonFunctionLibrary::GetCDNSpeedFilePath();
  if (eng::files::exists(CachePath)) eng::files::remove(CachePath);
  TestCdnSpeeds();
}

void AZelanLauncherListenerGameModeBase::TestCdnSpeeds() {
  const std::vector<FString> Cdns = CdnSpeeds.keys();
  ZL_LOG(LogTemp, Log,
         "HotUpdate: GameStart Event-测CDN网速并生成CDN网速缓存文件，需要测速的CDN数量: %i",
         static_cast<int>(Cdns.size()));
  if (Cdns.empty()) {
    // Nothing to measure or choose from: the configured CDN stays and the run goes on.
    ZL_LOG(LogTemp, Warning, "The CDN table is empty: the configured CDN %s stays",
           GetListenerSettings()->CDN);
    CheckStartTime = eng::DateTime::utcNow();
    RealDiffVersion();
    return;
  }
  TestCdnSpeed(static_cast<int32_t>(Cdns.size()) - 1, Cdns, 0);
}

// Measures one CDN and leaves it to OnCdnSpeedTested to start the next. The measurements must
// follow one another: the service names a request by its path, which is the same for every CDN
// here, so a second one added meanwhile would be ignored and its callback never run.
void AZelanLauncherListenerGameModeBase::TestCdnSpeed(int32_t Index, std::vector<FString> Cdns,
                                                      int32_t Attempt) {
  // Taken anew for each attempt, so failed tries do not count; the wait in the service's queue
  // does.
  const eng::DateTime StartTime = eng::DateTime::utcNow();
  const FString LocalPath = UCommonFunctionLibrary::GetLocalNetSpeedTestFilePath();
  if (eng::files::exists(LocalPath)) eng::files::remove(LocalPath);
  const FString Cdn = Cdns[static_cast<std::size_t>(Index)];
  // The speed-test file's name follows its folder, as in the launcher's measurement.
  const FString Path = UCommonFunctionLibrary::GetRemoteCDNSpeedFilePath() +
                       UCommonFunctionLibrary::NetSpeedTestFileName();
  ZL_LOG(LogTemp, Log, "RequestUrl %s %s %s", Cdn, Path, LocalPath);
  FHttpServiceCompleteDelegate OnComplete;
  OnComplete.bindWeak(Alive, [this, Index, Cdns, Attempt, StartTime, Cdn](
                                 const FString&, bool bSuccess, int32_t, const FHttpContent&) {
    OnCdnSpeedTested(bSuccess, Index, Cdns, Attempt, StartTime, Cdn);
  });
  GetHttpService()->AddRequest(Cdn, Path, LocalPath, std::move(OnComplete), {}, 0);
}

void AZelanLauncherListenerGameModeBase::OnCdnSpeedTested(bool bSuccess, int32_t Index,
                                                          const std::vector<FString>& Cdns,
                                                          int32_t Attempt, eng::DateTime StartTime,
                                                          const FString& Cdn) {
  if (bRunFinished) return;
  // Attempts count from 0: a failure at 0, 1 or 2 asks again, so a CDN gets at most four requests.
  if (!bSuccess && Attempt <= 2) {
    TestCdnSpeed(Index, Cdns, Attempt + 1);
    return;
  }
  const float Speed = MeasuredSpeed(eng::DateTime::utcNow() - StartTime);
  ZL_LOG(LogTemp, Log, "Current download speed: %.2f bytes/second", static_cast<double>(Speed));
  {
    std::lock_guard<std::recursive_mutex> Guard(StateLock);
    if (bSuccess) CdnSpeeds[Cdn] = Speed;
  }
  // The index runs down: three CDNs are measured as 2, 1, 0, each beginning at attempt 0.
  if (Index >= 1) {
    TestCdnSpeed(Index - 1, Cdns, 0);
    return;
  }
  // Reached after index 0. The switch comes before RealDiffVersion, so that step begins with the
  // chosen CDN already in the settings.
  eng::files::saveText(UCommonFunctionLibrary::GetCDNSpeedFilePath(), WriteSpeedCache(CdnSpeeds));
  SwitchToFastestCdn();
  CheckStartTime = eng::DateTime::utcNow();
  RealDiffVersion();
}

bool AZelanLauncherListenerGameModeBase::ChangeCDN(const FString& A, const FString& B) const {
  // The leading :: is needed because the member's own name hides the free function.
  return ::ChangeCDN(A, B, CdnSpeeds);
}

void AZelanLauncherListenerGameModeBase::SwitchToFastestCdn() {
  // The launcher's switch: fastest first; of the two fastest left the lighter wins with the
  // chance of its weight over the heavier one; the last one left is used and the list emptied.
  FString Chosen;
  // CdnOrder lives on between calls, so a switch after a failed download continues from the
  // earlier choices. A false result leaves the CDN unchanged.
  if (SwitchCDNChoice(CdnOrder, CdnSpeeds, CdnWeights, *Random, Chosen)) {
    GetListenerSettings()->CDN = Chosen;
  }
}

}  // namespace updater

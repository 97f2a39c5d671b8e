// The launcher update check of UUpdateGameInstanceSubsystem: the remote version list, the update
// prompt, the size of the update and the prompt's analytics events.
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherUpdateWidgets.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"
#include "launcher/update/UpdateLogs.h"

namespace {

FString BodyText(const FHttpContent& Body) {
  const std::size_t Nul = Body.find('\0');
  return Nul == FHttpContent::npos ? Body : Body.substr(0, Nul);
}

// The first top-level user widget of the game viewport that implements T, or null.
template <class T>
T* FindTopLevel() {
  eng::ui::Viewport* Viewport = eng::ui::Viewport::gameViewport();
  if (!Viewport) return nullptr;
  for (const auto& Widget : Viewport->widgets()) {
    if (auto* Found = dynamic_cast<T*>(Widget.get())) return Found;
  }
  return nullptr;
}

}  // namespace

void UUpdateGameInstanceSubsystem::CheckLauncherVersion(bool bManual) {
  if (bLauncherChecking) return;
  bLauncherChecking = true;
  RealCheckLauncherVersion(bManual);
}

void UUpdateGameInstanceSubsystem::RealCheckLauncherVersion(bool bManual) {
  const FString Cdn = UCommonFunctionLibrary::GetLauncherUpdateUrl();
  const FString Url = UCommonFunctionLibrary::GetVersionFileName();
  const FString SavePath = UCommonFunctionLibrary::GetLocalTempVersionFilePath();
  ZL_LOG(LogTemp, Log, "RealCheckLauncherVersion %s", eng::paths::join(Cdn, Url));
  ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s SavePath: %s", Cdn, Url, SavePath);
  Http()->AddRequest(Cdn, Url, SavePath,
                     BindWeakComplete([this, bManual](const FString&, bool bSuccess, int32_t Code,
                                                      const FHttpContent& Content) {
                       OnLauncherVersionListResponse(bManual, bSuccess, Code, Content);
                     }),
                     FHttpServiceProgressDelegate{}, 0, false);
}

void UUpdateGameInstanceSubsystem::OnLauncherVersionListResponse(bool bManual, bool bSuccess,
                                                                 int32_t Code,
                                                                 const FHttpContent& Content) {
  const int32_t PatchVersion = GetDeveloperSettings()->PatchVersion;
  if (!bSuccess) {
    if (!bGameChecking && !bPreDownloading) SwitchCDN();
    ZL_LOG(LogTemp, Error, "CheckLauncherVersion Failed Error Code: %d", Code);
    bLauncherChecking = false;
    return;
  }
  const FString Body = BodyText(Content);
  FVersionList List;
  if (!ReadVersionListJson(Body, List, ERefusalLog::Caller)) {
    ZL_LOG(LogTemp, Error,
           "CheckLauncherVersion Failed RemoteVersionList error Format, Error Code: %d", Code);
    bLauncherChecking = false;
    return;
  }
  LauncherVersionList = std::move(List);
  ZL_LOG(LogTemp, Log, "CheckLauncherVersion Success %s %d", Body, PatchVersion);
  if (LauncherVersionList.VersionList.empty()) {
    ZL_LOG(LogTemp, Error, "CheckLauncherVersion Failed, RemoteVersionList Empty Error Code: %d",
           Code);
    bLauncherChecking = false;
    return;
  }

  // The newest entry: the first with the greatest positive patch version.
  int32_t Highest = 0;
  const FVersionInfo* Newest = nullptr;
  for (const auto& [Key, Info] : LauncherVersionList.VersionList) {
    if (Info.PatchVersion > Highest) {
      Highest = Info.PatchVersion;
      Newest = &Info;
    }
  }
  ZL_LOG(LogTemp, Log, "CheckLauncherVersion Success %d %d", Highest, PatchVersion);

  // Only a picked entry is newer: a list without a positive patch version offers nothing, also
  // to a launcher whose own patch version is below zero.
  if (Newest && PatchVersion < Highest) {
    const FVersionInfo NewestInfo = *Newest;
    if (AllUpdateContents.empty()) {
      const FString Cdn = UCommonFunctionLibrary::GetAnnounmentURL();
      const FString Url = UCommonFunctionLibrary::GetVersionContentFileName();
      const FString SavePath = UCommonFunctionLibrary::GetLocalTempVersionContentPath();
      ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s SavePath: %s", Cdn, Url, SavePath);
      Http()->AddRequest(Cdn, Url, SavePath,
                         BindWeakComplete([this, NewestInfo](const FString&, bool bLogsOk, int32_t,
                                                             const FHttpContent& Logs) {
                           RequestUpdateContent(NewestInfo, bLogsOk, Logs);
                         }),
                         FHttpServiceProgressDelegate{}, 0, true);
    } else {
      ShowLauncherUpdatePrompt(NewestInfo, AllUpdateContents);
    }
  } else if (bManual) {
    if (ILauncherSettingsPanel* Panel = FindTopLevel<ILauncherSettingsPanel>()) {
      Panel->ShowLatestVersionTip();
    }
  }
  bLauncherChecking = false;
}

void UUpdateGameInstanceSubsystem::RequestUpdateContent(const FVersionInfo& Newest, bool bSuccess,
                                                        const FHttpContent& Content) {
  if (bSuccess) {
    ZL_LOG(LogTemp, Log, "RequestUpdateContent Get UpdateLogs Success");
    ParseUpdateLogs(Content);
    ShowLauncherUpdatePrompt(Newest, AllUpdateContents);
    return;
  }
  ZL_LOG(LogTemp, Log, "Get UpdateLogs Failed");
  if (!bGameChecking && !bPreDownloading) SwitchCDN();
  ShowLauncherUpdatePrompt(Newest, {});
}

void UUpdateGameInstanceSubsystem::ShowLauncherUpdatePrompt(
    const FVersionInfo& VersionInfo, const std::vector<FUpdateInfo>& UpdateLogs) {
  if (FindTopLevel<IUpdateTipsWidget>() || !UpdateWidgetClass) return;
  UpdateWidget = eng::ui::createWidget(*UpdateWidgetClass, getGameInstance());
  auto* Prompt = dynamic_cast<IUpdateTipsWidget*>(UpdateWidget.get());
  if (!Prompt) return;
  UpdateWidget->addToViewport(2);

  const FString Version =
      eng::format("%d.%d.%d", VersionInfo.Major, VersionInfo.Minor, VersionInfo.Revamp);
  const FString* LogKey =
      Prompt->GetLanguageMap().find(UCommonFunctionLibrary::GetCurrentLanguage());
  const FString* LogText =
      (!UpdateLogs.empty() && LogKey) ? UpdateLogs.front().UpdateLog.find(*LogKey) : nullptr;
  if (LogText) {
    Prompt->ShowVersionAndContent(Version, UpdateLogs.front().UpdateTime, *LogText);
  } else {
    const int64_t NoDate = -1;
    Prompt->ShowVersionAndContent(Version, NoDate, FString());
  }
  RequestLauncherUpdateSize();
}

int32_t UUpdateGameInstanceSubsystem::CountNewerLauncherVersions() const {
  const int32_t PatchVersion = GetDeveloperSettings()->PatchVersion;
  int32_t Count = 0;
  for (const auto& [Key, Info] : LauncherVersionList.VersionList) {
    if (Info.PatchVersion > PatchVersion) ++Count;
  }
  return Count;
}

void UUpdateGameInstanceSubsystem::RequestLauncherUpdateSize() {
  LauncherUpdatePakFiles.clear();
  LauncherPakListAnswers = 0;
  LauncherPakListShares.clear();
  bLauncherFullPackage = false;
  const int32_t PatchVersion = GetDeveloperSettings()->PatchVersion;
  const int32_t Newer = CountNewerLauncherVersions();
  for (const auto& [Key, Info] : LauncherVersionList.VersionList) {
    if (Info.PatchVersion <= PatchVersion) continue;
    const FString VersionText = eng::format("%d", Info.PatchVersion);
    ZL_LOG(LogTemp, Log, "DiffAssetList %s %d", VersionText, int(Info.bBaseVersion));
    if (Info.bBaseVersion) {
      ++LauncherPakListAnswers;
      bLauncherFullPackage = true;
      if (LauncherPakListAnswers == Newer) FinishLauncherUpdateSize();
    } else if (int32_t* Shares = LauncherPakListShares.find(VersionText)) {
      ++*Shares;
    } else {
      LauncherPakListShares.put(VersionText, 1);
      RequestLauncherPakFilesInfo(
          VersionText,
          eng::paths::join(VersionText, UCommonFunctionLibrary::GetPakFilesInfoName()));
    }
  }
}

void UUpdateGameInstanceSubsystem::RequestLauncherPakFilesInfo(const FString& VersionText,
                                                               const FString& FileName) {
  const FString Cdn = UCommonFunctionLibrary::GetLauncherUpdateUrl();
  const FString SavePath = eng::paths::join(UCommonFunctionLibrary::GetLocalTempPatchPath(),
                                            UCommonFunctionLibrary::GetPakFilesInfoName());
  const FString Location = eng::paths::join(Cdn, FileName);
  ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s SavePath: %s", Cdn, FileName, SavePath);
  Http()->AddRequest(
      Cdn, FileName, SavePath,
      BindWeakComplete([this, VersionText, Location](const FString&, bool bSuccess, int32_t Code,
                                                     const FHttpContent& Content) {
        DiffAssetList(VersionText, Location, bSuccess, Code, Content);
      }),
      FHttpServiceProgressDelegate{}, 0, false);
}

void UUpdateGameInstanceSubsystem::DiffAssetList(const FString& VersionText, const FString& Url,
                                                 bool bSuccess, int32_t Code,
                                                 const FHttpContent& Content) {
  ZL_LOG(LogTemp, Log, "DiffAssetList %s %d", Url, Code);
  if (!bSuccess) {
    // Not counted: this pass sends no prompt event.
    if (!bGameChecking && !bPreDownloading) SwitchCDN();
    return;
  }
  const FString Body = BodyText(Content);
  ZL_LOG(LogTemp, Log, "DiffAssetList %s", Body);
  FPakFilesMap Map;
  if (!ReadPakFilesMapJson(Body, Map)) return;  // not counted either
  if (const FPakFileArray* Paks = Map.PakFilesMap.find(UCommonFunctionLibrary::GetPlatformName())) {
    for (const FPakFileInfo& Pak : Paks->PakFileInfos) {
      LauncherUpdatePakFiles.put(eng::paths::join(VersionText, Pak.FileName), Pak);
    }
  }
  const int32_t* Shares = LauncherPakListShares.find(VersionText);
  LauncherPakListAnswers += Shares ? *Shares : 1;
  if (LauncherPakListAnswers == CountNewerLauncherVersions()) FinishLauncherUpdateSize();
}

void UUpdateGameInstanceSubsystem::FinishLauncherUpdateSize() {
  int64_t Sum = 0;
  for (const auto& [Key, Pak] : LauncherUpdatePakFiles) {
    // A negative size in a remote list counts as nothing.
    if (Pak.FileSize > 0) Sum += Pak.FileSize;
  }
  LauncherUpdateSize = Sum;
  if (!bLauncherFullPackage) {
    UploadTrackLog("starter_update_popup_prompt", MakeLauncherUpdatePopupProperties());
    return;
  }
  const FString Cdn = UCommonFunctionLibrary::GetLauncherDownloadUrl();
  const FString Url = UCommonFunctionLibrary::GetLauncherName();
  ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s SavePath: %s", Cdn, Url, FString());
  std::weak_ptr<int> Alive = AliveToken;
  Http()->QueryContentLength(Cdn, Url, [this, Alive](int64_t Size) {
    if (Alive.lock()) OnLauncherPackageSize(Size);
  });
}

void UUpdateGameInstanceSubsystem::OnLauncherPackageSize(int64_t Size) {
  if (Size < 0) {
    // The probe failed: the size stays what the pak lists gave, and another CDN is tried next.
    ZL_LOG(LogTemp, Warning, "Launcher package size probe failed");
    if (!bGameChecking && !bPreDownloading) SwitchCDN();
  } else {
    LauncherUpdateSize += Size;
  }
  UploadTrackLog("starter_update_popup_prompt", MakeLauncherUpdatePopupProperties());
}

void UUpdateGameInstanceSubsystem::ReportUpdatePopupCancel() {
  UploadTrackLog("starter_update_popup_cancel", MakeLauncherUpdatePopupProperties());
}

FString UUpdateGameInstanceSubsystem::MakeLauncherUpdatePopupProperties() const {
  eng::Json Props = eng::Json::object();
  Props["package_size"] = eng::format("%lld", static_cast<long long>(LauncherUpdateSize));
  Props["starter_version"] = GetDeveloperSettings()->LauncherVersion;
  Props["language"] = UCommonFunctionLibrary::GetCurrentLanguage();
  return eng::writeJsonCondensed(Props);
}

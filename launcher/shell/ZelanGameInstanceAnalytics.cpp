// The analytics set-up of UZelanGameInstance: the SDK's start and the launcher's start events.
#include "analytics/NewQuillSubsystem.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "launcher/shell/InstallerRecord.h"
#include "launcher/shell/LauncherShellConstants.h"
#include "launcher/shell/LauncherStartEvents.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"

namespace {

// bFirstOpen is cleared in the shipped defaults (when they lie loose on disk; a pak cannot be
// changed) and in the user's saved copy: a saved "True" would otherwise report every later start
// as the first.
void SaveFirstOpenCleared(ULauncherDeveloperSettings& Settings) {
  const FString Value = eng::configValueText(false);
  for (const std::string& Path : {Settings.defaultConfigPath(), Settings.userConfigPath()}) {
    eng::IniFile Ini;
    if (!Ini.load(Path) && Path == Settings.defaultConfigPath()) continue;
    Ini.set(Settings.section(), "bFirstOpen", Value);
    if (!Ini.save(Path)) ZL_LOG(LogTemp, Warning, "bFirstOpen not saved to %s", Path);
  }
}

}  // namespace

void UZelanGameInstance::InitAnalytics() {
  // 1. The two callbacks, bound to this object (weakly: a call after it went away is dropped).
  OnQuillInitCallback InitDelegate;
  OnQuillLogCallback LogDelegate;
  if (auto Self = std::static_pointer_cast<UZelanGameInstance>(weak_from_this().lock())) {
    InitDelegate.bindWeak(Self, [this](bool bIsSuccess, const FString& ErrorMsg) {
      InitCallback(bIsSuccess, ErrorMsg);
    });
    LogDelegate.bindWeak(Self, [this](const FString& Msg) { NewQuillLogCallback(Msg); });
  }

  // 2.
  const FString ClientVersion = GetDeveloperSettings()->GameVersion;

  // 3.
  UNewQuillSubsystem* Quill = GetNewQuillSubsystem();
  if (!Quill) return;

  // 4. The installer's click id goes into every event.
  FInstallerRecord Record;
  if (Record.Load()) {
    const FString* ExeName = Record.Get("Setting", "InstallExeName");
    const FString ClickId = ExeName ? GetInstallerClickId(*ExeName) : FString();
    if (!ClickId.empty()) {
      Quill->SetAllEventAttribute(MakeAllEventAttribute(ClickId));
    } else {
      ZL_LOG(LogTemp, Log, "安装时安装包名称不合法，读取click_id失败:%s", ClickId);
    }
  }

  // 5. - 8.
  Quill->SetLogCallBack(LogDelegate);
  Quill->SetClientVersion(ClientVersion);
  const FLauncherChannelIds Ids = GetLauncherChannelIds(GetDownloadSettings()->SDKChannel);
  Quill->setChannelInfo(Ids.ChannelId, Ids.AppChannelId, Ids.ImgChannelId);
  Quill->Init(InitDelegate);
}

void UZelanGameInstance::InitCallback(bool bIsSuccess, const FString& ErrorMsg) {
  if (!bIsSuccess) {
    ZL_LOG(LogTemp, Error, "TolvaQuill InitCallback fail %s", ErrorMsg);
    return;
  }
  UNewQuillSubsystem* Quill = GetNewQuillSubsystem();
  if (!Quill) return;
  ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  const FString Language = UCommonFunctionLibrary::GetCurrentLanguage();

  // 1. A restart by the self-updater names the version it installed.
  FString TargetLauncherVersion;
  if (eng::parseValue(eng::CommandLine::get(), "TargetLauncherVersion=", TargetLauncherVersion)) {
    Quill->UploadTrackLog("update_starter_open",
                          MakeUpdateStarterOpenProperties(TargetLauncherVersion, Language));
    ZL_LOG(LogTemp, Log, "TolvaQuill InitCallback success upload quill %s %s",
           Settings->LauncherVersion, TargetLauncherVersion);
  }

  // 2.
  ZL_LOG(LogTemp, Log, "TolvaQuill InitCallback success %s %s", Settings->LauncherVersion,
         TargetLauncherVersion);

  // 3. The installer's record: public attributes, the one-shot first-open flag, install time.
  bool bIsFirstOpen = false;
  int64_t InstallTime = 0;
  FInstallerRecord Record;
  if (Record.Load()) {
    const FString* InstallStartTime = Record.Get("Setting", "InstallStartTime");
    bIsFirstOpen = Record.GetBool("Setting", "IsFirstOpen");
    const FString* ExeName = Record.Get("Setting", "InstallExeName");
    const FString DeviceKey = Quill->GetDeviceKey();
    if (bIsFirstOpen) FInstallerRecord::WriteValue("Setting", "IsFirstOpen", "false");
    const FString ClickId = ExeName ? GetInstallerClickId(*ExeName) : FString();
    if (ClickId.empty()) {
      ZL_LOG(LogTemp, Log, "InitCallback时安装包名称不合法，读取click_id失败:%s", ClickId);
    }
    Quill->SetPublicAttribute(MakePublicAttribute(DeviceKey, ClickId));
    InstallTime = GetInstallTimeSeconds(InstallStartTime);
  }

  // 4. The first start after installation: the default game folder and the install event.
  if (bIsFirstOpen) {
    Settings->SetGameLocation(
        eng::paths::join(eng::paths::convertRelativeToFull(eng::paths::projectDir()),
                         zelan::kDefaultGameFolderName));
    Quill->UploadTrackLog(
        "starter_install_end",
        MakeStarterInstallEndProperties(Settings->LauncherVersion, InstallTime, Language));
  }

  // 5. - 6.
  ZL_LOG(LogTemp, Log, "TolvaQuill InitCallback success");
  Quill->UploadTrackLog(
      "starter_open",
      MakeStarterOpenProperties(Settings->bFirstOpen, Settings->LauncherVersion, Language));

  // 7.
  if (Settings->bFirstOpen) {
    Settings->bFirstOpen = false;
    SaveFirstOpenCleared(*Settings);
  }
}

void UZelanGameInstance::NewQuillLogCallback(const FString& Msg) {
  ZL_LOG(LogTemp, Log, "TolvaQuill LogCallback %s", Msg);
}

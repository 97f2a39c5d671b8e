#include "updater/UI_SucceedBase.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/core/Paths.h"
#include "engine/os/Process.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/WindowSystem.h"
#include "updater/CommonFunctionLibrary.h"
#include "updater/ListenerExit.h"
#include "updater/ZelanLauncherListenerGameModeBase.h"

namespace updater {

using eng::paths::join;

UUI_SucceedBase::UUI_SucceedBase() {
  bindWidgetOptional(Text_SucceedTips, "Text_SucceedTips");
}

AZelanLauncherListenerGameModeBase* UUI_SucceedBase::GetGameMode() const {
  return AZelanLauncherListenerGameModeBase::GetWorldGameMode();
}

void UUI_SucceedBase::CloseSucceedPanel() {
  AZelanLauncherListenerGameModeBase* GameMode = GetGameMode();
  RequestQuit(GameMode ? GameMode->GetGameInstance() : getGameInstance());
}

bool UUI_SucceedBase::ListenerArchiveMayBeUnpacked() const {
  const FString Archive = join(UCommonFunctionLibrary::GetLocalTempPatchPath(),
                               UCommonFunctionLibrary::GetLauncherListenerName());
  if (!eng::files::exists(Archive)) return true;
  const AZelanLauncherListenerGameModeBase* GameMode = GetGameMode();
  const FVersionInfo* Package =
      GameMode && GameMode->bFullPackage ? GameMode->FindFullPackageVersion() : nullptr;
  if (!Package) {
    ZL_LOG(LogTemp, Error, "ExtractListener.bat skipped: %s was not downloaded by this update",
           Archive);
    return false;
  }
  FString Md5;
  if (!eng::md5File(Archive, Md5) || !eng::iequals(Md5, Package->LauncherListenerMD5)) {
    ZL_LOG(LogTemp, Error, "ExtractListener.bat skipped: %s no longer has the MD5 %s", Archive,
           Package->LauncherListenerMD5);
    return false;
  }
  return true;
}

void UUI_SucceedBase::OpenZelanLauncher() {
  ZL_LOG(LogTemp, Log, "OpenZelanLauncher");
  const FString Root = UCommonFunctionLibrary::GetLauncherPath();
  const FString Program = join(Root, "ZelanLauncher.exe");
  if (!eng::files::exists(Program)) {
    ZL_LOG(LogTemp, Error, "ZelanLauncher.exe 文件不存在！");
    if (Text_SucceedTips) {
      Text_SucceedTips->setText(eng::ui::Text::localized("ZelanLauncher", "LauncherMissing",
                                                         "ZelanLauncher.exe was not found."));
    }
    return;
  }
  const AZelanLauncherListenerGameModeBase* GameMode = GetGameMode();
  const FString Version = GameMode ? GameMode->TargetVersion : FString();
  const std::vector<std::string> Argv{Program, "-TargetLauncherVersion=" + Version, "-ForceOpen"};
  const FString Arguments = Argv[1] + " " + Argv[2];
  ZL_LOG(LogTemp, Log, "LaunchFileInExternalEditor %s %s", Program, Arguments);
  std::string Error;
  const int Pid = eng::os::startDetached(Argv, {}, &Error);
  ZL_LOG(LogTemp, Log, "Launch application code for %s %s: %lld", Program, Arguments,
         static_cast<long long>(Pid));
  if (Pid <= 0) {
    ZL_LOG(LogTemp, Error, "Launch failed (Error: %lld): %s", static_cast<long long>(Pid), Error);
  }

  const FString Bat = join(Root, "ExtractListener.bat");
  ZL_LOG(LogTemp, Log, "ExtractBatPath: %s", Bat);
  if (!eng::files::exists(Bat)) {
    ZL_LOG(LogTemp, Error, "ExtractListener.bat 文件不存在！");
  } else if (ListenerArchiveMayBeUnpacked()) {
    // The path is one argument of the shell, never part of a command text.
    const int BatPid = eng::os::startDetached({"/bin/sh", Bat}, {}, &Error);
    if (BatPid <= 0) {
      ZL_LOG(LogTemp, Error, "启动 ExtractListener.bat 失败！，错误码：%lld: %s",
             static_cast<long long>(BatPid), Error);
    }
  }
  CloseSucceedPanel();
}

void UUI_SucceedBase::RequestMinimize() {
  eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get();
  if (!Windows) return;
  if (eng::ui::WindowHandle Active = Windows->getActiveWindow()) {
    Windows->showWindow(Active, eng::ui::win::SW_MINIMIZE);
  }
}

}  // namespace updater

/*
 * Handles the launcher's update prompt: confirming starts a separate listener program with the
 * current versions, language, update size and channel, then asks the launcher to exit.
 * OnEnsureClicked checks that the program exists and that the disk has room before it launches
 * anything. Closing the prompt reports a cancel and also leads to the exit; both ways end in
 * QuitLauncher, whose bQuitting flag keeps a later Close from reporting a cancel.
 */
#include "launcher/ui/UI_UpdateTips.h"

#include "engine/app/GameInstance.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/os/DiskSpace.h"
#include "engine/os/Process.h"
#include "engine/ui/Button.h"
#include "engine/ui/Localization.h"
#include "engine/ui/Viewport.h"
#include "launcher/ui/ListenerCommandLine.h"
#include "launcher/ui/UI_MainUI.h"
#include "launcher/ui/UI_Settings.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

namespace {

// Returns the first widget in the viewport's order that is a T, or null when there is no viewport
// or no match. Only widgets listed directly in the viewport are looked at, not their children.
template <class T>
std::shared_ptr<T> FindTopLevel() {
  eng::ui::Viewport* Viewport = eng::ui::Viewport::gameViewport();
  if (!Viewport) return nullptr;
  for (const auto& Widget : Viewport->widgets()) {
    if (auto Found = std::dynamic_pointer_cast<T>(Widget)) return Found;
  }
  return nullptr;
}

}  // namespace

UUI_UpdateTips::UUI_UpdateTips() {
  bindWidget(Button_Ensure, "Button_Ensure");
}

void UUI_UpdateTips::nativeConstruct() {
  UUI_Base::nativeConstruct();
  Button_Ensure->OnClicked.addWeak(shared_from_this(), [this] { OnEnsureClicked(); });
}

std::vector<FString> UUI_UpdateTips::MakeListenerArgumentsNow() const {
  FListenerLaunchValues Values;
  const ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  Values.PatchVersion = Settings->PatchVersion;
  Values.LauncherVersion = Settings->LauncherVersion;
  Values.Language = eng::ui::Localization::get().currentCulture();
  const UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  // Without the update subsystem the listener is told a size of 0.
  Values.UpdateSize = Update ? Update->GetLauncherUpdateSize() : 0;
  Values.SDKChannel = GetDownloadSettings()->SDKChannel;
  return MakeListenerArguments(Values);
}

void UUI_UpdateTips::OnEnsureClicked() {
  const FString LauncherDir = UCommonFunctionLibrary::GetLauncherDir();
  const FString Listener = eng::paths::join(LauncherDir, kListenerRelativePath);
  if (!eng::files::exists(Listener)) {
    ZL_LOG(LogTemp, Error, "No ZelanLauncherListener");
    ShowListenerMissingTip();
    return;
  }

  eng::os::DiskSpace Space;
  // A failed query counts as 0 free bytes. Negative values are raised to 0 before the cast, since
  // -1 as an unsigned 64-bit number would be 18446744073709551615 and pass the space check.
  const uint64_t FreeBytes = eng::os::queryDiskSpace(LauncherDir, Space)
                                 ? static_cast<uint64_t>(std::max<int64_t>(Space.availableBytes, 0))
                                 : 0;
  ZL_LOG(LogTemp, Log, "RemainBytes: %lld %s", static_cast<long long>(FreeBytes), LauncherDir);
  if (FreeBytes < kRequiredFreeBytes) {
    // Only one of the two shows the message; the settings panel takes precedence when it is open.
    if (auto Settings = FindTopLevel<UUI_Settings>()) {
      Settings->ShowNoEnoughSpacePanel();
    } else if (auto MainUI = FindTopLevel<UUI_MainUI>()) {
      MainUI->ShowNoEnoughSpaceTip();
    }
    Close();
    return;
  }

  std::vector<FString> Argv = MakeListenerArgumentsNow();
  // Joined before the program path is inserted, so it holds the arguments alone. It serves the log
  // line; the process is started from Argv, with the path as its first element.
  const FString CommandLine = JoinListenerCommandLine(Argv);
  Argv.insert(Argv.begin(), Listener);
  ZL_LOG(LogTemp, Log, "Start ZelanLauncherListener: %s %s", Listener, CommandLine);
  std::string Error;
  if (eng::os::startDetached(Argv, {}, &Error) < 0) {
    // Nothing started: the prompt stays and says so, so the launcher does not vanish without
    // an update.
    ZL_LOG(LogTemp, Warning, "启动游戏失败，错误码：%lld %s", static_cast<long long>(-1), Error);
    ShowListenerStartFailedTip();
    return;
  }
  QuitLauncher();
}

void UUI_UpdateTips::Close() {
  // Once the exit has been requested, by a started listener or an earlier Close, a further call
  // must not report a cancel or request the exit again.
  if (bQuitting) return;
  UUI_Base::Close();
  if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem())
    Update->ReportUpdatePopupCancel();
  QuitLauncher();
}

void UUI_UpdateTips::QuitLauncher() {
  // Set before requestExit, so a Close that the exit itself triggers already finds the flag and
  // returns.
  bQuitting = true;
  if (eng::GameInstance* Instance = getGameInstance()) Instance->requestExit();
}

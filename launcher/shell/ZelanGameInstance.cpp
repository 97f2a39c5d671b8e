/*
 * Drives the launcher from start-up to shutdown and reacts to the game ending, the game folder or
 * language changing and the window being hidden or shown. Init() runs its steps in a fixed order,
 * and two of them can end the process on the spot. Later control arrives through calls and weakly
 * bound events on the main thread. A flag for a pending game restart is shared by the exit
 * handler, the tray code and the tip handlers, and decides whether the hidden window comes back.
 * Cleanup sits in one helper that can run repeatedly, as both Shutdown() and the destructor use
 * it.
 */
#include "launcher/shell/ZelanGameInstance.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "analytics/NewQuillSubsystem.h"
#include "engine/app/App.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/os/Autostart.h"
#include "engine/os/NamedLock.h"
#include "engine/os/Process.h"
#include "engine/ui/DesktopPlatform.h"
#include "engine/ui/GameUserSettings.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiHost.h"
#include "launcher/shell/EpicLogin.h"
#include "launcher/shell/InstallerRecord.h"
#include "launcher/shell/LauncherShellConstants.h"
#include "launcher/shell/ProcessMonitorRunnable.h"
#include "launcher/shell/SystemErrorEvent.h"
#include "launcher/shell/ZelanLauncherPlayerController.h"
#include "launcher/shell/ZelanMainWindow.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

using eng::paths::join;

namespace {

bool NameIsOneOf(const std::string& Name, const char* const (&Names)[2]) {
  for (const char* Candidate : Names) {
    if (eng::iequals(Name, Candidate)) return true;
  }
  return false;
}

bool AnyProcessNamed(const char* const (&Names)[2]) {
  for (const char* Name : Names) {
    if (eng::os::isProcessRunning(Name)) return true;
  }
  return false;
}

}  // namespace

UZelanGameInstance::UZelanGameInstance() = default;

UZelanGameInstance::~UZelanGameInstance() {
  // Inside a destructor the virtual call resolves to this class's shutdown(). The release after it
  // covers an object that was never initialised, and finds nothing left to do otherwise.
  if (isInitialized() && !isShutDown()) shutdown();
  ReleaseShellResources();
}

void UZelanGameInstance::Init() {
  // The engine's own initialisation: every subsystem, in the order they were added.
  eng::GameInstance::init();
  SetFixedFrameRate(zelan::kShownFrameRate);
  UseDefaultGameFolderForThisRun();
  // The lock and the self-updater check come before the login, the analytics and the monitor, so a
  // launcher that has to leave has started none of them.
  ClaimSingleInstance();
  EndWhileSelfUpdaterRuns();
  BindWindowAndUpdateEvents();
  BeginEpicLogin();
  BindSystemError();
  InitAnalytics();
  ApplyWindowedSize();
  PickStartupLanguage();
  StartProcessMonitor();
  RepairRelativeGameFolder();
}

void UZelanGameInstance::UseDefaultGameFolderForThisRun() {
  ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  if (Settings->GameLocation.empty()) {
    // No saveConfig() follows, unlike in RepairRelativeGameFolder(). The path is made absolute, so
    // that later step does not take it for a relative one.
    Settings->SetGameLocation(join(eng::paths::convertRelativeToFull(eng::paths::projectDir()),
                                   zelan::kDefaultGameFolderName));
  }
}

void UZelanGameInstance::ClaimSingleInstance() {
  SingleInstanceLock = std::make_unique<eng::os::NamedLock>(zelan::kSingleInstanceLockName);
  // The lock stays in the member after success, because it must be held for as long as this
  // launcher runs.
  if (SingleInstanceLock->tryLock()) return;
  ZL_LOG(LogTemp, Log, "Another launcher is running: its window is shown and this one ends");
  BringRunningLauncherBack();
  ForceExit();
}

void UZelanGameInstance::EndWhileSelfUpdaterRuns() {
  // Unless the self-updater restarted the launcher itself.
  if (!eng::parseParam(eng::CommandLine::get(), "ForceOpen") &&
      AnyProcessNamed(zelan::kListenerProcessNames)) {
    ZL_LOG(LogTemp, Log, "The self-updater is running: the launcher ends");
    ForceExit();
  }
}

void UZelanGameInstance::BindWindowAndUpdateEvents() {
  // Null unless a std::shared_ptr owns this object; nothing is bound then. The handlers capture a
  // plain this, which is valid only because each binding is tied to Self.
  auto Self = SharedSelf();
  if (!Self) return;
  if (eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get()) {
    Windows->OnShownByOtherProcess.addWeak(Self, [this](eng::ui::WindowHandle Window, int Command) {
      OnWindowShownByOtherProcess(Window, Command);
    });
    // Without a tray the hidden window is only minimised, and the desktop (taskbar, window
    // manager) can restore it without us: it then runs at the shown frame rate again too.
    Windows->OnRestoredByUser.addWeak(Self, [this](eng::ui::WindowHandle Window) {
      if (Window == GetGameWindow()) SetFixedFrameRate(zelan::kShownFrameRate);
    });
  }
  OnGetRemoteGameVersionEvent.addWeak(
      Self, [this](bool bOutofVersion) { OnRemoteGameVersion(bOutofVersion); });
}

void UZelanGameInstance::BindSystemError() {
  if (auto Self = SharedSelf()) {
    // The event belongs to the process and not to this object, so the handle is kept for
    // ReleaseShellResources() to remove the binding.
    SystemErrorHandle = zelan::OnSystemError().addWeak(Self, [this] { HandleSystemError(); });
  }
}

void UZelanGameInstance::ApplyWindowedSize() {
  // Windowed at the launcher's fixed size.
  eng::ui::GameUserSettings& UserSettings = eng::ui::GameUserSettings::get();
  // Runs at each start without looking at the stored values, so a mode or size saved earlier is
  // overwritten.
  UserSettings.setFullscreenMode(eng::ui::WindowMode::Windowed);
  UserSettings.setScreenResolution(1344, 642);
  UserSettings.applySettings(true);
  UserSettings.confirmVideoMode();
  UserSettings.saveSettings();
}

void UZelanGameInstance::PickStartupLanguage() {
  // Only when the user settings name none.
  eng::ui::Localization& Texts = eng::ui::Localization::get();
  if (Texts.savedLanguage().empty()) {
    const FString Language = UCommonFunctionLibrary::GetInitLanguage();
    ZL_LOG(LogTemp, Warning, "Current Language: %s", Language);
    // The true argument also saves the choice, as in ChangeGameLocatization(), so the next start
    // finds a saved language and skips this step.
    Texts.setCurrentLanguage(Language, true);
  }
}

void UZelanGameInstance::StartProcessMonitor() {
  // A second monitor would watch the same game and report each exit twice.
  if (ProcessMonitor) return;
  ProcessMonitor = std::make_shared<FProcessMonitorRunnable>(SharedSelf());
  ProcessMonitor->StartThread();
}

void UZelanGameInstance::RepairRelativeGameFolder() {
  // A relative game folder is repaired below the launcher root.
  ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  // Only the leading ".." is tested. "../Games" is replaced by the default folder rather than
  // resolved, and an absolute path is left alone.
  if (!eng::istartsWith(Settings->GameLocation, "..")) return;
  const FString Repaired =
      join(UCommonFunctionLibrary::GetLauncherDir(), zelan::kDefaultGameFolderName);
  Settings->SetGameLocation(Repaired);
  Settings->saveConfig();
  FInstallerRecord::WriteValue("Uninstall", "GamePath", Repaired);
}

std::shared_ptr<UZelanGameInstance> UZelanGameInstance::SharedSelf() {
  // Gives null instead of throwing when no std::shared_ptr owns the object, and also once its
  // destruction has begun, so callers must check.
  return std::static_pointer_cast<UZelanGameInstance>(weak_from_this().lock());
}

void UZelanGameInstance::Shutdown() {
  // The monitor is joined before the subsystems shut down. A second call does nothing: the release
  // checks each member, and the engine part checks its state.
  ReleaseShellResources();
  if (isInitialized() && !isShutDown()) eng::GameInstance::shutdown();
}

void UZelanGameInstance::HandleSystemError() {
  // The process is about to end: the monitor is only told to stop (its thread may be the one
  // that failed), the lock is given back.
  if (ProcessMonitor) ProcessMonitor->Stop();
  // Unlike ReleaseShellResources(), this leaves the monitor object in place, since destroying it
  // would join its thread. The lock pointer is cleared so that a later release skips it.
  if (SingleInstanceLock) {
    SingleInstanceLock->unlock();
    SingleInstanceLock.reset();
  }
}

void UZelanGameInstance::ReleaseShellResources() {
  if (ProcessMonitor) {
    // Stop() wakes the monitor's wait for the game, so dropping it joins a thread that is
    // already leaving: shutdown never waits for the game to end.
    ProcessMonitor->Stop();
    ProcessMonitor.reset();
  }
  if (SingleInstanceLock) {
    SingleInstanceLock->unlock();
    SingleInstanceLock.reset();
  }
  if (SystemErrorHandle.isValid()) {
    zelan::OnSystemError().remove(SystemErrorHandle);
    SystemErrorHandle.reset();
  }
}

void UZelanGameInstance::BeginEpicLogin() {
  if (EpicLogin) return;
  FEpicLogin::FHooks Hooks;
  // The login object gets a weak pointer, so an exit request arriving after the game instance is
  // gone does nothing. The base type is enough, as requestExit() is called through it.
  std::weak_ptr<eng::GameInstance> Weak = weak_from_this();
  Hooks.RequestExit = [Weak] {
    if (auto Self = Weak.lock()) Self->requestExit();
  };
  EpicLogin = std::make_shared<FEpicLogin>(std::move(Hooks));
  EpicLogin->BeginEpicLogin(eng::CommandLine::get());
}

bool UZelanGameInstance::HoldsSingleInstanceLock() const {
  return SingleInstanceLock && SingleInstanceLock->isLocked();
}

void UZelanGameInstance::ForceExit() {
  // std::_Exit() runs no destructors or exit handlers and need not flush C streams, so buffered
  // output has to be written first.
  std::fflush(nullptr);
  std::_Exit(0);
}

void UZelanGameInstance::BringRunningLauncherBack() {
  eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get();
  if (!Windows) return;
  for (const eng::os::ProcessInfo& Process : eng::os::listProcesses()) {
    // The loop does not stop at the first hit: each process with a launcher name and a top-level
    // window is handled.
    if (!NameIsOneOf(Process.name, zelan::kLauncherProcessNames)) continue;
    eng::ui::WindowHandle Window = Windows->findFirstTopLevelWindowOfProcess(Process.pid);
    if (!Window) continue;
    // Hiding first and then restoring sends the running launcher two commands. Its
    // OnWindowShownByOtherProcess() ignores the hide and raises the frame rate on the restore.
    Windows->showWindow(Window, eng::ui::win::SW_HIDE);
    Windows->showWindow(Window, eng::ui::win::SW_RESTORE);
  }
}

void UZelanGameInstance::ChooseGameLocation() {
  // A game folder is not changed here once a game or its archive exists in the present one.
  if (UCommonFunctionLibrary::IsGameExisted() || UCommonFunctionLibrary::IsGameZipExisted()) {
    return;
  }
  eng::ui::DesktopPlatform* Platform = eng::ui::loadDesktopPlatformModule("DesktopPlatformEX");
  if (!Platform) return;
  FString Folder;
  Platform->openDirectoryDialog(GetGameWindow(), "Choose Directory", "", Folder);
  // Cancelling is recognised by the empty folder, not by the dialog's return value. The game gets
  // its own subfolder: picking "/data" gives "/data/" plus kDefaultGameFolderName.
  if (Folder.empty()) return;
  const FString NewLocation = join(Folder, zelan::kDefaultGameFolderName);
  if (UCommonFunctionLibrary::IsGameZipExistedInTargetPath(NewLocation)) {
    // Only an empty folder goes; anything in it keeps it.
    std::error_code Ignored;
    // The error_code overload does not throw, so a folder that is missing or not empty does not
    // interrupt the change.
    std::filesystem::remove(join(NewLocation, "TempPath", "TempGameFiles"), Ignored);
  }
  RecordGameLocation(NewLocation, true);
}

void UZelanGameInstance::ApplyGameLocation(const FString& NewLocation) {
  RecordGameLocation(NewLocation, false);
}

void UZelanGameInstance::RecordGameLocation(const FString& NewLocation,
                                            bool bWriteInstallerRecord) {
  ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  // Must run before SetGameLocation(), which overwrites the old folder that the download record is
  // handed over from.
  if (Update) Update->SaveDownloadingGameAssetVersionFile(Settings->GameLocation, NewLocation);
  Settings->SetGameLocation(NewLocation);
  Settings->saveConfig();
  OnGameLocationChangedEvent.broadcast(NewLocation);
  // Comes after the new folder is set, saved and announced, so the check works on the new
  // location.
  if (Update) Update->CheckGameVersion(false);
  if (bWriteInstallerRecord) FInstallerRecord::WriteValue("Uninstall", "GamePath", NewLocation);
}

void UZelanGameInstance::ChangeGameLocatization(const FString& Locatization) {
  eng::ui::Localization::get().setCurrentLanguage(Locatization, true);
  // The language is switched first, so the content event, the logo and the listeners that follow
  // all run with the new one in place.
  SetGameLocalization(join(GetDeveloperSettings()->GameLocation, "Saved", "ZelanCache.json"));
  if (auto MainWindow = FindZelanMainWindow()) MainWindow->UpdateGameLogo();
  OnGameLanguageChangedEvent.broadcast(Locatization);
}

void UZelanGameInstance::MinimizeToTray() {
  if (auto Controller = GetFirstLocalPlayerController()) {
    // A restart still pending is forgotten, so a tip that arrives later does not bring back the
    // window that is being hidden now.
    bRestartStartPending = false;
    Controller->HideMainWindow();
  }
}

void UZelanGameInstance::SetFixedFrameRate(float Value) {
  // Falls back to the current loop while this object has no app of its own; without either, the
  // value is dropped.
  eng::App* Loop = app() ? app() : eng::App::current();
  if (Loop) Loop->setFixedFrameRate(Value);
}

void UZelanGameInstance::HandleGameProcessExit() {
  ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  // With the game folder "/games/Z" this is "/games/Z/Zelan/Saved/" plus kAutoRestartFileName. The
  // file's existence is the request; its content is not read.
  const FString RestartFile =
      join(Settings->GameLocation, "Zelan", "Saved", zelan::kAutoRestartFileName);
  if (eng::files::exists(RestartFile)) {
    // Deleted before the start, so one request gives one restart. If it cannot be deleted the game
    // is not started again, as the remaining file would ask for a restart after every exit.
    if (eng::files::remove(RestartFile)) {
      ZL_LOG(LogTemp, Log, "Successfully deleted AutoRestart.tmp");
      if (auto MainWindow = FindZelanMainWindow()) {
        // Set before StartGame(), so a tip raised during that call already finds the flag. The
        // return skips both the window and the exit event, since the game is coming back.
        bRestartStartPending = true;
        MainWindow->StartGame();
        return;
      }
    } else {
      ZL_LOG(LogTemp, Error, "Failed to delete AutoRestart.tmp");
    }
  }
  // Also reached when the request was deleted but there is no main window to start the game;
  // listeners then get a normal exit.
  if (Settings->bOpenWhenGameExit) ShowMainWindowFromTray();
  OnGameExitEvent.broadcast();
}

void UZelanGameInstance::UpdateAutoStartRegistry() {
  eng::os::Registry Registry;
  if (!GetDeveloperSettings()->bAutoSetup) {
    eng::os::autostart::deleteRunValue(Registry, "ZelanLauncher");
    return;
  }
  // The whole path: a path cut to some length would start nothing.
  std::error_code Error;
  const std::filesystem::path Executable = std::filesystem::read_symlink("/proc/self/exe", Error);
  // If the link cannot be read, an existing autostart entry stays as it is.
  if (Error) return;
  eng::os::autostart::setRunValue(Registry, "ZelanLauncher", Executable.string());
}

void UZelanGameInstance::NotifyGameStartEndedInTip() {
  // Without a pending restart the window was not left hidden for one, so its state is not touched.
  if (bRestartStartPending) ShowMainWindowFromTray();
}

void UZelanGameInstance::OnRemoteGameVersion(bool bOutofVersion) {
  // The restart's start found an update: the main window shows the update tip instead.
  if (bOutofVersion && bRestartStartPending) ShowMainWindowFromTray();
}

void UZelanGameInstance::ShowMainWindowFromTray() {
  // Cleared first, so of several tips for the same restart only the first brings the window
  // forward.
  bRestartStartPending = false;
  eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get();
  const eng::ui::WindowHandle Window = GetGameWindow();
  if (Windows && Window) {
    Windows->showWindow(Window, eng::ui::win::SW_RESTORE);
    Windows->setForegroundWindow(Window);
  }
  // Outside the window check, so the rate is restored even when there is no window system or game
  // window.
  SetFixedFrameRate(zelan::kShownFrameRate);
}

void UZelanGameInstance::OnWindowShownByOtherProcess(eng::ui::WindowHandle Window, int Command) {
  if (Command == eng::ui::win::SW_HIDE) return;
  ZL_LOG(LogTemp, Log, "The launcher window was shown by another launcher start");
  SetFixedFrameRate(zelan::kShownFrameRate);
}

UNewQuillSubsystem* UZelanGameInstance::GetNewQuillSubsystem() const {
  return getSubsystem<UNewQuillSubsystem>();
}

UUpdateGameInstanceSubsystem* UZelanGameInstance::GetUpdateSubsystem() const {
  return getSubsystem<UUpdateGameInstanceSubsystem>();
}

void UZelanGameInstance::SetFirstLocalPlayerController(
    std::weak_ptr<AZelanLauncherPlayerController> Controller) {
  FirstLocalPlayerController = std::move(Controller);
}

std::shared_ptr<AZelanLauncherPlayerController> UZelanGameInstance::GetFirstLocalPlayerController()
    const {
  // The caller gets a shared pointer that keeps the controller alive while in use, or null when
  // the game mode has set none or it is already gone.
  return FirstLocalPlayerController.lock();
}

eng::ui::WindowHandle UZelanGameInstance::GetGameWindow() {
  eng::ui::UiHost* Host = eng::ui::UiHost::get();
  return Host ? Host->gameWindow() : nullptr;
}

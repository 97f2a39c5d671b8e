// UZelanGameInstance: the launcher's game instance, the one long-lived object of the program.
//
// The program creates it as a std::shared_ptr, adds its subsystems (the analytics subsystem and
// the update subsystem) and runs Init() through eng::GameInstance::init(). Init() is the
// launcher's start-up: single instance, the exit while the self-updater runs, the game folder,
// the store login hand-off (EpicLogin.h), the window mode and size, the display language and the
// game-process monitor. Init() may end the process at once through ForceExit() (another launcher
// runs, or a self-updater runs without "-ForceOpen"); then nothing else of it runs. Shutdown()
// (and HandleSystemError() on a fatal error) stops the monitor and releases the single-instance
// lock.
//
// Events: the six events of ILauncherGameInstanceEvents. Listeners bind them weakly (addWeak), so
// a destroyed widget or subsystem is skipped and never called; nothing unbinds them explicitly.
//
// Threads: everything here runs on the main thread. The monitor thread reaches this object only
// through tasks it posts to the main thread (HandleGameProcessExit()), holding it weakly.
//
// Ownership: the game instance owns the monitor and the lock. The player controller is owned by
// the game mode; the game instance keeps it weakly as its first local player controller.
#pragma once

#include <memory>
#include <string>

#include "engine/app/GameInstance.h"
#include "engine/core/Delegate.h"
#include "engine/core/Strings.h"
#include "engine/ui/WindowSystem.h"
#include "launcher/update/LauncherGameInstanceEvents.h"

namespace eng::os {
class NamedLock;
}

class AZelanLauncherPlayerController;
class FEpicLogin;
class FProcessMonitorRunnable;
class UNewQuillSubsystem;
class UUpdateGameInstanceSubsystem;

class UZelanGameInstance : public eng::GameInstance, public ILauncherGameInstanceEvents {
 public:
  UZelanGameInstance();
  ~UZelanGameInstance() override;

  // eng::GameInstance: init() runs Init(), shutdown() runs Shutdown().
  void init() override { Init(); }
  void shutdown() override { Shutdown(); }

  // The launcher's start-up: the engine's own initialisation of the subsystems, then the steps
  // below in the order they are listed (a new step is one line in Init()).
  void Init();
  // Stops the monitor without waiting for the game, releases the lock, then runs the engine's
  // shutdown of the subsystems.
  void Shutdown();
  // Releases what Shutdown() releases, without the engine's shutdown. Bound to the system-error
  // event.
  void HandleSystemError();

  // Lets the user pick a new game folder ("Choose Directory") for a game not yet installed.
  void ChooseGameLocation();
  // Makes NewLocation (a folder that already holds the game) the game folder.
  void ApplyGameLocation(const FString& NewLocation);
  // Switches the display language to Locatization and saves the choice.
  void ChangeGameLocatization(const FString& Locatization);
  // Hides the main window to the tray through the launcher's player controller.
  void MinimizeToTray();
  // The app loop's fixed frame rate: 60 while the window is shown, 10 in the tray.
  void SetFixedFrameRate(float Value);
  // Main thread, for every ended game process: restart request or window back, then the event.
  void HandleGameProcessExit();
  // Start at logon: with bAutoSetup the registry's "Run" value "ZelanLauncher" (and the desktop's
  // autostart entry) names the running executable; without it both are removed.
  void UpdateAutoStartRegistry();
  // A game start asked for by the main window ended in a tip instead of a running game.
  void NotifyGameStartEndedInTip();

  // The analytics set-up at start-up: attributes, log callback, client version and channel
  // ids, then the SDK's Init, which answers through InitCallback before it returns.
  void InitAnalytics();
  // The SDK's init result: on success the start events and the installer record's updates.
  void InitCallback(bool bIsSuccess, const FString& ErrorMsg);
  // The SDK's messages, written to the launcher's log.
  void NewQuillLogCallback(const FString& Msg);

  // The analytics subsystem of this game instance, or null.
  UNewQuillSubsystem* GetNewQuillSubsystem() const;
  UUpdateGameInstanceSubsystem* GetUpdateSubsystem() const;

  // Content event: the game's own cache of the chosen language lies at GameCachePath. Default:
  // nothing.
  virtual void SetGameLocalization(const FString& GameCachePath) {}

  // The name of the script module bound to this object.
  static const char* GetModuleName() { return "ZelanGameInstance_C"; }

  // The engine's first local player controller (set by the game mode when play begins).
  void SetFirstLocalPlayerController(std::weak_ptr<AZelanLauncherPlayerController> Controller);
  std::shared_ptr<AZelanLauncherPlayerController> GetFirstLocalPlayerController() const;

  // The window of the game viewport, or null (headless).
  static eng::ui::WindowHandle GetGameWindow();

  // Shows the game window restored and in front, frame rate back at 60; input follows on the
  // next frame (the player controller's tick).
  void ShowMainWindowFromTray();

  bool HasProcessMonitor() const { return ProcessMonitor != nullptr; }
  const FProcessMonitorRunnable* GetProcessMonitor() const { return ProcessMonitor.get(); }
  bool HoldsSingleInstanceLock() const;
  bool IsRestartStartPending() const { return bRestartStartPending; }
  // The store login hand-off of this start (null until Init's login step ran).
  FEpicLogin* GetEpicLogin() const { return EpicLogin.get(); }

  // Ends the process at once: the log is flushed, nothing is shut down. Exit code 0.
  [[noreturn]] static void ForceExit();

 private:
  // Start-up steps of Init(), in their order.
  // A default game folder (below the project folder) for this run only, when none is set.
  void UseDefaultGameFolderForThisRun();
  // Takes the single-instance lock; when another launcher holds it, shows that launcher's window
  // and ends this process.
  void ClaimSingleInstance();
  // A running self-updater ends the launcher, unless it was started with "-ForceOpen".
  void EndWhileSelfUpdaterRuns();
  // The window system's show and restore events and the remote game version event.
  void BindWindowAndUpdateEvents();
  // Exchanges a store code of the command line for the game's login token.
  void BeginEpicLogin();
  void BindSystemError();
  void ApplyWindowedSize();
  // The start-up language when the user settings name none.
  void PickStartupLanguage();
  void StartProcessMonitor();
  // A relative game folder ("..") becomes the default folder below the launcher root.
  void RepairRelativeGameFolder();

  std::shared_ptr<UZelanGameInstance> SharedSelf();
  void OnWindowShownByOtherProcess(eng::ui::WindowHandle Window, int Command);
  void OnRemoteGameVersion(bool bOutofVersion);
  void ReleaseShellResources();
  void BringRunningLauncherBack();
  void RecordGameLocation(const FString& NewLocation, bool bWriteInstallerRecord);

  std::shared_ptr<FProcessMonitorRunnable> ProcessMonitor;
  std::unique_ptr<eng::os::NamedLock> SingleInstanceLock;
  std::shared_ptr<FEpicLogin> EpicLogin;
  std::weak_ptr<AZelanLauncherPlayerController> FirstLocalPlayerController;
  // A restart request of the game is starting it again; the window stays hidden unless the start
  // ends in a tip.
  bool bRestartStartPending = false;
  eng::DelegateHandle SystemErrorHandle;
};

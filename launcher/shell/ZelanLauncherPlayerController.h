// AZelanLauncherPlayerController: the launcher's player controller. When play begins it shows
// the main window widget, takes over the game window's procedure and adds the tray icon with its
// one-item menu; it hides the window to the tray and lets input come back when the window shows
// again; when play ends it removes the icon and gives the window its old procedure back.
//
// The window procedure: TrayWindowProc is a plain window procedure of the window-system
// stand-in. It finds the controller through the game window's user-data slot and chains every
// message it does not handle to the procedure it replaced. That previous procedure, the pop-up
// menu and the tray record are process-wide (one game window per process). EndPlay() reinstalls
// the previous procedure and clears the user-data slot, so a message that arrives afterwards
// reaches only the old procedure and never a destroyed controller.
//
// Input: HideMainWindow() disables the controller's input; Tick() enables it again on the first
// frame the window is visible, whatever path showed it (the tray, the game's exit, a second
// launcher start).
//
// Threads: main thread only; the window procedure runs inside the window system's message
// dispatch on the main thread. Ownership: the game mode owns the controller; the controller
// holds its game instance weakly and the main widget strongly (the viewport also holds it).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/app/Tickable.h"
#include "engine/ui/WindowSystem.h"

namespace eng::ui {
class UserWidget;
class WidgetClass;
}  // namespace eng::ui

class UZelanGameInstance;

class AZelanLauncherPlayerController
    : public eng::Tickable,
      public std::enable_shared_from_this<AZelanLauncherPlayerController> {
 public:
  static constexpr uint32_t kTrayIconId = 100;
  static constexpr uint32_t kTrayCallbackMessage = eng::ui::win::WM_USER + 1;  // 1025
  static constexpr uint32_t kExitCommandId = 1003;
  static constexpr uint32_t kTrayIconFlags =
      eng::ui::win::NIF_MESSAGE | eng::ui::win::NIF_ICON | eng::ui::win::NIF_TIP;  // 7
  static constexpr uint32_t kFixedFrameStyleBits =
      eng::ui::win::WS_MAXIMIZEBOX | eng::ui::win::WS_THICKFRAME;  // 0x50000
  static constexpr std::size_t kMaxTipCharacters = 127;

  explicit AZelanLauncherPlayerController(std::weak_ptr<UZelanGameInstance> InGameInstance);
  ~AZelanLauncherPlayerController() override;

  void BeginPlay();
  void EndPlay();
  void Tick(float DeltaSeconds);
  void tick(float DeltaSeconds) override { Tick(DeltaSeconds); }

  // Input off, frame rate 10, window hidden; the tray icon stays.
  void HideMainWindow();
  // Deletes the tray icon. Bound to the system-error event.
  void RemoveTrayIcon();

  static eng::ui::LRESULT TrayWindowProc(eng::ui::WindowHandle Window, uint32_t Message,
                                         eng::ui::WPARAM WParam, eng::ui::LPARAM LParam);

  void EnableInput() { bInputEnabled = true; }
  void DisableInput() { bInputEnabled = false; }
  bool IsInputEnabled() const { return bInputEnabled; }

  UZelanGameInstance* GetGameInstance() const;
  const std::shared_ptr<eng::ui::UserWidget>& GetMainWidget() const { return MainWidget; }

  // The class of the main widget, loaded by the constructor (null when content has none).
  const eng::ui::WidgetClass* MainUIClass = nullptr;
  bool bShowMouseCursor = false;
  // Click events of the world; the update engine turns them off after a failed archive and on
  // again when the failure is reported. The launcher renders no world, so nothing else reads it.
  bool bEnableClickEvents = true;

  // The tray tip for a project title: its first 127 characters (UTF-8 characters, not bytes).
  static std::string MakeTrayTip(const std::string& Title);
  // The procedure that TrayWindowProc replaced (null while it is not installed).
  static eng::ui::WindowProc GetPreviousWindowProc();

 private:
  std::weak_ptr<UZelanGameInstance> GameInstance;
  std::shared_ptr<eng::ui::UserWidget> MainWidget;
  bool bInputEnabled = true;
  bool bPlaying = false;
  eng::DelegateHandle SystemErrorHandle;
};

/*
 * Runs the launcher's window while play lasts: it puts up the main widget, hooks the game window's
 * procedure and adds the tray icon. BeginPlay() fills the process-wide tray record and EndPlay()
 * undoes and clears it, so the two belong in pairs. In between, TrayWindowProc() gets the window's
 * messages, finds the controller through the window's user data and answers the tray clicks, the
 * Exit entry and the close request. HideMainWindow() switches input off, and Tick() switches it on
 * once the window is visible again.
 */
#include "launcher/shell/ZelanLauncherPlayerController.h"

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/ui/GeneralProjectSettings.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/UserWidget.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/shell/LauncherShellConstants.h"
#include "launcher/shell/SystemErrorEvent.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/shell/ZelanMainWindow.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

using namespace eng::ui;

namespace {

// Shared by the controller and its window procedure; one game window per process.
struct FTrayState {
  WindowProc PreviousWindowProc = nullptr;
  WindowHandle HookedWindow = nullptr;
  MenuHandle PopupMenu = nullptr;
  // Kept after the icon is added, because RemoveTrayIcon() and the Exit command pass this same
  // record to delete it.
  NotifyIconData IconData;
};

// Static because TrayWindowProc() is a plain function without an object; the record is built on
// the first call.
FTrayState& Tray() {
  static FTrayState State;
  return State;
}

// Falls back to the running app when the window has no controller or its game instance is gone;
// with neither, nothing happens.
void AskEngineToExit(UZelanGameInstance* GameInstance) {
  if (GameInstance) {
    GameInstance->requestExit();
  } else if (eng::App* App = eng::App::current()) {
    App->requestExit();
  }
}

}  // namespace

AZelanLauncherPlayerController::AZelanLauncherPlayerController(
    std::weak_ptr<UZelanGameInstance> InGameInstance)
    : GameInstance(std::move(InGameInstance)) {
  MainUIClass = loadWidgetClass(zelan::kMainUIClassPath);
}

// The window's user data holds a bare pointer to this object, so a controller destroyed while
// playing must unhook itself first.
AZelanLauncherPlayerController::~AZelanLauncherPlayerController() {
  if (bPlaying) EndPlay();
}

// The returned pointer does not keep the instance alive; it is null once the instance is gone.
UZelanGameInstance* AZelanLauncherPlayerController::GetGameInstance() const {
  return GameInstance.lock().get();
}

std::string AZelanLauncherPlayerController::MakeTrayTip(const std::string& Title) {
  std::size_t Characters = 0;
  for (std::size_t i = 0; i < Title.size(); ++i) {
    const auto Byte = static_cast<unsigned char>(Title[i]);
    if ((Byte & 0xC0) == 0x80) continue;  // continuation byte of the current character
    // The cut falls on the first byte of character 128, so no character is split: 130 ASCII
    // letters give 127 bytes, 130 two-byte letters give 254.
    if (Characters == kMaxTipCharacters) return Title.substr(0, i);
    ++Characters;
  }
  return Title;
}

WindowProc AZelanLauncherPlayerController::GetPreviousWindowProc() {
  return Tray().PreviousWindowProc;
}

void AZelanLauncherPlayerController::BeginPlay() {
  // A second run would get TrayWindowProc back as the procedure it replaced, and the chaining
  // would then call itself without end.
  if (bPlaying) return;
  bPlaying = true;
  WindowSystem* Windows = WindowSystem::get();
  // The world is never rendered and the widget model has no focus navigation between widgets
  // (Tab, arrows): the whole face is the main widget.
  if (MainUIClass) {
    MainWidget = createWidget(*MainUIClass, GetGameInstance());
    if (MainWidget) MainWidget->addToViewport(0);
  }
  // UI-only input with the main widget in focus; the mouse is never locked.
  if (Viewport* GameViewport = Viewport::gameViewport()) {
    GameViewport->setKeyboardFocus(MainWidget.get());
  }
  bShowMouseCursor = true;
  if (UZelanGameInstance* Instance = GetGameInstance()) {
    if (auto* Update = Instance->getSubsystem<UUpdateGameInstanceSubsystem>()) {
      // shared_from_this() needs a shared_ptr owner, so play cannot begin from the constructor.
      Update->OnSetClickEventsEnabled.addWeak(
          shared_from_this(), [this](bool bEnabled) { bEnableClickEvents = bEnabled; });
    }
  }

  FTrayState& State = Tray();
  const WindowHandle Window = UZelanGameInstance::GetGameWindow();
  if (Windows && Window) {
    Windows->setWindowStyle(Window, Windows->getWindowStyle(Window) & ~kFixedFrameStyleBits);
    // The pointer goes in before the procedure, so the first message TrayWindowProc() gets already
    // finds its controller.
    Windows->setUserData(Window, reinterpret_cast<intptr_t>(this));
    State.PreviousWindowProc = Windows->setWindowProc(Window, &TrayWindowProc);
    State.HookedWindow = Window;
  }
  if (Windows) {
    State.PopupMenu = Windows->createPopupMenu();
    Windows->appendMenu(State.PopupMenu, kExitCommandId,
                        ZL_NSLOCTEXT("ZelanLauncherNS", "Exit", "exit").toString());
    NotifyIconData& Icon = State.IconData;
    Icon = NotifyIconData{};
    Icon.cbSize = 976;
    Icon.hWnd = Window;
    Icon.uID = kTrayIconId;
    Icon.uFlags = kTrayIconFlags;
    Icon.uCallbackMessage = kTrayCallbackMessage;
    Icon.hIcon = GetGeneralProjectSettings().ApplicationIcon;
    Icon.szTip = MakeTrayTip(GetGeneralProjectSettings().ProjectDisplayedTitle);
    if (!Windows->shellNotifyIcon(win::NIM_ADD, Icon)) {
      ZL_LOG(LogTemp, Warning, "The tray icon could not be added");
    }
  }
  std::weak_ptr<AZelanLauncherPlayerController> Weak = weak_from_this();
  if (!Weak.expired()) {
    SystemErrorHandle = zelan::OnSystemError().addWeak(shared_from_this(), [Weak] {
      if (auto Self = Weak.lock()) Self->RemoveTrayIcon();
    });
  }
}

void AZelanLauncherPlayerController::EndPlay() {
  if (!bPlaying) return;
  bPlaying = false;
  // The icon goes first: the reset of State below wipes the record that the deletion needs.
  RemoveTrayIcon();
  FTrayState& State = Tray();
  WindowSystem* Windows = WindowSystem::get();
  // The window may already be destroyed. Procedure and user data are put back only if they are
  // still the ones BeginPlay() set, so values set later by other code are not overwritten.
  if (Windows && State.HookedWindow && Windows->isWindow(State.HookedWindow)) {
    if (Windows->getWindowProc(State.HookedWindow) == &TrayWindowProc) {
      Windows->setWindowProc(State.HookedWindow, State.PreviousWindowProc);
    }
    if (Windows->getUserData(State.HookedWindow) == reinterpret_cast<intptr_t>(this)) {
      Windows->setUserData(State.HookedWindow, 0);
    }
  }
  if (Windows && State.PopupMenu) Windows->destroyMenu(State.PopupMenu);
  State = FTrayState{};
  zelan::OnSystemError().remove(SystemErrorHandle);
  SystemErrorHandle.reset();
}

void AZelanLauncherPlayerController::Tick(float DeltaSeconds) {
  // The window is looked at only while input is off.
  if (bInputEnabled) return;
  WindowSystem* Windows = WindowSystem::get();
  const WindowHandle Window = UZelanGameInstance::GetGameWindow();
  if (Windows && Window && Windows->isWindowVisible(Window)) EnableInput();
}

void AZelanLauncherPlayerController::HideMainWindow() {
  DisableInput();
  if (UZelanGameInstance* Owner = GetGameInstance())
    Owner->SetFixedFrameRate(zelan::kTrayFrameRate);
  WindowSystem* Windows = WindowSystem::get();
  const WindowHandle Window = UZelanGameInstance::GetGameWindow();
  if (Windows && Window) Windows->showWindow(Window, win::SW_HIDE);
}

void AZelanLauncherPlayerController::RemoveTrayIcon() {
  if (WindowSystem* Windows = WindowSystem::get()) {
    Windows->shellNotifyIcon(win::NIM_DELETE, Tray().IconData);
  }
}

LRESULT AZelanLauncherPlayerController::TrayWindowProc(WindowHandle Window, uint32_t Message,
                                                       WPARAM WParam, LPARAM LParam) {
  FTrayState& State = Tray();
  WindowSystem* Windows = WindowSystem::get();
  auto* Controller =
      Windows ? reinterpret_cast<AZelanLauncherPlayerController*>(Windows->getUserData(Window))
              : nullptr;
  UZelanGameInstance* Owner = Controller ? Controller->GetGameInstance() : nullptr;

  if (Message == win::WM_COMMAND) {
    // The low word holds the command id: WParam 0x000103EB gives 0x03EB, which is 1003, the Exit
    // entry.
    if (win::LOWORD(WParam) != kExitCommandId) {
      return WindowSystem::callWindowProc(State.PreviousWindowProc, Window, Message, WParam,
                                          LParam);
    }
    if (Windows) Windows->shellNotifyIcon(win::NIM_DELETE, State.IconData);
    AskEngineToExit(Owner);
    return 0;
  }
  if (Message == win::WM_CLOSE) {
    // The desktop's close (Alt+F4, the window manager) is the window's own close: it asks or
    // hides as the user chose. Without a main window the engine's procedure ends the program.
    if (auto MainWindow = FindZelanMainWindow()) {
      MainWindow->RequestCloseLauncher();
      return 0;
    }
  }
  if (Message != kTrayCallbackMessage) {
    return WindowSystem::callWindowProc(State.PreviousWindowProc, Window, Message, WParam, LParam);
  }
  if (!Windows) return 0;
  if (LParam == win::WM_CONTEXTMENU || LParam == win::WM_RBUTTONDOWN) {
    const CursorPoint Cursor = Windows->getCursorPos();
    // Windows needs the owner in the foreground, or the menu stays open when the user clicks
    // elsewhere.
    Windows->setForegroundWindow(Window);
    Windows->trackPopupMenu(State.PopupMenu, win::TPM_RIGHTBUTTON, Cursor.x, Cursor.y, Window);
  } else if (LParam == win::WM_LBUTTONDOWN) {
    Windows->showWindow(Window, win::SW_RESTORE);
    if (Owner) {
      if (UUpdateGameInstanceSubsystem* Update = Owner->GetUpdateSubsystem()) {
        Update->CheckLauncherVersion(false);
        Update->CheckGameVersion(false);
      }
      // HideMainWindow() set the tray frame rate, so it must be replaced here; input is left to
      // Tick().
      Owner->SetFixedFrameRate(zelan::kShownFrameRate);
    }
    Windows->setForegroundWindow(Window);
  }
  return 0;
}

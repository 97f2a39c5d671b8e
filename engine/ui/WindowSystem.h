// WindowSystem: a stand-in for the desktop's window calls, shaped like the Win32 API so that
// window procedures written against that API (the launcher's tray procedure) work unchanged.
//
// The base class keeps the state of the process's own top-level windows: style bits, the
// user-data slot, the window procedure (replaceable, and chainable through callWindowProc),
// shown / minimised / active state, position, posted messages, the notification-area (tray)
// icons and pop-up menus. Backends derive from it and apply the native effects in the virtual
// hooks: the Qt backend shows real windows and a QSystemTrayIcon, testing/FakeWindowSystem records
// the effects for tests, and the headless backend has no window at all.
//
// Tray input becomes the icon's callback message, posted to the icon's window with wParam = the
// icon id and lParam = WM_LBUTTONDOWN (left click), WM_RBUTTONDOWN (right click) or WM_CONTEXTMENU
// (menu key). A pop-up menu item chosen by the user posts WM_COMMAND with wParam = its id to the
// menu's owner window. When the desktop has no tray, hiding a window that owns a tray icon
// minimises it instead, so the window can always be brought back.
//
// Windows of other processes: findFirstTopLevelWindowOfProcess() of another pid returns a proxy
// handle whose showWindow() goes to that process over its control socket (WindowControl.h).
//
// Threads: postMessage() may be called from any thread; everything else, and every window
// procedure, runs on the main thread (posted messages are delivered by dispatchPostedMessages()).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"

namespace eng::ui {

class Texture2D;
struct NativeWindow;
struct NativeMenu;
using WindowHandle = NativeWindow*;
using MenuHandle = NativeMenu*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WindowProc = LRESULT (*)(WindowHandle, uint32_t message, WPARAM, LPARAM);

namespace win {
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_CONTEXTMENU = 0x007B;  // 123
inline constexpr uint32_t WM_COMMAND = 0x0111;      // 273
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;  // 513
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;  // 516
inline constexpr uint32_t WM_USER = 0x0400;         // 1024

inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

inline constexpr uint32_t NIM_ADD = 0;
inline constexpr uint32_t NIM_MODIFY = 1;
inline constexpr uint32_t NIM_DELETE = 2;
inline constexpr uint32_t NIF_MESSAGE = 1;
inline constexpr uint32_t NIF_ICON = 2;
inline constexpr uint32_t NIF_TIP = 4;

inline constexpr uint32_t TPM_RIGHTBUTTON = 0x0002;

inline constexpr uint32_t LOWORD(WPARAM w) {
  return static_cast<uint32_t>(w & 0xFFFF);
}
}  // namespace win

// The record of one tray icon (the fields the launcher fills).
struct NotifyIconData {
  uint32_t cbSize = 976;
  WindowHandle hWnd = nullptr;
  uint32_t uID = 0;
  uint32_t uFlags = 0;
  uint32_t uCallbackMessage = 0;
  std::shared_ptr<Texture2D> hIcon;
  std::string szTip;  // UTF-8; at most 127 characters are used
};

struct WindowRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

struct CursorPoint {
  int x = 0;
  int y = 0;
};

struct WindowDesc {
  std::string title;
  int x = 0;
  int y = 0;
  int width = 1344;
  int height = 642;
  uint32_t style = win::WS_OVERLAPPEDWINDOW;
};

enum class TrayClick {
  Left,         // left button pressed on the icon
  Right,        // right button pressed on the icon
  ContextMenu,  // the context-menu key on the focused icon
};

class WindowSystem {
 public:
  WindowSystem();
  virtual ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // The process's window system (set by the backend; may be null).
  static WindowSystem* get();
  static void set(WindowSystem* ws);

  // The default window procedure: does nothing and returns 0.
  static LRESULT defWindowProc(WindowHandle, uint32_t, WPARAM, LPARAM) { return 0; }
  // Calls `proc` (the default procedure when null).
  static LRESULT callWindowProc(WindowProc proc, WindowHandle h, uint32_t m, WPARAM w, LPARAM l);

  // Own windows. A new window is hidden until shown.
  WindowHandle createWindow(const WindowDesc& desc);
  void destroyWindow(WindowHandle h);
  bool isWindow(WindowHandle h) const;
  // Own top-level windows in creation order.
  std::vector<WindowHandle> topLevelWindows() const;
  // The first top-level window of process `pid` (this process: its first own window; another
  // process: a proxy through its control socket), or nullptr.
  WindowHandle findFirstTopLevelWindowOfProcess(pid_t pid);

  uint32_t getWindowStyle(WindowHandle h) const;
  // Returns the previous style (0 for an unknown window).
  uint32_t setWindowStyle(WindowHandle h, uint32_t style);
  intptr_t getUserData(WindowHandle h) const;
  intptr_t setUserData(WindowHandle h, intptr_t value);
  WindowProc getWindowProc(WindowHandle h) const;
  // Installs `proc` (null: the default procedure); returns the previous one.
  WindowProc setWindowProc(WindowHandle h, WindowProc proc);

  // Runs the window's procedure now; 0 for an unknown window.
  LRESULT sendMessage(WindowHandle h, uint32_t m, WPARAM w, LPARAM l);
  // Queues a message for dispatchPostedMessages(); any thread.
  bool postMessage(WindowHandle h, uint32_t m, WPARAM w, LPARAM l);
  // Delivers the queued messages (those posted while it runs wait for the next call).
  std::size_t dispatchPostedMessages();

  // Returns whether the window was visible before.
  bool showWindow(WindowHandle h, int cmd);
  bool setForegroundWindow(WindowHandle h);
  WindowHandle getActiveWindow() const;
  WindowHandle getForegroundWindow() const { return getActiveWindow(); }
  bool isIconic(WindowHandle h) const;
  bool isWindowVisible(WindowHandle h) const;
  // The desktop took the window off the screen without minimising it (another workspace, a
  // window manager that unmaps); the window still counts as visible to the program.
  bool isUnmappedByDesktop(WindowHandle h) const;
  bool getWindowRect(WindowHandle h, WindowRect& out) const;
  // Moves the window, keeping its size and z-order.
  bool setWindowPos(WindowHandle h, int x, int y);
  std::string windowTitle(WindowHandle h) const;

  virtual CursorPoint getCursorPos() const { return {}; }
  virtual bool isLeftMouseButtonDown() const { return false; }

  // Notification area.
  bool shellNotifyIcon(uint32_t message, const NotifyIconData& data);
  bool hasTrayIcon(WindowHandle h, uint32_t id) const;
  virtual bool isTrayAvailable() const { return true; }
  MenuHandle createPopupMenu();
  bool appendMenu(MenuHandle menu, uint32_t id, const std::string& text);
  bool destroyMenu(MenuHandle menu);
  // Shows the menu at (x, y); a chosen item is posted later as WM_COMMAND to `owner`.
  bool trackPopupMenu(MenuHandle menu, uint32_t flags, int x, int y, WindowHandle owner);

  // Raised after another process of ours showed or hid a window of this one (the command), so
  // the program can bring its frame rate and input back with the window.
  eng::MulticastDelegate<WindowHandle, int> OnShownByOtherProcess;

  // Raised when the user (the taskbar, the window manager) restores a minimised window, so the
  // program can bring its frame rate back as it does when it restores the window itself.
  eng::MulticastDelegate<WindowHandle> OnRestoredByUser;

  // Backend input: the user clicked a tray icon / chose a menu item.
  void onTrayActivated(uint32_t iconId, TrayClick click);
  void onMenuItemChosen(MenuHandle menu, uint32_t id);
  // Backend input: the window became active / inactive (the user clicked it, or another one).
  void onWindowActivated(WindowHandle h, bool active);
  // Backend input: the desktop minimised or restored the window by itself.
  void onWindowMinimizedByDesktop(WindowHandle h, bool minimized);
  // Backend input: the desktop unmapped or mapped the window by itself.
  void onWindowMappedByDesktop(WindowHandle h, bool mapped);

 protected:
  struct MenuItem {
    uint32_t id;
    std::string text;
  };
  struct MenuState {
    std::vector<MenuItem> items;
    WindowHandle owner = nullptr;
  };
  struct WindowState {
    uint64_t id = 0;
    std::string title;
    uint32_t style = 0;
    intptr_t userData = 0;
    WindowProc proc = nullptr;
    bool visible = false;
    bool minimized = false;
    bool unmapped = false;  // off the screen by the desktop's doing, see isUnmappedByDesktop()
    WindowRect rect;
    pid_t remotePid = 0;  // a proxy of another process's window
  };

  // Native effects; called after the state changed. Defaults do nothing.
  virtual void nativeCreate(WindowHandle h, const WindowState& s) {}
  virtual void nativeDestroy(WindowHandle h) {}
  virtual void nativeShow(WindowHandle h, const WindowState& s, int cmd) {}
  virtual void nativeStyle(WindowHandle h, const WindowState& s) {}
  virtual void nativeMove(WindowHandle h, const WindowState& s) {}
  virtual void nativeForeground(WindowHandle h) {}
  virtual bool nativeTrayIcon(uint32_t message, const NotifyIconData& data) { return true; }
  virtual bool nativeTrackPopupMenu(MenuHandle menu, const MenuState& m, int x, int y) {
    return true;
  }
  // Another process: does it have a top-level window; show it with `cmd`.
  virtual bool remoteHasWindow(pid_t pid);
  virtual bool remoteShowWindow(pid_t pid, int cmd);

  WindowState* state(WindowHandle h);
  const WindowState* state(WindowHandle h) const;
  const MenuState* menuState(MenuHandle m) const;

 private:
  struct Posted {
    WindowHandle h;
    uint32_t m;
    WPARAM w;
    LPARAM l;
  };
  std::vector<std::pair<std::unique_ptr<NativeWindow>, WindowState>> windows_;
  std::vector<std::pair<std::unique_ptr<NativeWindow>, WindowState>> proxies_;
  std::vector<std::pair<std::unique_ptr<NativeMenu>, MenuState>> menus_;
  std::vector<NotifyIconData> icons_;
  WindowHandle active_ = nullptr;
  uint64_t nextId_ = 1;
  std::mutex postMutex_;
  std::deque<Posted> posted_;
};

}  // namespace eng::ui

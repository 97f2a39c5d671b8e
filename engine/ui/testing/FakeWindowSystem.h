// FakeWindowSystem: the window system of tests. It keeps the state of the base class and
// records every native effect as one text line ("show 1 SW_RESTORE", "tray add 100 tip=...",
// "menu 7 at 10,20 items=1003:exit", "foreground 1"), so a test compares what happened with a
// table. Input comes from a table of steps (run()), each step a user action on the desktop;
// posted messages are delivered after each step, as the message pump would.
//
// The desktop's tray, the cursor, the left mouse button and the other processes' windows are
// plain settings of the fake. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/ui/WindowSystem.h"

namespace eng::ui {

class FakeWindowSystem : public WindowSystem {
 public:
  struct Step {
    enum class Kind {
      TrayLeftClick,    // the user clicks the tray icon `id` with the left button
      TrayRightClick,   // ... with the right button
      TrayContextMenu,  // the context-menu key on the tray icon `id`
      ChooseMenuItem,   // the user chooses item `id` of the menu shown last
      DismissMenu,      // the user closes the menu shown last without a choice
      Post,             // a message (message, wParam, lParam) posted to the first window
      Activate,         // the user activates the first window
      Deactivate,       // the user activates another program
      TaskbarMinimize,  // the user minimises the first window from the taskbar
      TaskbarRestore,   // the user restores the first window from the taskbar
    };
    Kind kind;
    uint32_t id = 0;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };

  FakeWindowSystem() = default;

  void run(const std::vector<Step>& steps);

  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

  void setTrayAvailable(bool on) { trayAvailable_ = on; }
  bool isTrayAvailable() const override { return trayAvailable_; }
  void setCursorPos(CursorPoint p) { cursor_ = p; }
  CursorPoint getCursorPos() const override { return cursor_; }
  void setLeftMouseButtonDown(bool down) { leftDown_ = down; }
  bool isLeftMouseButtonDown() const override { return leftDown_; }

  // Other processes: pid -> has a window; their show commands are recorded in calls().
  void setRemoteWindow(pid_t pid, bool hasWindow) { remote_[pid] = hasWindow; }

  // The menu shown last and its items, or nullptr.
  MenuHandle lastMenu() const { return lastMenu_; }
  std::string tipOf(WindowHandle h, uint32_t id) const;

  static std::string showName(int cmd);

 protected:
  void nativeCreate(WindowHandle h, const WindowState& s) override;
  void nativeDestroy(WindowHandle h) override;
  void nativeShow(WindowHandle h, const WindowState& s, int cmd) override;
  void nativeStyle(WindowHandle h, const WindowState& s) override;
  void nativeMove(WindowHandle h, const WindowState& s) override;
  void nativeForeground(WindowHandle h) override;
  bool nativeTrayIcon(uint32_t message, const NotifyIconData& data) override;
  bool nativeTrackPopupMenu(MenuHandle menu, const MenuState& m, int x, int y) override;
  bool remoteHasWindow(pid_t pid) override;
  bool remoteShowWindow(pid_t pid, int cmd) override;

 private:
  std::string idOf(WindowHandle h) const;

  std::vector<std::string> calls_;
  std::map<uint32_t, std::string> tips_;
  std::map<pid_t, bool> remote_;
  bool trayAvailable_ = true;
  CursorPoint cursor_;
  bool leftDown_ = false;
  MenuHandle lastMenu_ = nullptr;
};

}  // namespace eng::ui

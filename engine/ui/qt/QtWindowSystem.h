// QtWindowSystem: the window-system stand-in on Qt. Each created window is a frameless,
// fixed-size top-level QWidget (QtGameWindow) that paints the host's viewport and routes mouse and
// keyboard input into its hit-testing; tray icons are QSystemTrayIcons and pop-up menus QMenus,
// whose clicks come back as the messages described in WindowSystem.h.
//
// Ownership: the system owns its widgets, tray icons and menus and deletes them with the window
// (or itself). Main thread only; requires a QApplication.
#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <map>
#include <memory>

#include "engine/ui/WindowSystem.h"

namespace eng::ui {
class UiHost;
}

namespace eng::ui::qt {

class QtWindowSystem : public WindowSystem {
 public:
  explicit QtWindowSystem(UiHost& host);
  ~QtWindowSystem() override;

  QWidget* widget(WindowHandle h) const;

  CursorPoint getCursorPos() const override;
  bool isLeftMouseButtonDown() const override;
  bool isTrayAvailable() const override;

  // The widget reports what the desktop did to it.
  void widgetMoved(WindowHandle h, int x, int y);
  void widgetResized(WindowHandle h, int width, int height);
  void widgetActivated(WindowHandle h, bool active);

 protected:
  void nativeCreate(WindowHandle h, const WindowState& s) override;
  void nativeDestroy(WindowHandle h) override;
  void nativeShow(WindowHandle h, const WindowState& s, int cmd) override;
  void nativeMove(WindowHandle h, const WindowState& s) override;
  void nativeForeground(WindowHandle h) override;
  bool nativeTrayIcon(uint32_t message, const NotifyIconData& data) override;
  bool nativeTrackPopupMenu(MenuHandle menu, const MenuState& m, int x, int y) override;

 private:
  UiHost& host_;
  std::map<WindowHandle, QWidget*> widgets_;
  std::map<uint32_t, std::unique_ptr<QSystemTrayIcon>> trays_;
  std::unique_ptr<QMenu> menu_;
};

}  // namespace eng::ui::qt

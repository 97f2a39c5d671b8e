#include "engine/ui/testing/FakeWindowSystem.h"

namespace eng::ui {

std::string FakeWindowSystem::showName(int cmd) {
  switch (cmd) {
    case win::SW_HIDE:
      return "SW_HIDE";
    case win::SW_SHOWNORMAL:
      return "SW_SHOWNORMAL";
    case win::SW_SHOWMINIMIZED:
      return "SW_SHOWMINIMIZED";
    case win::SW_SHOW:
      return "SW_SHOW";
    case win::SW_MINIMIZE:
      return "SW_MINIMIZE";
    case win::SW_RESTORE:
      return "SW_RESTORE";
  }
  return std::to_string(cmd);
}

std::string FakeWindowSystem::idOf(WindowHandle h) const {
  const WindowState* s = state(h);
  return s ? std::to_string(s->id) : std::string("null");
}

void FakeWindowSystem::run(const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    auto windows = topLevelWindows();
    WindowHandle first = windows.empty() ? nullptr : windows.front();
    switch (s.kind) {
      case Step::Kind::TrayLeftClick:
        onTrayActivated(s.id, TrayClick::Left);
        break;
      case Step::Kind::TrayRightClick:
        onTrayActivated(s.id, TrayClick::Right);
        break;
      case Step::Kind::TrayContextMenu:
        onTrayActivated(s.id, TrayClick::ContextMenu);
        break;
      case Step::Kind::ChooseMenuItem:
        if (lastMenu_) onMenuItemChosen(lastMenu_, s.id);
        lastMenu_ = nullptr;
        break;
      case Step::Kind::DismissMenu:
        lastMenu_ = nullptr;
        break;
      case Step::Kind::Post:
        postMessage(first, s.message, s.wParam, s.lParam);
        break;
      case Step::Kind::Activate:
        onWindowActivated(first, true);
        break;
      case Step::Kind::Deactivate:
        onWindowActivated(first, false);
        break;
      case Step::Kind::TaskbarMinimize:
        onWindowMinimizedByDesktop(first, true);
        break;
      case Step::Kind::TaskbarRestore:
        onWindowMinimizedByDesktop(first, false);
        break;
    }
    dispatchPostedMessages();
  }
}

std::string FakeWindowSystem::tipOf(WindowHandle h, uint32_t id) const {
  auto it = tips_.find(id);
  return hasTrayIcon(h, id) && it != tips_.end() ? it->second : std::string();
}

void FakeWindowSystem::nativeCreate(WindowHandle h, const WindowState& s) {
  calls_.push_back("create " + std::to_string(s.id) + " " + s.title);
}

void FakeWindowSystem::nativeDestroy(WindowHandle h) {
  calls_.push_back("destroy " + idOf(h));
}

void FakeWindowSystem::nativeShow(WindowHandle h, const WindowState& s, int cmd) {
  calls_.push_back("show " + std::to_string(s.id) + " " + showName(cmd));
}

void FakeWindowSystem::nativeStyle(WindowHandle h, const WindowState& s) {
  char buf[32];
  snprintf(buf, sizeof(buf), "0x%X", s.style);
  calls_.push_back("style " + std::to_string(s.id) + " " + buf);
}

void FakeWindowSystem::nativeMove(WindowHandle h, const WindowState& s) {
  calls_.push_back("move " + std::to_string(s.id) + " " + std::to_string(s.rect.left) + "," +
                   std::to_string(s.rect.top));
}

void FakeWindowSystem::nativeForeground(WindowHandle h) {
  calls_.push_back("foreground " + idOf(h));
}

bool FakeWindowSystem::nativeTrayIcon(uint32_t message, const NotifyIconData& d) {
  const char* what = message == win::NIM_ADD      ? "add"
                     : message == win::NIM_MODIFY ? "modify"
                                                  : "delete";
  if (message == win::NIM_DELETE) {
    tips_.erase(d.uID);
  } else {
    tips_[d.uID] = d.szTip;
  }
  calls_.push_back(std::string("tray ") + what + " " + std::to_string(d.uID) +
                   " window=" + idOf(d.hWnd) + " message=" + std::to_string(d.uCallbackMessage) +
                   " tip=" + d.szTip);
  return true;
}

bool FakeWindowSystem::nativeTrackPopupMenu(MenuHandle menu, const MenuState& m, int x, int y) {
  std::string items;
  for (const MenuItem& i : m.items) {
    if (!items.empty()) items += ",";
    items += std::to_string(i.id) + ":" + i.text;
  }
  calls_.push_back("menu at " + std::to_string(x) + "," + std::to_string(y) +
                   " owner=" + idOf(m.owner) + " items=" + items);
  lastMenu_ = menu;
  return true;
}

bool FakeWindowSystem::remoteHasWindow(pid_t pid) {
  auto it = remote_.find(pid);
  return it != remote_.end() && it->second;
}

bool FakeWindowSystem::remoteShowWindow(pid_t pid, int cmd) {
  calls_.push_back("remote " + std::to_string(pid) + " " + showName(cmd));
  return remoteHasWindow(pid);
}

}  // namespace eng::ui

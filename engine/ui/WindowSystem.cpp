/*
 * Keeps the state of windows, tray icons and popup menus, and passes changes on to the native
 * hooks. Own windows live in windows_; a window of another process is a proxy in proxies_ with
 * remotePid set, and most setters refuse it. Handles are looked up on each call, so an unknown one
 * gives a default result. Desktop events come in through the on... methods, which update the state
 * or queue a message. Queued messages reach the window procedures when dispatchPostedMessages()
 * runs.
 */
#include "engine/ui/WindowSystem.h"

#include <unistd.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/ui/WindowControl.h"

namespace eng::ui {

// The address of this heap object is the handle, so it stays the same when the container holding
// its owner grows or shifts.
struct NativeWindow {
  uint64_t id;
};
struct NativeMenu {
  uint64_t id;
};

namespace {
// Not owned: set() stores the pointer and the destructor merely clears it. Null until set() is
// called.
WindowSystem* gWindowSystem = nullptr;

// The tip field holds 127 characters and its terminator; a cut never splits a UTF-8 character.
void cutTip(std::string& tip) {
  constexpr std::size_t kMaxCharacters = 127;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < tip.size(); ++i) {
    if ((static_cast<unsigned char>(tip[i]) & 0xC0) == 0x80) continue;  // continuation byte
    // This lead byte would start character 128. For 130 two-byte characters the cut falls at byte
    // 254, after 127 whole ones.
    if (characters == kMaxCharacters) {
      tip.resize(i);
      return;
    }
    ++characters;
  }
}
}  // namespace

WindowSystem::WindowSystem() = default;

WindowSystem::~WindowSystem() {
  // Another system may have been set since; destroying this one must not unregister it.
  if (gWindowSystem == this) gWindowSystem = nullptr;
}

WindowSystem* WindowSystem::get() {
  return gWindowSystem;
}

void WindowSystem::set(WindowSystem* ws) {
  gWindowSystem = ws;
}

LRESULT WindowSystem::callWindowProc(WindowProc proc, WindowHandle h, uint32_t m, WPARAM w,
                                     LPARAM l) {
  return (proc ? proc : &WindowSystem::defWindowProc)(h, m, w, l);
}

// Covers own windows and proxies alike, so callers that must not touch a proxy test remotePid
// themselves. The pointer refers to the stored entry and must not be kept once that entry may be
// gone.
WindowSystem::WindowState* WindowSystem::state(WindowHandle h) {
  if (!h) return nullptr;
  for (auto& [n, s] : windows_) {
    if (n.get() == h) return &s;
  }
  for (auto& [n, s] : proxies_) {
    if (n.get() == h) return &s;
  }
  return nullptr;
}

const WindowSystem::WindowState* WindowSystem::state(WindowHandle h) const {
  return const_cast<WindowSystem*>(this)->state(h);
}

const WindowSystem::MenuState* WindowSystem::menuState(MenuHandle m) const {
  for (auto& [n, s] : menus_) {
    if (n.get() == m) return &s;
  }
  return nullptr;
}

WindowHandle WindowSystem::createWindow(const WindowDesc& desc) {
  auto handle = std::make_unique<NativeWindow>(NativeWindow{nextId_});
  WindowState s;
  s.id = nextId_++;
  s.title = desc.title;
  s.style = desc.style;
  s.rect = WindowRect{desc.x, desc.y, desc.x + desc.width, desc.y + desc.height};
  // Taken before the move below, which leaves `handle` empty.
  WindowHandle h = handle.get();
  windows_.emplace_back(std::move(handle), s);
  // The entry is stored first, so the hook works on the stored state and not on the local copy.
  nativeCreate(h, windows_.back().second);
  return h;
}

void WindowSystem::destroyWindow(WindowHandle h) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& p) { return p.first.get() == h; });
  if (it == windows_.end()) return;
  // The hook runs while the handle can still be looked up. Erasing comes last because it frees the
  // object that h points to. Proxies are not searched, so a proxy handle does nothing here.
  nativeDestroy(h);
  if (active_ == h) active_ = nullptr;
  std::erase_if(icons_, [&](const NotifyIconData& d) { return d.hWnd == h; });
  windows_.erase(it);
}

bool WindowSystem::isWindow(WindowHandle h) const {
  return state(h) != nullptr;
}

std::vector<WindowHandle> WindowSystem::topLevelWindows() const {
  std::vector<WindowHandle> out;
  for (auto& [n, s] : windows_) out.push_back(n.get());
  return out;
}

// For our own pid this is the oldest window still existing. For another pid the process is asked
// on each call, which can block until the time-out, even when a proxy is already known. One proxy
// per pid is kept, so repeated look-ups give the same handle.
WindowHandle WindowSystem::findFirstTopLevelWindowOfProcess(pid_t pid) {
  if (pid == getpid()) return windows_.empty() ? nullptr : windows_.front().first.get();
  if (pid <= 0 || !remoteHasWindow(pid)) return nullptr;
  for (auto& [n, s] : proxies_) {
    if (s.remotePid == pid) return n.get();
  }
  auto handle = std::make_unique<NativeWindow>(NativeWindow{nextId_});
  WindowState s;
  s.id = nextId_++;
  s.remotePid = pid;
  s.visible = true;
  WindowHandle h = handle.get();
  proxies_.emplace_back(std::move(handle), s);
  return h;
}

uint32_t WindowSystem::getWindowStyle(WindowHandle h) const {
  const WindowState* s = state(h);
  return s ? s->style : 0;
}

// Returns the former style. 0 can mean an unknown window, a proxy or a style that really was 0.
uint32_t WindowSystem::setWindowStyle(WindowHandle h, uint32_t style) {
  WindowState* s = state(h);
  if (!s || s->remotePid) return 0;
  uint32_t old = s->style;
  s->style = style;
  nativeStyle(h, *s);
  return old;
}

intptr_t WindowSystem::getUserData(WindowHandle h) const {
  const WindowState* s = state(h);
  return s ? s->userData : 0;
}

intptr_t WindowSystem::setUserData(WindowHandle h, intptr_t value) {
  WindowState* s = state(h);
  if (!s || s->remotePid) return 0;
  intptr_t old = s->userData;
  s->userData = value;
  return old;
}

WindowProc WindowSystem::getWindowProc(WindowHandle h) const {
  const WindowState* s = state(h);
  if (!s) return nullptr;
  return s->proc ? s->proc : &WindowSystem::defWindowProc;
}

// Returns the default procedure rather than null when none was set, so a replacement can hand on
// messages to the returned one. Setting null brings the default back.
WindowProc WindowSystem::setWindowProc(WindowHandle h, WindowProc proc) {
  WindowState* s = state(h);
  if (!s || s->remotePid) return nullptr;
  WindowProc old = s->proc ? s->proc : &WindowSystem::defWindowProc;
  s->proc = proc;
  return old;
}

LRESULT WindowSystem::sendMessage(WindowHandle h, uint32_t m, WPARAM w, LPARAM l) {
  WindowState* s = state(h);
  if (!s || s->remotePid) return 0;
  return callWindowProc(s->proc, h, m, w, l);
}

// Does not look up the handle, so it touches nothing but the queue under its mutex. True therefore
// means queued, not delivered.
bool WindowSystem::postMessage(WindowHandle h, uint32_t m, WPARAM w, LPARAM l) {
  if (!h) return false;
  std::lock_guard lock(postMutex_);
  posted_.push_back(Posted{h, m, w, l});
  return true;
}

std::size_t WindowSystem::dispatchPostedMessages() {
  std::deque<Posted> batch;
  {
    std::lock_guard lock(postMutex_);
    // The queue is emptied in one swap and the lock released before any procedure runs. A handler
    // can thus post without deadlock, and what it posts waits for the next call instead of
    // prolonging this one.
    batch.swap(posted_);
  }
  std::size_t n = 0;
  for (const Posted& p : batch) {
    if (!isWindow(p.h)) continue;  // destroyed since
    sendMessage(p.h, p.m, p.w, p.l);
    ++n;
  }
  return n;
}

// Returns whether the window was visible before, not whether the command worked.
bool WindowSystem::showWindow(WindowHandle h, int cmd) {
  WindowState* s = state(h);
  if (!s) return false;
  const bool wasVisible = s->visible;
  if (s->remotePid) {
    // The proxy's visibility follows the command only if the other process confirmed it.
    if (remoteShowWindow(s->remotePid, cmd)) s->visible = cmd != win::SW_HIDE;
    return wasVisible;
  }
  if (cmd == win::SW_HIDE && !isTrayAvailable() &&
      std::any_of(icons_.begin(), icons_.end(),
                  [&](const NotifyIconData& d) { return d.hWnd == h; })) {
    // No tray to come back from: minimise instead, so the window stays reachable.
    ZL_LOG(LogEngine, Log, "No system tray: the window is minimised instead of hidden");
    cmd = win::SW_MINIMIZE;
  }
  switch (cmd) {
    case win::SW_HIDE:
      s->visible = false;
      if (active_ == h) active_ = nullptr;
      break;
    case win::SW_MINIMIZE:
    case win::SW_SHOWMINIMIZED:
      s->visible = true;
      s->minimized = true;
      if (active_ == h) active_ = nullptr;
      break;
    case win::SW_RESTORE:
    case win::SW_SHOWNORMAL:
      s->visible = true;
      s->minimized = false;
      active_ = h;
      break;
    case win::SW_SHOW:
      s->visible = true;
      // Showing a minimised window leaves it minimised, so it does not become active; SW_RESTORE
      // does both.
      if (!s->minimized) active_ = h;
      break;
    default:
      // An unknown command changes no state and does not reach the native hook.
      return wasVisible;
  }
  nativeShow(h, *s, cmd);
  return wasVisible;
}

bool WindowSystem::setForegroundWindow(WindowHandle h) {
  WindowState* s = state(h);
  if (!s || s->remotePid || !s->visible) return false;
  active_ = h;
  nativeForeground(h);
  return true;
}

WindowHandle WindowSystem::getActiveWindow() const {
  return active_;
}

bool WindowSystem::isIconic(WindowHandle h) const {
  const WindowState* s = state(h);
  return s && s->minimized;
}

bool WindowSystem::isUnmappedByDesktop(WindowHandle h) const {
  const WindowState* s = state(h);
  return s && s->unmapped;
}

bool WindowSystem::isWindowVisible(WindowHandle h) const {
  const WindowState* s = state(h);
  return s && s->visible;
}

bool WindowSystem::getWindowRect(WindowHandle h, WindowRect& out) const {
  const WindowState* s = state(h);
  if (!s || s->remotePid) return false;
  out = s->rect;
  return true;
}

bool WindowSystem::setWindowPos(WindowHandle h, int x, int y) {
  WindowState* s = state(h);
  if (!s || s->remotePid) return false;
  const int w = s->rect.right - s->rect.left;
  const int hgt = s->rect.bottom - s->rect.top;
  // Moves without resizing: a window from x 100 to 900 moved to 50 ends at 850.
  s->rect = WindowRect{x, y, x + w, y + hgt};
  nativeMove(h, *s);
  return true;
}

std::string WindowSystem::windowTitle(WindowHandle h) const {
  const WindowState* s = state(h);
  return s ? s->title : std::string();
}

// An icon is identified by its window and uID together. Adding and modifying change the list only
// after the native hook has accepted, so a refused icon is not recorded.
bool WindowSystem::shellNotifyIcon(uint32_t message, const NotifyIconData& data) {
  auto it = std::find_if(icons_.begin(), icons_.end(), [&](const NotifyIconData& d) {
    return d.hWnd == data.hWnd && d.uID == data.uID;
  });
  NotifyIconData clean = data;
  cutTip(clean.szTip);
  switch (message) {
    case win::NIM_ADD:
      if (it != icons_.end()) return false;
      if (!nativeTrayIcon(message, clean)) return false;
      icons_.push_back(clean);
      return true;
    case win::NIM_MODIFY:
      if (it == icons_.end() || !nativeTrayIcon(message, clean)) return false;
      *it = clean;
      return true;
    case win::NIM_DELETE:
      if (it == icons_.end()) return false;
      // The result is ignored: the entry goes even if the native side fails, so the same id can be
      // added again.
      nativeTrayIcon(message, *it);
      icons_.erase(it);
      return true;
    default:
      return false;
  }
}

bool WindowSystem::hasTrayIcon(WindowHandle h, uint32_t id) const {
  return std::any_of(icons_.begin(), icons_.end(),
                     [&](const NotifyIconData& d) { return d.hWnd == h && d.uID == id; });
}

MenuHandle WindowSystem::createPopupMenu() {
  auto m = std::make_unique<NativeMenu>(NativeMenu{nextId_++});
  MenuHandle h = m.get();
  menus_.emplace_back(std::move(m), MenuState{});
  return h;
}

bool WindowSystem::appendMenu(MenuHandle menu, uint32_t id, const std::string& text) {
  for (auto& [n, s] : menus_) {
    if (n.get() == menu) {
      s.items.push_back(MenuItem{id, text});
      return true;
    }
  }
  return false;
}

bool WindowSystem::destroyMenu(MenuHandle menu) {
  return std::erase_if(menus_, [&](const auto& p) { return p.first.get() == menu; }) > 0;
}

bool WindowSystem::trackPopupMenu(MenuHandle menu, uint32_t flags, int x, int y,
                                  WindowHandle owner) {
  for (auto& [n, s] : menus_) {
    if (n.get() != menu) continue;
    if (!isWindow(owner)) return false;
    // Remembered before the menu opens, because onMenuItemChosen() needs the owner to address its
    // message.
    s.owner = owner;
    return nativeTrackPopupMenu(menu, s, x, y);
  }
  return false;
}

void WindowSystem::onTrayActivated(uint32_t iconId, TrayClick click) {
  for (const NotifyIconData& d : icons_) {
    if (d.uID != iconId || !(d.uFlags & win::NIF_MESSAGE)) continue;
    LPARAM l = click == TrayClick::Left    ? win::WM_LBUTTONDOWN
               : click == TrayClick::Right ? win::WM_RBUTTONDOWN
                                           : win::WM_CONTEXTMENU;
    // Posting only queues, so no window procedure can change icons_ during this loop.
    postMessage(d.hWnd, d.uCallbackMessage, iconId, l);
  }
}

// The choice arrives as WM_COMMAND with the item id. It is dropped if the menu was destroyed
// meanwhile or was not tracked with an owner.
void WindowSystem::onMenuItemChosen(MenuHandle menu, uint32_t id) {
  const MenuState* s = menuState(menu);
  if (!s || !s->owner) return;
  postMessage(s->owner, win::WM_COMMAND, id, 0);
}

void WindowSystem::onWindowActivated(WindowHandle h, bool active) {
  if (!isWindow(h)) return;
  if (active) {
    active_ = h;
  } else if (active_ == h) {
    active_ = nullptr;
  }
}

void WindowSystem::onWindowMinimizedByDesktop(WindowHandle h, bool minimized) {
  WindowState* s = state(h);
  // showWindow() sets the flag itself, so a desktop report that merely echoes it ends here, and
  // OnRestoredByUser fires only for a restore not yet known.
  if (!s || s->remotePid || s->minimized == minimized) return;
  s->minimized = minimized;
  if (minimized) {
    if (active_ == h) active_ = nullptr;
    return;
  }
  s->visible = true;
  OnRestoredByUser.broadcast(h);
}

void WindowSystem::onWindowMappedByDesktop(WindowHandle h, bool mapped) {
  // Kept apart from visible and minimized, which stay as they are when the desktop unmaps the
  // window.
  if (WindowState* s = state(h); s && !s->remotePid) s->unmapped = !mapped;
}

// Blocks the caller for up to the default time-out. "No", unreachable and timed out all count as
// no window.
bool WindowSystem::remoteHasWindow(pid_t pid) {
  return windowcontrol::queryWindow(pid, windowcontrol::kDefaultTimeoutMs) ==
         windowcontrol::Result::Yes;
}

bool WindowSystem::remoteShowWindow(pid_t pid, int cmd) {
  return windowcontrol::showWindow(pid, cmd, windowcontrol::kDefaultTimeoutMs) ==
         windowcontrol::Result::Yes;
}

}  // namespace eng::ui

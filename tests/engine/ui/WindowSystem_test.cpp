// The window-system stand-in: procedures replaced and chained, posted messages, tray input as
// callback messages, hiding without a tray, and windows of other processes.
#include "engine/ui/WindowSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/ui/testing/FakeWindowSystem.h"

namespace eng::ui {
namespace {

using Step = FakeWindowSystem::Step;
using K = Step::Kind;
// WM_USER is 1024, so this message shows up as 1025 in the log lines below.
constexpr uint32_t kTrayMessage = win::WM_USER + 1;

// State of the procedures below (window procedures are plain functions, as on the desktop).
struct ProcLog {
  std::vector<std::string> lines;
  WindowProc previous = nullptr;
  MenuHandle menu = nullptr;
};
// Global because plain functions cannot capture a fixture; SetUp replaces it, so no lines or
// handles carry over between tests.
ProcLog gLog;

LRESULT baseProc(WindowHandle, uint32_t m, WPARAM w, LPARAM l) {
  gLog.lines.push_back("base " + std::to_string(m) + " " + std::to_string(w));
  // A value of its own, to tell an answer of this procedure from the 0 of trayProc and of the
  // default one.
  return 77;
}

// A tray procedure in the shape of the launcher's: handles its own messages, chains the rest.
LRESULT trayProc(WindowHandle h, uint32_t m, WPARAM w, LPARAM l) {
  WindowSystem& ws = *WindowSystem::get();
  // The user data is the address of the fixture's owner string, or 0 once it has been cleared,
  // hence the null check below.
  auto* owner = reinterpret_cast<std::string*>(ws.getUserData(h));
  if (m == win::WM_COMMAND && win::LOWORD(w) == 1003) {
    gLog.lines.push_back("exit " + (owner ? *owner : std::string("?")));
    return 0;
  }
  // For a tray callback l carries the mouse event and w the icon's id, which is not looked at
  // here.
  if (m == kTrayMessage) {
    if (l == win::WM_CONTEXTMENU || l == win::WM_RBUTTONDOWN) {
      CursorPoint p = ws.getCursorPos();
      ws.setForegroundWindow(h);
      ws.trackPopupMenu(gLog.menu, win::TPM_RIGHTBUTTON, p.x, p.y, h);
    } else if (l == win::WM_LBUTTONDOWN) {
      ws.showWindow(h, win::SW_RESTORE);
      ws.setForegroundWindow(h);
    }
    return 0;
  }
  // Anything else goes to the procedure that was replaced, and its result is passed back: a
  // WM_COMMAND with id 5 returns 77.
  return WindowSystem::callWindowProc(gLog.previous, h, m, w, l);
}

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = ProcLog{};
    WindowSystem::set(&ws);
    window = ws.createWindow(WindowDesc{"Zelan", 0, 0, 1344, 642, win::WS_OVERLAPPEDWINDOW});
    ws.showWindow(window, win::SW_SHOWNORMAL);
    ws.setWindowProc(window, &baseProc);
    // Last, so that the calls made by this set-up do not appear in what the tests compare.
    ws.clearCalls();
  }
  void TearDown() override { WindowSystem::set(nullptr); }

  void installTray() {
    ws.setUserData(window, reinterpret_cast<intptr_t>(&owner));
    // The returned procedure must be kept, since trayProc chains to it and one test puts it back.
    // User data is set first, so the new procedure finds its owner from its first message on.
    gLog.previous = ws.setWindowProc(window, &trayProc);
    gLog.menu = ws.createPopupMenu();
    ws.appendMenu(gLog.menu, 1003, "exit");
    NotifyIconData d;
    d.hWnd = window;
    d.uID = 100;
    d.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
    d.uCallbackMessage = kTrayMessage;
    // Three characters longer than the 127 that are kept, so the cut can be seen.
    d.szTip = std::string(130, 'T');
    ASSERT_TRUE(ws.shellNotifyIcon(win::NIM_ADD, d));
  }

  FakeWindowSystem ws;
  WindowHandle window = nullptr;
  std::string owner = "controller";
};

TEST_F(WindowSystemTest, TrayInputBecomesCallbackMessagesForTheInstalledProcedure) {
  installTray();
  EXPECT_EQ(ws.tipOf(window, 100), std::string(127, 'T'));  // cut to fit the record
  ws.showWindow(window, win::SW_HIDE);
  ws.setCursorPos({1200, 700});
  ws.clearCalls();

  struct Row {
    Step step;
    std::vector<std::string> calls;
    std::vector<std::string> procLines;
  };
  // The rows share one window and run in order. It starts hidden, so the first menu opens without
  // a foreground call; the left click restores it, and the later context menu does record
  // "foreground 1". ChooseMenuItem 1003 picks from the menu opened by the row before it, so these
  // rows cannot be reordered freely.
  const Row rows[] = {
      {{K::TrayRightClick, 100},
       {"menu at 1200,700 owner=1 items=1003:exit"},  // hidden: cannot take the foreground
       {}},
      {{K::DismissMenu}, {}, {}},
      {{K::TrayLeftClick, 100}, {"show 1 SW_RESTORE", "foreground 1"}, {}},
      {{K::TrayContextMenu, 100}, {"foreground 1", "menu at 1200,700 owner=1 items=1003:exit"}, {}},
      {{K::ChooseMenuItem, 1003}, {}, {"exit controller"}},
      {{K::TrayLeftClick, 999}, {}, {}},                                // another icon: nothing
      {{K::Post, 0, win::WM_COMMAND, 1004, 0}, {}, {"base 273 1004"}},  // chained
      {{K::Post, 0, win::WM_CLOSE, 0, 0}, {}, {"base 16 0"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.step.kind));
    ws.clearCalls();
    gLog.lines.clear();
    ws.run({r.step});
    EXPECT_EQ(ws.calls(), r.calls);
    EXPECT_EQ(gLog.lines, r.procLines);
  }
}

TEST_F(WindowSystemTest, RestoringThePreviousProcedureAndUserDataEndsTheReplacement) {
  installTray();
  EXPECT_EQ(ws.sendMessage(window, win::WM_COMMAND, 1003, 0), 0);
  EXPECT_EQ(ws.sendMessage(window, win::WM_COMMAND, 5, 0), 77);  // from the previous procedure

  // Setting a procedure returns the one it replaces, here trayProc.
  EXPECT_EQ(ws.setWindowProc(window, gLog.previous), &trayProc);
  ws.setUserData(window, 0);
  gLog.lines.clear();
  ws.clearCalls();
  // The icon is still registered, so the click still arrives, as message 1025 with icon id 100.
  // baseProc only logs it, which is why no show or foreground call follows.
  ws.run({{K::TrayLeftClick, 100}, {K::Post, 0, win::WM_COMMAND, 1003, 0}});
  EXPECT_EQ(gLog.lines, (std::vector<std::string>{"base 1025 100", "base 273 1003"}));
  EXPECT_TRUE(ws.calls().empty());

  // Without any procedure the default one answers 0.
  ws.setWindowProc(window, nullptr);
  EXPECT_EQ(ws.getWindowProc(window), &WindowSystem::defWindowProc);
  EXPECT_EQ(ws.sendMessage(window, win::WM_COMMAND, 1003, 0), 0);
}

TEST_F(WindowSystemTest, StyleBitsActiveWindowAndMinimisedState) {
  uint32_t style = ws.getWindowStyle(window);
  // 0x50000 is WS_MAXIMIZEBOX and WS_THICKFRAME together, the two bits cleared next.
  EXPECT_EQ(style & 0x50000u, 0x50000u);
  ws.setWindowStyle(window, style & ~(win::WS_MAXIMIZEBOX | win::WS_THICKFRAME));
  EXPECT_EQ(ws.getWindowStyle(window) & 0x50000u, 0u);

  EXPECT_EQ(ws.getActiveWindow(), window);
  ws.run({{K::Deactivate}});
  EXPECT_EQ(ws.getActiveWindow(), nullptr);
  ws.run({{K::Activate}});
  ws.showWindow(window, win::SW_MINIMIZE);
  EXPECT_TRUE(ws.isIconic(window));
  // Minimised still counts as visible, but the window is no longer the active one.
  EXPECT_TRUE(ws.isWindowVisible(window));
  EXPECT_EQ(ws.getActiveWindow(), nullptr);
  ws.showWindow(window, win::SW_RESTORE);
  EXPECT_FALSE(ws.isIconic(window));
  EXPECT_EQ(ws.getActiveWindow(), window);

  ASSERT_TRUE(ws.setWindowPos(window, 40, -5));
  WindowRect r;
  ASSERT_TRUE(ws.getWindowRect(window, r));
  // The position changes and the size stays: 40 + 1344 = 1384 and -5 + 642 = 637.
  EXPECT_EQ(r, (WindowRect{40, -5, 1384, 637}));
}

TEST_F(WindowSystemTest, WithoutATrayHidingATrayWindowMinimisesIt) {
  installTray();
  ws.setTrayAvailable(false);
  ws.clearCalls();
  ws.showWindow(window, win::SW_HIDE);
  // The hide request itself is not recorded, only the minimise that takes its place; a hidden
  // window without a tray icon could not be brought back by the user.
  EXPECT_EQ(ws.calls(), (std::vector<std::string>{"show 1 SW_MINIMIZE"}));
  EXPECT_TRUE(ws.isWindowVisible(window));
  EXPECT_TRUE(ws.isIconic(window));

  // The user brings it back from the taskbar: the program hears of it.
  int restored = 0;
  ws.OnRestoredByUser.add([&](WindowHandle h) {
    EXPECT_EQ(h, window);
    ++restored;
  });
  ws.run({{K::TaskbarRestore}});
  EXPECT_FALSE(ws.isIconic(window));
  EXPECT_EQ(restored, 1);
  ws.run({{K::TaskbarMinimize}});
  EXPECT_TRUE(ws.isIconic(window));
  ws.showWindow(window, win::SW_RESTORE);  // restored by the program itself: no event
  // The window is no longer minimised, so this step has nothing to restore and the count stays 1.
  ws.run({{K::TaskbarRestore}});
  EXPECT_EQ(restored, 1);

  // A window without a tray icon is hidden as asked.
  WindowHandle other = ws.createWindow(WindowDesc{"other"});
  ws.showWindow(other, win::SW_SHOW);
  ws.showWindow(other, win::SW_HIDE);
  EXPECT_FALSE(ws.isWindowVisible(other));
}

TEST_F(WindowSystemTest, MessagesPostedToADestroyedWindowAreDropped) {
  WindowHandle other = ws.createWindow(WindowDesc{"other"});
  ws.setWindowProc(other, &baseProc);
  ws.postMessage(other, win::WM_COMMAND, 1, 0);
  ws.postMessage(window, win::WM_COMMAND, 2, 0);
  ws.destroyWindow(other);
  // Two messages were posted, but the one for the destroyed window is neither delivered nor
  // counted.
  EXPECT_EQ(ws.dispatchPostedMessages(), 1u);
  EXPECT_EQ(gLog.lines, (std::vector<std::string>{"base 273 2"}));
  // Sending to the dead handle gives 0, not the 77 baseProc would have returned.
  EXPECT_EQ(ws.sendMessage(other, win::WM_COMMAND, 3, 0), 0);
}

TEST_F(WindowSystemTest, WindowsOfOtherProcessesAreShownThroughProxies) {
  // The test's own process id yields the real window, not a proxy.
  EXPECT_EQ(ws.findFirstTopLevelWindowOfProcess(getpid()), window);
  ws.setRemoteWindow(4242, true);
  ws.setRemoteWindow(4343, false);
  EXPECT_EQ(ws.findFirstTopLevelWindowOfProcess(4343), nullptr);
  WindowHandle remote = ws.findFirstTopLevelWindowOfProcess(4242);
  ASSERT_NE(remote, nullptr);
  // Asking again for the same process gives the same proxy handle.
  EXPECT_EQ(ws.findFirstTopLevelWindowOfProcess(4242), remote);
  ws.showWindow(remote, win::SW_HIDE);
  ws.showWindow(remote, win::SW_RESTORE);
  EXPECT_EQ(ws.calls(),
            (std::vector<std::string>{"remote 4242 SW_HIDE", "remote 4242 SW_RESTORE"}));
  // A proxy takes no procedure, style or user data.
  EXPECT_EQ(ws.setWindowProc(remote, &trayProc), nullptr);
  // The 5 is not stored: reading it back still gives 0.
  EXPECT_EQ(ws.setUserData(remote, 5), 0);
  EXPECT_EQ(ws.getUserData(remote), 0);
}

}  // namespace
}  // namespace eng::ui

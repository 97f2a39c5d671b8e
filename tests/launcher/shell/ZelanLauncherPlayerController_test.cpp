#include "launcher/shell/ZelanLauncherPlayerController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/DefaultContent.h"
#include "engine/app/App.h"
#include "engine/ui/GeneralProjectSettings.h"
#include "engine/ui/Viewport.h"
#include "launcher/shell/SystemErrorEvent.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/shell/ZelanLauncherGameModeBase.h"
#include "tests/launcher/shell/ShellTestSupport.h"

using eng::ui::FakeWindowSystem;
using eng::ui::LRESULT;
using eng::ui::WindowHandle;
namespace win = eng::ui::win;
using Step = FakeWindowSystem::Step;
using Kind = FakeWindowSystem::Step::Kind;

namespace {

// The procedure the launcher's procedure replaces: records what reaches it and answers 77.
std::vector<std::string>& previousProcLog() {
  // Function-local static, so entries carry over from one test to the next; the fixture and the
  // chaining tests clear it before they compare.
  static std::vector<std::string> log;
  return log;
}
LRESULT recordingPreviousProc(WindowHandle, uint32_t m, eng::ui::WPARAM w, eng::ui::LPARAM l) {
  // Message, wParam and lParam in decimal, joined by spaces: a left click on icon 100 reads "1025
  // 100 513".
  previousProcLog().push_back(std::to_string(m) + " " + std::to_string(w) + " " +
                              std::to_string(l));
  // Differs from the 0 the launcher's procedure answers, so the result alone tells which of the
  // two handled a message.
  return 77;
}

class PlayerControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content::RegisterDefaultContent();
    GetGeneralProjectSettings().ProjectDisplayedTitle = "ZelanLauncher";
    eng::ui::GameWindowDesc desc;
    desc.title = "ZelanLauncher";
    host.openGameWindow(desc);
    window = host.gameWindow();
    // Has to be in place before StartPlay: the controller keeps the procedure it finds on the
    // window, and the tests expect that to be this one.
    host.windows().setWindowProc(window, &recordingPreviousProc);
    host.windows().showWindow(window, win::SW_SHOWNORMAL);
    previousProcLog().clear();
    gameInstance = std::make_shared<UZelanGameInstance>();
    app.setGameInstance(gameInstance);
    gameMode.StartPlay(gameInstance);
    // Plain pointer to the controller the game mode holds after StartPlay; it must be fetched
    // again whenever play is restarted.
    controller = gameMode.GetPlayerController().get();
  }
  // Also runs after a test that has ended play itself, so EndPlay has to stand a second call.
  void TearDown() override { gameMode.EndPlay(); }

  FakeWindowSystem& fake() { return host.fake(); }

  shelltest::ShellTestRoot root;
  eng::App app;
  shelltest::FakeWindowHost host;
  // Declared after host, so it is built on a finished host and destroyed before it.
  shelltest::ScopedHost scoped{host};
  WindowHandle window = nullptr;
  std::shared_ptr<UZelanGameInstance> gameInstance;
  AZelanLauncherGameModeBase gameMode;
  AZelanLauncherPlayerController* controller = nullptr;
};

TEST_F(PlayerControllerTest, BeginPlayShowsTheMainWidgetFixesTheFrameHooksTheWindowAndAddsTheIcon) {
  ASSERT_NE(controller->GetMainWidget(), nullptr);
  EXPECT_EQ(controller->GetMainWidget()->widgetClass()->name(), "WBP_MainUI_C");
  EXPECT_TRUE(host.viewport().contains(controller->GetMainWidget().get()));
  EXPECT_EQ(gameInstance->GetFirstLocalPlayerController().get(), controller);

  auto& ws = host.windows();
  // 0x50000 is 0x40000 plus 0x10000; both bits must be clear after play has started.
  EXPECT_EQ(ws.getWindowStyle(window) & 0x50000u, 0u);
  EXPECT_NE(ws.getWindowStyle(window) & win::WS_CAPTION, 0u) << "only the two bits go";
  // Ties the window to its controller; EndPlay must set this back to 0, or the window would keep
  // the address of a controller that is gone.
  EXPECT_EQ(ws.getUserData(window), reinterpret_cast<intptr_t>(controller));
  EXPECT_EQ(ws.getWindowProc(window), &AZelanLauncherPlayerController::TrayWindowProc);
  EXPECT_EQ(AZelanLauncherPlayerController::GetPreviousWindowProc(), &recordingPreviousProc);
  EXPECT_TRUE(ws.hasTrayIcon(window, 100));
  // Adding the icon is the last window call of the start. Message 1025 is the one the icon reports
  // with, and the tests below send it by hand.
  EXPECT_EQ(fake().calls().back(), "tray add 100 window=1 message=1025 tip=ZelanLauncher");
}

// Each row: what the user does on the desktop, what the window system is asked to do, and the
// state afterwards. The window starts shown; rows that start hidden hide it to the tray first.
TEST_F(PlayerControllerTest, TrayInputTable) {
  // One desktop scenario; calls must match in full and in order, so an extra window call fails the
  // row just as a missing one does.
  struct Row {
    const char* name;
    bool startHidden;
    std::vector<Step> steps;
    std::vector<std::string> calls;
    float frameRate;
    bool exitRequested;
    bool iconAfter;
    bool visibleAfter;
  };
  // Both ways of opening the menu put a shown window in the foreground first, while a hidden one
  // gets no such call and stays hidden. Every menu step is followed by a dismissal or a choice,
  // and neither changes the frame rate of 10.
  const std::vector<Row> rows = {
      {"left click brings the hidden window back",
       true,
       {{Kind::TrayLeftClick, 100}},
       {"show 1 SW_RESTORE", "foreground 1"},
       60.f,
       false,
       true,
       true},
      {"left click on a shown window still raises the frame rate",
       false,
       {{Kind::TrayLeftClick, 100}},
       {"show 1 SW_RESTORE", "foreground 1"},
       60.f,
       false,
       true,
       true},
      {"right click opens the menu at the cursor",
       true,
       {{Kind::TrayRightClick, 100}, {Kind::DismissMenu}},
       {"menu at 40,30 owner=1 items=1003:exit"},
       10.f,
       false,
       true,
       false},
      {"context-menu key opens the menu at the cursor",
       false,
       {{Kind::TrayContextMenu, 100}, {Kind::DismissMenu}},
       {"foreground 1", "menu at 40,30 owner=1 items=1003:exit"},
       10.f,
       false,
       true,
       true},
      {"the exit item removes the icon and asks for an orderly exit",
       false,
       {{Kind::TrayRightClick, 100}, {Kind::ChooseMenuItem, 1003}},
       {"foreground 1", "menu at 40,30 owner=1 items=1003:exit",
        "tray delete 100 window=1 message=1025 tip=ZelanLauncher"},
       10.f,
       true,
       false,
       true},
      {"another tray notification does nothing",
       true,
       {{Kind::Post, 0, 1025, 100, 0x0200 /* WM_MOUSEMOVE */}},
       {},
       10.f,
       false,
       true,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Fresh state for each row.
    app.clearExitRequest();
    // The exit row deletes the icon, so the row after it finds none and restarts play. The restart
    // brings a new icon and hook, and the controller pointer has to be read again.
    if (!host.windows().hasTrayIcon(window, 100)) {
      gameMode.EndPlay();
      gameMode.StartPlay(gameInstance);
      controller = gameMode.GetPlayerController().get();
    }
    host.windows().showWindow(window, win::SW_SHOWNORMAL);
    // Set after a possible restart, so shown rows also begin at the rate of a hidden window and a
    // result of 60 can only come from the row's steps.
    gameInstance->SetFixedFrameRate(10.f);
    if (row.startHidden) controller->HideMainWindow();
    fake().setCursorPos({40, 30});
    // Comes last in the preparation, so the show, hide and restart calls above don't count towards
    // the row.
    fake().clearCalls();

    fake().run(row.steps);

    EXPECT_EQ(fake().calls(), row.calls);
    EXPECT_EQ(app.fixedFrameRate(), row.frameRate);
    EXPECT_EQ(app.exitRequested(), row.exitRequested);
    EXPECT_EQ(host.windows().hasTrayIcon(window, 100), row.iconAfter);
    EXPECT_EQ(host.windows().isWindowVisible(window), row.visibleAfter);
  }
}

// Results and chaining: what the launcher does not handle reaches the replaced procedure with its
// arguments, and its answer is returned.
TEST_F(PlayerControllerTest, WindowProcedureResultsAndChaining) {
  struct Row {
    uint32_t message;
    eng::ui::WPARAM wParam;
    eng::ui::LPARAM lParam;
    LRESULT result;
    bool chained;
  };
  const Row rows[] = {
      {win::WM_COMMAND, 1003, 0, 0, false},
      {win::WM_COMMAND, (1u << 16) | 1003u, 0, 0, false},  // the low word names the item
      {win::WM_COMMAND, 1004, 0, 77, true},
      {1025, 100, win::WM_LBUTTONDOWN, 0, false},
      {1025, 100, win::WM_RBUTTONDOWN, 0, false},
      {1025, 100, win::WM_CONTEXTMENU, 0, false},
      {1025, 100, 0x0200, 0, false},
      {win::WM_CLOSE, 0, 0, 0, false},  // the main window's close handles it
      {win::WM_USER, 5, 6, 77, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.message) + " " + std::to_string(row.wParam) + " " +
                 std::to_string(row.lParam));
    previousProcLog().clear();
    EXPECT_EQ(host.windows().sendMessage(window, row.message, row.wParam, row.lParam), row.result);
    if (row.chained) {
      EXPECT_EQ(previousProcLog(), std::vector<std::string>{std::to_string(row.message) + " " +
                                                            std::to_string(row.wParam) + " " +
                                                            std::to_string(row.lParam)});
    } else {
      EXPECT_TRUE(previousProcLog().empty());
    }
  }
}

// The desktop's close request goes to the main window's close: the close choice opens and the
// program goes on.
TEST_F(PlayerControllerTest, DesktopCloseRequestGoesThroughTheMainWindowsClose) {
  auto* tips = controller->GetMainWidget()->getWidgetFromName("Panel_MainUITips");
  ASSERT_NE(tips, nullptr);
  previousProcLog().clear();
  EXPECT_EQ(host.windows().sendMessage(window, win::WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(previousProcLog().empty());
  EXPECT_EQ(tips->visibility(), eng::ui::Visibility::Visible);
  EXPECT_FALSE(gameInstance->exitRequested());
}

TEST_F(PlayerControllerTest, EndPlayGivesTheWindowItsProcedureBackAndLaterMessagesDoNothing) {
  // Hands the window back: icon gone, old procedure restored, user data 0. The checks use the
  // window alone, since the controller pointer may no longer be valid.
  gameMode.EndPlay();
  auto& ws = host.windows();
  EXPECT_FALSE(ws.hasTrayIcon(window, 100));
  EXPECT_EQ(ws.getWindowProc(window), &recordingPreviousProc);
  EXPECT_EQ(ws.getUserData(window), 0);
  fake().clearCalls();
  previousProcLog().clear();
  app.clearExitRequest();

  // The same two messages would show the window and request an exit during play.
  fake().run(
      {{Kind::Post, 0, 1025, 100, win::WM_LBUTTONDOWN}, {Kind::Post, 0, win::WM_COMMAND, 1003, 0}});

  EXPECT_TRUE(fake().calls().empty());
  EXPECT_FALSE(app.exitRequested());
  // 513 is WM_LBUTTONDOWN and 273 is WM_COMMAND; both arrive unchanged and in the order they were
  // posted.
  EXPECT_EQ(previousProcLog(), (std::vector<std::string>{"1025 100 513", "273 1003 0"}));
}

TEST_F(PlayerControllerTest, InputComesBackOnTheFirstFrameAfterAnyPathShowsTheWindow) {
  controller->HideMainWindow();
  EXPECT_FALSE(controller->IsInputEnabled());
  EXPECT_EQ(app.fixedFrameRate(), 10.f);
  EXPECT_FALSE(host.windows().isWindowVisible(window));
  EXPECT_TRUE(host.windows().hasTrayIcon(window, 100)) << "the icon stays";
  // Tick gives input back only if the window is visible, so a frame that runs while it is hidden
  // must leave input off.
  controller->Tick(0.1f);
  EXPECT_FALSE(controller->IsInputEnabled()) << "still hidden";

  gameInstance->ShowMainWindowFromTray();  // the game's exit and the restart tip take this path
  EXPECT_EQ(app.fixedFrameRate(), 60.f);
  EXPECT_FALSE(controller->IsInputEnabled()) << "input follows on the next frame";
  controller->Tick(0.016f);
  EXPECT_TRUE(controller->IsInputEnabled());

  gameInstance->MinimizeToTray();
  EXPECT_FALSE(controller->IsInputEnabled());
  // Goes straight to the window system without telling the game instance or the controller, so
  // Tick has to find out from the window itself that it is visible again.
  host.windows().showWindow(window, win::SW_RESTORE);  // another launcher's start
  controller->Tick(0.016f);
  EXPECT_TRUE(controller->IsInputEnabled());
}

TEST_F(PlayerControllerTest, TheSystemErrorEventRemovesTheTrayIcon) {
  ASSERT_TRUE(host.windows().hasTrayIcon(window, 100));
  // Removes the icon while play is still running; the fixture's EndPlay then has to cope with an
  // icon that is already gone.
  zelan::OnSystemError().broadcast();
  EXPECT_FALSE(host.windows().hasTrayIcon(window, 100));
}

// The tip that reaches the tray: 127 whole characters of a long non-ASCII title, not 127 bytes
// (which would split a character and show a shorter, broken tip).
TEST_F(PlayerControllerTest, ALongWideTitleReachesTheTrayAsIts127FirstCharacters) {
  // The tip is made from the title when play starts, so the long title only takes effect through a
  // restart.
  gameMode.EndPlay();
  std::string wide;
  for (int i = 0; i < 130; ++i) wide += "\xE5\x90\xAF";  // a three-byte character
  GetGeneralProjectSettings().ProjectDisplayedTitle = wide;
  gameMode.StartPlay(gameInstance);
  // Put back before the check: the headless test below expects this title without setting it.
  GetGeneralProjectSettings().ProjectDisplayedTitle = "ZelanLauncher";
  EXPECT_EQ(fake().tipOf(window, 100), wide.substr(0, 127 * 3));
}

TEST(PlayerControllerTip, TheTipIsTheTitleCutToItsFirst127Characters) {
  const std::string ascii(200, 'a');
  EXPECT_EQ(AZelanLauncherPlayerController::MakeTrayTip(ascii), std::string(127, 'a'));
  EXPECT_EQ(AZelanLauncherPlayerController::MakeTrayTip("ZelanLauncher"), "ZelanLauncher");
  std::string wide;
  // 130 characters make 260 bytes and the cut leaves 127 * 2 = 254. Cutting at 127 bytes would end
  // in the middle of the 64th character.
  for (int i = 0; i < 130; ++i) wide += "\xC3\xA9";  // é
  const std::string tip = AZelanLauncherPlayerController::MakeTrayTip(wide);
  EXPECT_EQ(tip.size(), 254u) << "127 whole characters of two bytes";
}

TEST(PlayerControllerHeadless, WithoutAWindowTheMenuAndTheIconAreStillMade) {
  shelltest::ShellTestRoot root;
  eng::App app;
  content::RegisterDefaultContent();
  shelltest::FakeWindowHost host;  // no game window opened
  shelltest::ScopedHost scoped{host};
  auto gameInstance = std::make_shared<UZelanGameInstance>();
  AZelanLauncherGameModeBase gameMode;
  gameMode.StartPlay(gameInstance);
  EXPECT_TRUE(host.windows().hasTrayIcon(nullptr, 100));
  EXPECT_EQ(host.fake().calls().back(), "tray add 100 window=null message=1025 tip=ZelanLauncher");
  gameMode.GetPlayerController()->HideMainWindow();  // nothing to hide; no crash
  EXPECT_EQ(app.fixedFrameRate(), 10.f);
  // The widgets on the screen go before the game instance they were made for.
  host.viewport().removeAll();
}

}  // namespace

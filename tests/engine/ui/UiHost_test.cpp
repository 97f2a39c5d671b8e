// The headless host: App frames deliver posted window messages, tick and lay out the viewport;
// the choice between a headless and a windowed run.
#include "engine/ui/UiHost.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/app/App.h"
#include "engine/core/Time.h"
#include "engine/ui/HeadlessHost.h"
#include "engine/ui/UserWidget.h"
#include "engine/ui/WidgetClass.h"
#include "engine/ui/testing/FakeWindowSystem.h"

namespace eng::ui {
namespace {

class Ticking : public UserWidget {
 public:
  float ticked = 0.f;

 protected:
  void nativeTick(float dt) override { ticked += dt; }
};

std::vector<std::string> gMessages;
LRESULT recordProc(WindowHandle, uint32_t m, WPARAM w, LPARAM) {
  gMessages.push_back(std::to_string(m) + ":" + std::to_string(w));
  return 0;
}

TEST(HeadlessHost, AppFramesDeliverPostedMessagesAndTickDrawnWidgets) {
  FakeClock clock;
  setClock(&clock);
  {
    App app;
    HeadlessHost host;
    UiHost::set(&host);
    EXPECT_EQ(host.gameWindow(), nullptr);
    EXPECT_FALSE(host.openGameWindow(GameWindowDesc{"Zelan", 1344, 642, nullptr}));
    EXPECT_EQ(Viewport::gameViewport(), &host.viewport());

    static const WidgetClass& cls = registerWidgetClass<Ticking>("/Game/Tests/WBP_Tick.WBP_Tick_C");
    auto shown = createWidget<Ticking>(cls);
    auto collapsed = createWidget<Ticking>(cls);
    ASSERT_TRUE(shown->addToViewport());
    ASSERT_TRUE(collapsed->addToViewport(1));
    collapsed->setVisibility(Visibility::Collapsed);

    // A window made directly on the host's window system still gets its posted messages.
    WindowSystem& ws = host.windows();
    WindowHandle h = ws.createWindow(WindowDesc{"probe"});
    ws.setWindowProc(h, &recordProc);
    gMessages.clear();
    ws.postMessage(h, win::WM_COMMAND, 1003, 0);
    EXPECT_TRUE(gMessages.empty());

    app.setFixedFrameRate(10);
    EXPECT_EQ(app.advance(clock, 0.5), 5u);
    EXPECT_EQ(gMessages, (std::vector<std::string>{"273:1003"}));
    EXPECT_NEAR(shown->ticked, 0.5f, 1e-4);  // five frames, 0.1 s each
    EXPECT_EQ(collapsed->ticked, 0.f);
    EXPECT_EQ(shown->geometry(), (Rect{0, 0, 1344, 642}));
    UiHost::set(nullptr);
  }
  setClock(nullptr);
}

// A host with one window on the fake window system.
class WindowedHost : public UiHost {
 public:
  const char* name() const override { return "windowed"; }
  WindowSystem& windows() override { return windows_; }
  bool openGameWindow(const GameWindowDesc& desc) override {
    game_ = windows_.createWindow(WindowDesc{desc.title, 0, 0, desc.width, desc.height});
    return true;
  }
  WindowHandle gameWindow() const override { return game_; }
  int run(App&) override { return 0; }

 private:
  FakeWindowSystem windows_;
  WindowHandle game_ = nullptr;
};

class CountingLayout : public Ticking {
 public:
  int arranged = 0;

 protected:
  void arrangeChildren(const Rect& r) override {
    ++arranged;
    Ticking::arrangeChildren(r);
  }
};

// Nobody sees a hidden or minimised window: its frames tick the widgets but lay nothing out, and
// the layout is made up as soon as it matters (the first frame it is seen, a paint, the pointer).
TEST(UiHost, FramesOfAnUnseenWindowTickWithoutLayoutAndCatchUpWhenNeeded) {
  FakeClock clock;
  setClock(&clock);
  {
    App app;
    WindowedHost host;
    UiHost::set(&host);
    host.openGameWindow(GameWindowDesc{"Zelan", 1344, 642, nullptr});
    WindowSystem& ws = host.windows();
    const WindowHandle window = host.gameWindow();
    static const WidgetClass& cls =
        registerWidgetClass<CountingLayout>("/Game/Tests/WBP_CountLayout.WBP_CountLayout_C");
    auto widget = createWidget<CountingLayout>(cls);
    ASSERT_TRUE(widget->addToViewport());
    app.setFixedFrameRate(10);

    struct Row {
      const char* what;
      int showCommand;
      bool laidOut;  // the frames arranged the widget
    };
    const Row rows[] = {
        {"shown", win::SW_SHOWNORMAL, true},    {"hidden", win::SW_HIDE, false},
        {"restored", win::SW_RESTORE, true},    {"minimised", win::SW_MINIMIZE, false},
        {"shown again", win::SW_RESTORE, true},
    };
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what);
      ws.showWindow(window, r.showCommand);
      widget->arranged = 0;
      const float ticked = widget->ticked;
      EXPECT_EQ(app.advance(clock, 0.5), 5u);
      EXPECT_NEAR(widget->ticked - ticked, 0.5f, 1e-4) << "the widgets tick in every state";
      EXPECT_EQ(widget->arranged > 0, r.laidOut);
    }

    // Hidden while the viewport changes size: the pointer and the paint see the new layout.
    ws.showWindow(window, win::SW_HIDE);
    host.viewport().setSize(Vec2{800.f, 600.f});
    app.advance(clock, 0.2);
    EXPECT_EQ(widget->geometry(), (Rect{0, 0, 1344, 642})) << "no layout while unseen";
    host.viewport().mouseMove(Vec2{10.f, 10.f});
    EXPECT_EQ(widget->geometry(), (Rect{0, 0, 800, 600}));
    UiHost::set(nullptr);
  }
  setClock(nullptr);
}

// A window nobody sees costs what one hidden to the tray does: at most ten frames a second,
// whatever rate the program set, and the program's rate again once the window is seen.
TEST(UiHost, UnseenWindowCapsTheLoopAtTenFramesASecond) {
  FakeClock clock;
  setClock(&clock);
  {
    App app;
    WindowedHost host;
    UiHost::set(&host);
    host.openGameWindow(GameWindowDesc{"Zelan", 1344, 642, nullptr});
    WindowSystem& ws = host.windows();
    const WindowHandle window = host.gameWindow();
    ws.showWindow(window, win::SW_SHOWNORMAL);
    app.setFixedFrameRate(60);
    app.advance(clock, 0.1);  // one frame sees the state before the rows start

    struct Row {
      const char* what;
      std::function<void()> change;
      uint64_t framesInOneSecond;
    };
    const Row rows[] = {
        {"shown", [] {}, 60},
        {"minimised by the desktop", [&] { ws.onWindowMinimizedByDesktop(window, true); }, 10},
        {"restored by the desktop", [&] { ws.onWindowMinimizedByDesktop(window, false); }, 60},
        {"unmapped by the desktop", [&] { ws.onWindowMappedByDesktop(window, false); }, 10},
        {"mapped again", [&] { ws.onWindowMappedByDesktop(window, true); }, 60},
        {"hidden by the program", [&] { ws.showWindow(window, win::SW_HIDE); }, 10},
        {"shown by the program", [&] { ws.showWindow(window, win::SW_SHOWNORMAL); }, 60},
    };
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what);
      r.change();
      app.advance(clock, 0.2);  // frames that notice the change and settle at the new rate
      EXPECT_EQ(app.advance(clock, 1.0), r.framesInOneSecond);
      EXPECT_EQ(app.fixedFrameRate(), 60.f) << "the program's own rate is kept";
    }
    UiHost::set(nullptr);
  }
  setClock(nullptr);
}

TEST(HeadlessHost, HeadlessRunsAreChosenByFlagOrMissingDisplay) {
  struct Case {
    const char* cmd;
    const char* display;
    const char* qpa;
    bool headless;
  };
  const Case cases[] = {
      {"", ":0", "", false},
      {"-nullrhi", ":0", "", true},
      {"-NullRHI -Windowed", ":0", "", true},
      {"-nullrhiX", ":0", "", false},
      {"", "", "", true},
      {"", "", "offscreen", false},
  };
  const char* vars[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::vector<std::pair<std::string, std::string>> keep;
  for (const char* v : vars) {
    if (const char* x = getenv(v)) keep.emplace_back(v, x);
    unsetenv(v);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cmd) + " display=" + c.display + " qpa=" + c.qpa);
    setenv("DISPLAY", c.display, 1);
    setenv("QT_QPA_PLATFORM", c.qpa, 1);
    EXPECT_EQ(shouldRunHeadless(c.cmd), c.headless);
  }
  for (const char* v : vars) unsetenv(v);
  for (auto& [k, v] : keep) setenv(k.c_str(), v.c_str(), 1);
}

}  // namespace
}  // namespace eng::ui

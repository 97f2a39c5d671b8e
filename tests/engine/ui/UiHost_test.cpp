// The headless host: App frames deliver posted window messages, tick and lay out the viewport;
// the choice between a headless and a windowed run.
#include "engine/ui/UiHost.h"

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/core/Time.h"
#include "engine/ui/HeadlessHost.h"
#include "engine/ui/UserWidget.h"
#include "engine/ui/WidgetClass.h"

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

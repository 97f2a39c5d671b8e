// The tool bar of the main window on the default content: dragging the window, minimising it
// and closing through the main window.
#include "launcher/ui/UI_ToolBar.h"

#include <gtest/gtest.h>

#include "content/WBP_ToolBar.h"
#include "engine/ui/Viewport.h"
#include "tests/launcher/ui/MainWindowFixture.h"

namespace {

class ToolBarTest : public mwtest::MainWindowFixture {
 protected:
  void SetUp() override {
    mwtest::MainWindowFixture::SetUp();
    StartLauncher();
    ASSERT_TRUE(PumpUntilIdle());
    auto Bars = eng::ui::getAllWidgetsOfClass<UUI_ToolBar>(host.viewport(), false);
    ASSERT_EQ(Bars.size(), 1u) << "the main window holds one tool bar";
    bar = Bars.front();
    host.windows().setWindowPos(host.gameWindow(), 100, 50);
  }
  eng::ui::WindowRect Frame() {
    eng::ui::WindowRect R;
    host.windows().getWindowRect(host.gameWindow(), R);
    return R;
  }
  bool ClickBar(const std::string& Name) {
    eng::ui::Widget* W = bar->getWidgetFromName(Name);
    host.viewport().layout();
    const eng::ui::Rect R = W->geometry();
    const eng::ui::Vec2 Centre{R.x + R.w / 2, R.y + R.h / 2};
    const auto Path = host.viewport().hitTestPath(Centre);
    if (std::find(Path.begin(), Path.end(), W) == Path.end()) return false;
    host.viewport().click(Centre);
    Frames(1);
    return true;
  }
  std::shared_ptr<UUI_ToolBar> bar;
};

// The drag follows the cursor while the button is held, also off the bar, and ends on the first
// tick with the button up and the cursor outside.
TEST_F(ToolBarTest, DraggingMovesTheWindowUntilTheButtonIsUpOffTheBar) {
  auto& Fake = host.fake();
  Fake.setCursorPos({100 + 600, 50 + 20});
  Fake.setLeftMouseButtonDown(true);
  host.viewport().mouseDown({600, 20});  // on the bar's title area
  ASSERT_TRUE(bar->IsDragging());

  Fake.setCursorPos({100 + 650, 50 + 60});
  Frames(1);
  EXPECT_EQ(Frame().left, 150);
  EXPECT_EQ(Frame().top, 90);

  Fake.setCursorPos({900, 500});  // far below the bar, the button still held
  Frames(1);
  EXPECT_EQ(Frame().left, 300);
  EXPECT_EQ(Frame().top, 480);

  Fake.setLeftMouseButtonDown(false);
  Fake.setCursorPos({950, 600});  // released outside the bar
  Frames(1);
  EXPECT_FALSE(bar->IsDragging());
  EXPECT_EQ(Frame().left, 300) << "no move on the tick that ends the drag";
  EXPECT_EQ(Frame().top, 480);
}

TEST_F(ToolBarTest, MinimiseAndCloseButtons) {
  host.windows().setForegroundWindow(host.gameWindow());
  ASSERT_TRUE(ClickBar("Btn_Minimize"));
  EXPECT_TRUE(host.windows().isIconic(host.gameWindow()));

  host.windows().showWindow(host.gameWindow(), eng::ui::win::SW_RESTORE);
  ASSERT_FALSE(TipsShown());
  ASSERT_TRUE(ClickBar("Btn_Close"));
  EXPECT_TRUE(TipsShown()) << "the main window asks what closing does";
}

}  // namespace

// The Qt backend under QT_QPA_PLATFORM=offscreen: a frameless 1344x642 window that paints the
// widget model, takes synthetic clicks and keys through Qt, writes a PNG screenshot, runs the
// frames at the fixed frame rate without busy waiting, and turns a close into an exit request.
#include "engine/ui/qt/QtHost.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QImage>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "engine/app/App.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/DesktopPlatform.h"
#include "engine/ui/EditableText.h"
#include "engine/ui/Image.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/WidgetClass.h"
#include "engine/ui/qt/QtGameWindow.h"

namespace eng::ui {
namespace {

// A small screen with the widgets that the tests click, type into and look for in the screenshot.
// The names given to bindWidget must equal the names that buildTree gives its widgets, or the
// tests' pointers would not match the tree.
class Screen : public UserWidget {
 public:
  Screen() {
    bindWidget(Button_Start, "Button_Start");
    bindWidget(CheckBox_DX11, "CheckBox_DX11");
    bindWidget(EditableText_Limit, "EditableText_Limit");
    bindWidget(ToolBar, "ToolBar");
  }
  std::shared_ptr<Button> Button_Start;
  std::shared_ptr<CheckBox> CheckBox_DX11;
  std::shared_ptr<EditableText> EditableText_Limit;
  std::shared_ptr<CanvasPanel> ToolBar;

 protected:
  std::shared_ptr<Widget> buildTree() override {
    auto root = std::make_shared<CanvasPanel>("Root");
    auto bar = std::make_shared<CanvasPanel>("ToolBar");
    // The drag test presses the bar's bare area, so the bar itself has to be open to hit tests.
    bar->setVisibility(Visibility::Visible);
    root->addChildAt(bar, Rect{0, 0, 1344, 40});
    auto title = std::make_shared<TextBlock>("Text_Title");
    title->setText(Text::fromString("Zelan"));
    bar->addChildAt(title, Rect{10, 8, 200, 24});
    auto button = std::make_shared<Button>("Button_Start");
    // The fourth colour is the disabled one, which the screenshot finds as 90,90,90.
    button->setStyle(
        ButtonStyle{{200, 40, 40, 255}, {220, 60, 60, 255}, {150, 30, 30, 255}, {90, 90, 90, 255}});
    auto caption = std::make_shared<TextBlock>("Text_GetGame");
    caption->setText(Text::fromString("Start"));
    button->setContent(caption);
    root->addChildAt(button, Rect{1100, 540, 200, 60});
    auto bar2 = std::make_shared<ProgressBar>("Progress");
    // Half of the 400 wide slot at x = 40 is filled, that is x from 40 to 240. The screenshot
    // therefore samples x = 100 for the fill and x = 400 for the empty part.
    bar2->setPercent(0.5f);
    bar2->setFillColorAndOpacity(Color{0, 200, 0, 255});
    root->addChildAt(bar2, Rect{40, 600, 400, 16});
    root->addChildAt(std::make_shared<CheckBox>("CheckBox_DX11"), Rect{40, 560, 20, 20});
    auto field = std::make_shared<EditableText>("EditableText_Limit");
    root->addChildAt(field, Rect{40, 500, 200, 24});
    auto image = std::make_shared<Image>("Image_Logo");
    // Four bytes per pixel in the order B, G, R, A. Setting bytes 0 and 3 of each pixel makes the
    // texture opaque blue.
    std::vector<uint8_t> px(4 * 4 * 4, 0);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      px[i] = 255;  // blue
      px[i + 3] = 255;
    }
    image->setBrushFromTexture(std::make_shared<Texture2D>(4, 4, px), true);
    // The 4x4 texture is stretched over a 64x64 slot, so a sample at 630,230 lies well inside it.
    root->addChildAt(image, Rect{600, 200, 64, 64});
    return root;
  }
};

// Counts the window drags that the tool bar starts.
class CountingHost : public qt::QtHost {
 public:
  using qt::QtHost::QtHost;
  // Counts the request and then lets the real host handle it, so the count does not depend on
  // whether the platform can start a move.
  bool beginWindowDrag() override {
    ++drags;
    return qt::QtHost::beginWindowDrag();
  }
  int drags = 0;
};

class QtHostTest : public ::testing::Test {
 protected:
  // Qt reads this variable when its application object is created, so it must be set before the
  // first host. The final 0 keeps a platform that the environment already names.
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }
  void SetUp() override {
    host = std::make_unique<CountingHost>(argc, argv);
    UiHost::set(host.get());
    ASSERT_TRUE(host->openGameWindow(GameWindowDesc{"Zelan", 1344, 642, nullptr}));
    widget = host->qtWindows().widget(host->gameWindow());
    ASSERT_NE(widget, nullptr);
  }
  void TearDown() override {
    // Unregistered before it is destroyed, so the global pointer never refers to a dead host.
    UiHost::set(nullptr);
    host.reset();
  }

  // Members rather than locals, because a Qt application object goes on using argc and argv for as
  // long as it lives.
  int argc = 1;
  char arg0[8] = "test";
  char* argv[2] = {arg0, nullptr};
  eng::App app;
  std::unique_ptr<CountingHost> host;
  QWidget* widget = nullptr;
};

TEST_F(QtHostTest, AFramelessFixedWindowPaintsTakesClicksAndKeysAndWritesAScreenshot) {
  EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(widget->minimumSize(), QSize(1344, 642));
  EXPECT_EQ(widget->maximumSize(), QSize(1344, 642));

  static const WidgetClass& cls =
      registerWidgetClass<Screen>("/Game/Tests/WBP_Screen.WBP_Screen_C");
  auto screen = createWidget<Screen>(cls);
  ASSERT_TRUE(screen);
  ASSERT_TRUE(screen->addToViewport(0));
  int clicks = 0;
  screen->Button_Start->OnClicked.add([&] { ++clicks; });
  std::vector<bool> checks;
  screen->CheckBox_DX11->OnCheckStateChanged.add([&](bool b) { checks.push_back(b); });

  host->windows().showWindow(host->gameWindow(), win::SW_SHOWNORMAL);
  // Lets a few frames run so that the screen is laid out and shown before clicks are aimed at
  // fixed positions.
  host->runFor(app, 0.1);
  ASSERT_TRUE(widget->isVisible());

  // The three points fall inside the slots of the button (x 1100 to 1300, y 540 to 600), the check
  // box (40 to 60, 560 to 580) and the field (40 to 240, 500 to 524). The last click also gives
  // the field the keyboard, which the typing below needs.
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(1200, 570));
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(50, 570));
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(100, 512));
  QTest::keyClicks(widget, "250");
  QTest::keyClick(widget, Qt::Key_Backspace);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(checks, (std::vector<bool>{true}));
  // No drag widget has been set yet, so none of these presses may start a drag.
  EXPECT_EQ(host->drags, 0);
  EXPECT_EQ(screen->EditableText_Limit->textString(), "25");

  // A press on the tool bar that no widget handles lets the window manager move the window.
  host->setWindowDragWidget(screen->ToolBar);
  QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(600, 20));
  QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(600, 20));
  QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(50, 20));  // on the bar's title
  QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(50, 20));
  QTest::mouseClick(widget, Qt::RightButton, {}, QPoint(600, 20));
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(600, 300));  // outside the bar
  // The two drags come from the press on the bare bar and the one on its title, since a text block
  // does not handle the press. The right click and the press below the bar add none.
  EXPECT_EQ(host->drags, 2);

  // A disabled button takes no click through Qt either.
  screen->Button_Start->setIsEnabled(false);
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(1200, 570));
  EXPECT_EQ(clicks, 1);

  // The process id keeps test processes that run at the same time from writing to the same file.
  const std::string shot =
      (std::filesystem::temp_directory_path() / ("zl-ui-shot-" + std::to_string(getpid()) + ".png"))
          .string();
  ASSERT_TRUE(host->saveScreenshot(shot));
  // The picture is read into memory here, so the file can be removed before the checks, even if
  // one of them fails.
  QImage img(QString::fromStdString(shot));
  std::filesystem::remove(shot);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width() / img.devicePixelRatio(), 1344);
  EXPECT_EQ(img.height() / img.devicePixelRatio(), 642);
  // A point near the button's corner, away from the middle, so that the caption does not get in
  // the way.
  EXPECT_EQ(img.pixelColor(1120, 550), QColor(90, 90, 90));  // the disabled button
  EXPECT_EQ(img.pixelColor(100, 608), QColor(0, 200, 0));    // the filled half of the bar
  EXPECT_EQ(img.pixelColor(400, 608), QColor(30, 32, 36));   // its empty half
  EXPECT_EQ(img.pixelColor(630, 230), QColor(0, 0, 255));    // the image's texture
}

TEST_F(QtHostTest, FramesFollowTheFixedFrameRateWithoutBusyWaiting) {
  host->windows().showWindow(host->gameWindow(), win::SW_SHOWNORMAL);
  struct Case {
    float fps;
    uint64_t minFrames;
    uint64_t maxFrames;
  };
  // Lower bounds leave room for a loaded machine (the whole suite runs in parallel).
  for (const Case& c : {Case{60, 30, 66}, Case{10, 5, 12}}) {
    SCOPED_TRACE(c.fps);
    app.setFixedFrameRate(c.fps);
    const uint64_t before = app.frameCount();
    rusage r0{}, r1{};
    getrusage(RUSAGE_SELF, &r0);
    // Fires inside the event loop of host->run and ends it after about a second. Without it, run
    // would have no reason to return.
    QTimer::singleShot(1000, [&] { app.requestExit(); });
    host->run(app);
    // The request outlives run, so it is cleared before the next case starts its own.
    app.clearExitRequest();
    getrusage(RUSAGE_SELF, &r1);
    const uint64_t frames = app.frameCount() - before;
    EXPECT_GE(frames, c.minFrames);
    EXPECT_LE(frames, c.maxFrames);
    // User plus system time of the whole process, in seconds. Seconds and microseconds are
    // subtracted separately, which works across a second's boundary: from 1 s 900000 us to 2 s
    // 100000 us gives 1 - 0.8 = 0.2.
    const double cpu = (r1.ru_utime.tv_sec - r0.ru_utime.tv_sec) +
                       (r1.ru_utime.tv_usec - r0.ru_utime.tv_usec) / 1e6 +
                       (r1.ru_stime.tv_sec - r0.ru_stime.tv_sec) +
                       (r1.ru_stime.tv_usec - r0.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(cpu, 0.5) << "a second of frames should mostly sleep";
  }
}

TEST_F(QtHostTest, ClosingTheWindowAsksTheAppToExitAndTheDialogModuleIsThere) {
  widget->close();
  EXPECT_TRUE(app.exitRequested());
  // The close is only a request: the window and its handle stay valid until the app really shuts
  // down.
  EXPECT_TRUE(host->windows().isWindow(host->gameWindow()));
  app.clearExitRequest();
  EXPECT_NE(loadDesktopPlatformModule("DesktopPlatformEX"), nullptr);
  EXPECT_EQ(loadDesktopPlatformModule("SomethingElse"), nullptr);
}

TEST_F(QtHostTest, WithoutADesktopTrayHidingToTheTrayMinimises) {
  WindowSystem& ws = host->windows();
  ws.showWindow(host->gameWindow(), win::SW_SHOWNORMAL);
  NotifyIconData d;
  d.hWnd = host->gameWindow();
  d.uID = 100;
  d.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
  d.uCallbackMessage = win::WM_USER + 1;
  d.szTip = "Zelan";
  ASSERT_TRUE(ws.shellNotifyIcon(win::NIM_ADD, d));
  ws.showWindow(host->gameWindow(), win::SW_HIDE);
  // Whether there is a tray depends on the platform the test runs on, so both outcomes are
  // covered. Without one, the window ends up minimised but still visible.
  if (ws.isTrayAvailable()) {
    EXPECT_FALSE(ws.isWindowVisible(host->gameWindow()));
  } else {
    EXPECT_TRUE(ws.isIconic(host->gameWindow()));
    EXPECT_TRUE(ws.isWindowVisible(host->gameWindow()));
  }
  // The icon is on record even where no tray exists, so removing it must succeed in both cases.
  EXPECT_TRUE(ws.shellNotifyIcon(win::NIM_DELETE, d));
}

// A window drawn at a content scale below 1 (as on a screen too small for it) keeps its layout:
// the widget is the scaled size, a click lands on the widget under it in layout coordinates, and
// the picture holds the whole layout shrunk.
TEST_F(QtHostTest, AWindowDrawnAtALowerScaleKeepsItsLayoutAndItsClicksLandWhereTheyShow) {
  auto* game = dynamic_cast<qt::QtGameWindow*>(widget);
  ASSERT_NE(game, nullptr);
  game->setContentSize(1344, 642, 0.5f);
  EXPECT_EQ(widget->size(), QSize(672, 321));
  EXPECT_EQ(host->viewport().size().x, 1344.f);

  static const WidgetClass& cls =
      registerWidgetClass<Screen>("/Game/Tests/WBP_ScaledScreen.WBP_ScaledScreen_C");
  auto screen = createWidget<Screen>(cls);
  ASSERT_TRUE(screen && screen->addToViewport(0));
  int clicks = 0;
  screen->Button_Start->OnClicked.add([&] { ++clicks; });
  host->windows().showWindow(host->gameWindow(), win::SW_SHOWNORMAL);
  host->runFor(app, 0.1);

  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(1200, 570));  // beyond the window
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(600, 285));  // the button at 1200,570
  EXPECT_EQ(clicks, 1);

  const QImage shot = widget->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(672, 321));
  // The start button (1100..1300 x 540..600 in the layout) is painted at half its place.
  const QColor button = shot.pixelColor(600, 285);
  EXPECT_GE(button.red(), 200);
  EXPECT_LE(button.green(), 60);
  EXPECT_EQ(shot.pixelColor(400, 200), QColor(18, 20, 24));  // the background
  EXPECT_EQ(shot.pixelColor(316, 116), QColor(0, 0, 255));   // the logo at 600,200 of the layout
  screen->removeFromParent();
}

}  // namespace
}  // namespace eng::ui

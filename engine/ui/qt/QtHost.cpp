#include "engine/ui/qt/QtHost.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/ui/HeadlessHost.h"
#include "engine/ui/PaintFingerprint.h"
#include "engine/ui/Texture2D.h"

namespace eng::ui::qt {

QtHost::QtHost(int& argc, char** argv) {
  if (!QApplication::instance()) ownApp_ = std::make_unique<QApplication>(argc, argv);
  // Hiding the window to the tray must not end Qt's loop.
  QApplication::setQuitOnLastWindowClosed(false);
  windows_ = std::make_unique<QtWindowSystem>(*this);
  dialog_ = std::make_unique<QtDesktopPlatform>(*windows_);
  setImageDecoder(&decoder_);
  setTextMeasurer(&measurer_);
  registerDesktopPlatformModule("DesktopPlatformEX", dialog_.get());
}

QtHost::~QtHost() {
  registerDesktopPlatformModule("DesktopPlatformEX", nullptr);
  if (imageDecoder() == &decoder_) setImageDecoder(nullptr);
  setTextMeasurer(nullptr);
  notifier_.reset();
  if (WindowSystem::get() == windows_.get()) WindowSystem::set(nullptr);
  windows_.reset();
}

LRESULT QtHost::engineWindowProc(WindowHandle h, uint32_t m, WPARAM w, LPARAM l) {
  if (m == win::WM_CLOSE) {
    if (eng::App* app = eng::App::current()) app->requestExit();
    return 0;
  }
  return WindowSystem::defWindowProc(h, m, w, l);
}

bool QtHost::openGameWindow(const GameWindowDesc& desc) {
  if (game_) return false;
  WindowDesc wd;
  wd.title = desc.title;
  wd.width = desc.width;
  wd.height = desc.height;
  wd.style = win::WS_OVERLAPPEDWINDOW;
  // Centred on the primary screen.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect g = s->availableGeometry();
    wd.x = g.x() + std::max(0, (g.width() - desc.width) / 2);
    wd.y = g.y() + std::max(0, (g.height() - desc.height) / 2);
  }
  game_ = windows_->createWindow(wd);
  windows_->setWindowProc(game_, &QtHost::engineWindowProc);
  if (desc.icon && !desc.icon->isEmpty()) {
    const auto& t = *desc.icon;
    QImage img(t.bgra().data(), t.width(), t.height(), t.width() * 4, QImage::Format_ARGB32);
    QIcon icon(QPixmap::fromImage(img.copy()));
    if (QWidget* w = windows_->widget(game_)) w->setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
  }
  viewport().setSize(Vec2{static_cast<float>(desc.width), static_cast<float>(desc.height)});
  startControlServer();
  if (controlSocket() >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(controlSocket(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { pollControl(); });
  }
  return true;
}

void QtHost::requestRepaint() {
  // A minimised window (the launcher hidden where the desktop has no tray) still counts as
  // visible to Qt; painting it would cost CPU for nothing.
  QWidget* w = windows_->widget(game_);
  if (!w || !w->isVisible() || w->isMinimized()) return;
  if (windows_->isIconic(game_) || windows_->isUnmappedByDesktop(game_)) return;
  // Repaint only when the face changed; Qt itself repaints what an expose uncovers.
  PaintFingerprint fingerprint;
  viewport().paint(fingerprint);
  if (paintedOnce_ && fingerprint.value() == lastFingerprint_) return;
  paintedOnce_ = true;
  lastFingerprint_ = fingerprint.value();
  w->update();
}

int QtHost::run(eng::App& app) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!app.exitRequested()) app.runFrame();
    if (app.exitRequested()) {
      QCoreApplication::exit(0);
      return;
    }
    timer.start(static_cast<int>(std::ceil(app.nextFrameDelay() * 1000.0)));
  });
  // Work from other threads (finished downloads) brings the next frame forward. The queued call
  // is dropped with the timer when the loop has ended.
  app.setWakeHandler([&timer] {
    QMetaObject::invokeMethod(
        &timer, [&timer] { timer.start(0); }, Qt::QueuedConnection);
  });
  timer.start(0);
  const int code = QApplication::exec();
  app.setWakeHandler({});
  return code;
}

void QtHost::runFor(eng::App& app, double seconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < seconds * 1000.0 && !app.exitRequested()) {
    if (app.nextFrameDelay() <= 0.0) app.runFrame();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents();
  }
}

bool QtHost::saveScreenshot(const std::string& path) {
  QWidget* w = windows_->widget(game_);
  if (!w) return false;
  viewport().layout();
  QPixmap shot = w->grab();
  bool ok = !shot.isNull() && shot.save(QString::fromStdString(path), "PNG");
  if (!ok) ZL_LOG(LogEngine, Warning, "Screenshot could not be written: %s", path);
  return ok;
}

void QtHost::resizeGameWindow(int width, int height) {
  UiHost::resizeGameWindow(width, height);
  if (QWidget* w = windows_->widget(game_)) w->setFixedSize(width, height);
  windows_->widgetResized(game_, width, height);
}

bool QtHost::beginWindowDrag() {
  QWidget* w = windows_->widget(game_);
  QWindow* handle = w ? w->windowHandle() : nullptr;
  return handle && handle->startSystemMove();
}

std::unique_ptr<UiHost> makeUiHost(int& argc, char** argv, std::string_view commandLine) {
  if (shouldRunHeadless(commandLine)) return std::make_unique<HeadlessHost>();
  return std::make_unique<QtHost>(argc, argv);
}

}  // namespace eng::ui::qt

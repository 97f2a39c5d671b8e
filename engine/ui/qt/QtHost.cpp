#include "engine/ui/qt/QtHost.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/ui/HeadlessHost.h"
#include "engine/ui/PaintFingerprint.h"
#include "engine/ui/Texture2D.h"
#include "engine/ui/WindowFit.h"
#include "engine/ui/qt/QtGameWindow.h"

namespace eng::ui::qt {
namespace {

std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Qt's messages while the platform starts: the first one names the problem in the one line of
// a failure; after a good start they are logged.
std::vector<std::string> gPlatformMessages;
std::string gPlatformDetail;

// Installed only while the QApplication is made: Qt's messages are held back, and the fatal one
// of a platform that cannot start ends the process with our line instead of Qt's abort.
void platformStartHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    const std::string text = message.simplified().toStdString();
    if (gPlatformDetail.empty()) gPlatformDetail = text;
    gPlatformMessages.push_back(text);
    return;
  }
  ZL_LOG(LogEngine, Error, "%s", describePlatformFailure(gPlatformDetail));
  std::fflush(nullptr);
  std::_Exit(kExitDisplayUnavailable);
}

bool hasRealScreens() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

std::string describePlatformFailure(const std::string& qtDetail) {
  std::string platform = envText("QT_QPA_PLATFORM");
  if (platform.empty()) {
    platform = envText("XDG_SESSION_TYPE") == "wayland" && !envText("WAYLAND_DISPLAY").empty()
                   ? "wayland"
                   : "xcb";
  }
  const bool wayland = platform.rfind("wayland", 0) == 0;
  const std::string display = wayland ? envText("WAYLAND_DISPLAY") : envText("DISPLAY");
  std::string line =
      "The display \"" + display + "\" cannot be opened with the Qt platform \"" + platform + "\"";
  if (!qtDetail.empty()) line += " (" + qtDetail + ")";
  const bool noPlugin = qtDetail.find("Could not find the Qt platform plugin") != std::string::npos;
  if (noPlugin) {
    line += wayland ? ": install qt6-wayland, or set QT_QPA_PLATFORM=xcb to use XWayland"
                    : ": install the Qt platform plugin \"" + platform +
                          "\" or pick another one "
                          "with QT_QPA_PLATFORM";
  } else {
    line += wayland ? ": set WAYLAND_DISPLAY to the socket of a running Wayland compositor (with "
                      "qt6-wayland installed), or QT_QPA_PLATFORM=xcb to use XWayland"
                    : ": set DISPLAY to a running X display, or WAYLAND_DISPLAY to a running "
                      "Wayland compositor (with qt6-wayland installed)";
  }
  line += "; -nullrhi runs the launcher without a window";
  return line;
}

QtHost::QtHost(int& argc, char** argv) {
  // An application object that already exists is used but not owned: ownApp_ stays null and the
  // destructor leaves it alone. This step comes first because widgets need an application object.
  if (!QApplication::instance()) ownApp_ = std::make_unique<QApplication>(argc, argv);
  // Hiding the window to the tray must not end Qt's loop.
  QApplication::setQuitOnLastWindowClosed(false);
  windows_ = std::make_unique<QtWindowSystem>(*this);
  dialog_ = std::make_unique<QtDesktopPlatform>(*windows_);
  // The decoder, the measurer and the dialog are registered as plain pointers to this host's
  // members, so the destructor has to withdraw them before the members die.
  setImageDecoder(&decoder_);
  setTextMeasurer(&measurer_);
  registerDesktopPlatformModule("DesktopPlatformEX", dialog_.get());
}

QtHost::~QtHost() {
  registerDesktopPlatformModule("DesktopPlatformEX", nullptr);
  // Cleared only while it is still this host's decoder, so that one installed later by other code
  // stays in place.
  if (imageDecoder() == &decoder_) setImageDecoder(nullptr);
  setTextMeasurer(nullptr);
  notifier_.reset();
  if (WindowSystem::get() == windows_.get()) WindowSystem::set(nullptr);
  // Widgets are deleted here, while the QApplication still exists; ownApp_ is declared first in
  // the class and is therefore destroyed after the other members.
  windows_.reset();
}

LRESULT QtHost::engineWindowProc(WindowHandle h, uint32_t m, WPARAM w, LPARAM l) {
  if (m == win::WM_CLOSE) {
    if (eng::App* app = eng::App::current()) app->requestExit();
    // The close message never reaches the default procedure, so the window is still there while
    // the App works its way to the exit.
    return 0;
  }
  return WindowSystem::defWindowProc(h, m, w, l);
}

float QtHost::fitToScreen(int width, int height) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !hasRealScreens()) return 1.f;
  const QRect g = screen->availableGeometry();
  const float scale =
      fitScale(Vec2{float(width), float(height)}, Vec2{float(g.width()), float(g.height())});
  if (scale < 1.f && !fitLogged_) {
    fitLogged_ = true;
    ZL_LOG(LogEngine, Log,
           "The window of %d x %d does not fit the screen's available %d x %d at the desktop "
           "scale %.2f: it is drawn at %.2f of its size",
           width, height, g.width(), g.height(), screen->devicePixelRatio(), double(scale));
  }
  return scale;
}

bool QtHost::openGameWindow(const GameWindowDesc& desc) {
  if (game_) return false;
  contentScale_ = fitToScreen(desc.width, desc.height);
  WindowDesc wd;
  wd.title = desc.title;
  wd.width = static_cast<int>(std::lround(desc.width * contentScale_));
  wd.height = static_cast<int>(std::lround(desc.height * contentScale_));
  wd.style = win::WS_OVERLAPPEDWINDOW;
  // Centred on the primary screen.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect g = s->availableGeometry();
    const Vec2 at =
        centredOrigin(Vec2{float(wd.width), float(wd.height)},
                      Rect{float(g.x()), float(g.y()), float(g.width()), float(g.height())});
    wd.x = static_cast<int>(at.x);
    wd.y = static_cast<int>(at.y);
  }
  game_ = windows_->createWindow(wd);
  if (auto* w = dynamic_cast<QtGameWindow*>(windows_->widget(game_))) {
    w->setContentSize(desc.width, desc.height, contentScale_);
  }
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
  // is dropped with the timer when the loop has ended. It names the timer's slot rather than
  // queueing a functor: a functor's holder is made here on the waking thread and freed by Qt on
  // the main thread, with only Qt's own (uninstrumented) event queue between the two, which the
  // thread sanitizer reports as a race; the call by name keeps all of that inside Qt.
  app.setWakeHandler([&timer] {
    QMetaObject::invokeMethod(&timer, "start", Qt::QueuedConnection, Q_ARG(int, 0));
  });
  timer.start(0);
  const int code = QApplication::exec();
  app.setWakeHandler({});
  return code;
}

// Polls instead of arming a timer: a frame runs once its delay has reached zero, and Qt's events
// get up to 5 ms in each turn. An exit request ends it early.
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
  // grab() renders the widget at once, so the layout has to be up to date before it.
  viewport().layout();
  QPixmap shot = w->grab();
  bool ok = !shot.isNull() && shot.save(QString::fromStdString(path), "PNG");
  if (!ok) ZL_LOG(LogEngine, Warning, "Screenshot could not be written: %s", path);
  return ok;
}

void QtHost::resizeGameWindow(int width, int height) {
  UiHost::resizeGameWindow(width, height);
  contentScale_ = fitToScreen(width, height);
  if (auto* w = dynamic_cast<QtGameWindow*>(windows_->widget(game_))) {
    w->setContentSize(width, height, contentScale_);
    windows_->widgetResized(game_, w->width(), w->height());
  } else if (QWidget* other = windows_->widget(game_)) {
    other->setFixedSize(width, height);
    windows_->widgetResized(game_, width, height);
  }
}

bool QtHost::beginWindowDrag() {
  QWidget* w = windows_->widget(game_);
  QWindow* handle = w ? w->windowHandle() : nullptr;
  // False when the native window does not exist yet or the platform cannot start a move.
  return handle && handle->startSystemMove();
}

std::unique_ptr<UiHost> makeUiHost(int& argc, char** argv, std::string_view commandLine) {
  if (shouldRunHeadless(commandLine)) return std::make_unique<HeadlessHost>();
  if (!QApplication::instance()) {
    // The X11 window class and the Wayland application id of every window.
    const QString name = QString::fromStdString(eng::paths::projectName());
    QCoreApplication::setApplicationName(name);
    QGuiApplication::setDesktopFileName(name);
    gPlatformDetail.clear();
    gPlatformMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&platformStartHandler);
    auto host = std::make_unique<QtHost>(argc, argv);
    qInstallMessageHandler(previous);
    for (const std::string& message : gPlatformMessages) ZL_LOG(LogEngine, Log, "Qt: %s", message);
    gPlatformMessages.clear();
    return host;
  }
  return std::make_unique<QtHost>(argc, argv);
}

}  // namespace eng::ui::qt

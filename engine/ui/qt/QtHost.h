// QtHost: the Qt 6 backend. It makes the QApplication (or uses the one that exists), a
// QtWindowSystem with one frameless, fixed-size game window, installs the Qt image decoders, the
// font metrics and the "DesktopPlatformEX" directory dialog, and runs the App's frames inside
// Qt's event loop: a precise single-shot QTimer is re-armed after each frame with the App's
// nextFrameDelay(), so the loop follows the fixed frame rate (60 shown, 10 in the tray) and
// sleeps in between, never busy-waiting.
//
// The game window's first procedure is the engine's: WM_CLOSE asks the App to exit; everything
// else gets the default answer. Works under QT_QPA_PLATFORM=offscreen, screenshots included.
//
// Screens: the fixed-size game window is centred in the primary screen's available area; when
// at the desktop's scale factor it would not fit there, it is drawn at a lower scale of its own
// that fits (WindowFit.h; logged once per run). The offscreen and minimal platforms have no real
// screen and always draw at scale 1.
//
// Start-up: makeUiHost() names the application after the project ("ZelanLauncher": the X11
// window class and the Wayland application id). When Qt cannot initialise its platform (no
// display at DISPLAY, no plugin for the session) the process does not abort: one error line says
// which platform and display were tried and what to install or set, and the process ends at once
// with kExitDisplayUnavailable (nothing else has started by then).
// Main thread only.
#pragma once

#include <QApplication>
#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/UiHost.h"
#include "engine/ui/qt/QtDesktopPlatform.h"
#include "engine/ui/qt/QtImageDecoder.h"
#include "engine/ui/qt/QtPainter.h"
#include "engine/ui/qt/QtWindowSystem.h"

namespace eng::ui::qt {

class QtHost : public UiHost {
 public:
  // `argc` and `argv` must outlive the host (Qt keeps them).
  QtHost(int& argc, char** argv);
  ~QtHost() override;

  const char* name() const override { return "qt"; }
  WindowSystem& windows() override { return *windows_; }
  QtWindowSystem& qtWindows() { return *windows_; }
  bool openGameWindow(const GameWindowDesc& desc) override;
  WindowHandle gameWindow() const override { return game_; }
  int run(eng::App& app) override;
  bool saveScreenshot(const std::string& path) override;
  bool beginWindowDrag() override;
  void resizeGameWindow(int width, int height) override;

  // Tests: runs frames and Qt events for `seconds` of real time.
  void runFor(eng::App& app, double seconds);

  static LRESULT engineWindowProc(WindowHandle h, uint32_t m, WPARAM w, LPARAM l);

  // The scale the game window is drawn at (1, or lower to fit the screen).
  float contentScale() const { return contentScale_; }

 protected:
  void requestRepaint() override;

 private:
  std::unique_ptr<QApplication> ownApp_;
  std::unique_ptr<QtWindowSystem> windows_;
  QtImageDecoder decoder_;
  QtTextMeasurer measurer_;
  std::unique_ptr<QtDesktopPlatform> dialog_;
  std::unique_ptr<QSocketNotifier> notifier_;
  WindowHandle game_ = nullptr;
  // Fits a window of this layout size to the primary screen; returns the scale to draw at.
  float fitToScreen(int width, int height);

  bool paintedOnce_ = false;
  float contentScale_ = 1.f;
  bool fitLogged_ = false;
  uint64_t lastFingerprint_ = 0;
};

// The exit code of a process whose display cannot be used.
inline constexpr int kExitDisplayUnavailable = 3;

// The line that tells the user why the Qt platform could not start: the platform and display
// tried (from QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE), Qt's own first
// complaint (`qtDetail`, may be empty) and what to install or set.
std::string describePlatformFailure(const std::string& qtDetail);

// The host for this run: headless when shouldRunHeadless(commandLine), else Qt.
std::unique_ptr<UiHost> makeUiHost(int& argc, char** argv, std::string_view commandLine);

}  // namespace eng::ui::qt

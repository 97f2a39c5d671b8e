// UiHost: the backend that gives the program its window (or none), its window system and its
// viewport, and runs the app loop. One host per process, made at start-up by the program's main
// and installed with set(); the headless host (HeadlessHost.h) or the Qt host (qt/QtHost.h).
//
// Each frame the host, through its frame hook (a Tickable ticked by the App), delivers the posted
// window messages, serves the window control socket, ticks and lays out the viewport and asks
// for a repaint. Its own event loop (Qt) or App::run() (headless) paces the frames at the App's
// fixed frame rate, which the program changes at run time (60 shown, 10 in the tray). While the
// game window is hidden, minimised or unmapped by the desktop, the host also caps the loop at
// kUnseenFrameRate frames a second (App::setFrameRateCeiling), so a window that nobody sees costs
// what one hidden to the tray does.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/app/Tickable.h"
#include "engine/core/Delegate.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WindowControl.h"
#include "engine/ui/WindowSystem.h"

namespace eng {
class App;
}

namespace eng::ui {

class Texture2D;

struct GameWindowDesc {
  std::string title;
  int width = 1344;
  int height = 642;
  std::shared_ptr<Texture2D> icon;  // window and tray icon, may be null
};

// The most frames a second while nobody can see the game window.
inline constexpr float kUnseenFrameRate = 10.f;

class UiHost {
 public:
  UiHost();
  virtual ~UiHost();
  UiHost(const UiHost&) = delete;
  UiHost& operator=(const UiHost&) = delete;

  static UiHost* get();
  static void set(UiHost* host);

  virtual const char* name() const = 0;
  virtual WindowSystem& windows() = 0;
  Viewport& viewport() { return viewport_; }

  // Opens the program's one top-level window: frameless, fixed size, hidden until shown. False
  // when the host has no windows (headless) or it is already open.
  virtual bool openGameWindow(const GameWindowDesc& desc) = 0;
  // The window of the game viewport, or nullptr.
  virtual WindowHandle gameWindow() const = 0;

  // Runs frames until the App is asked to exit; returns the process exit code.
  virtual int run(eng::App& app) = 0;

  // Gives the game window (and the viewport) a new fixed size. The headless host only resizes
  // its viewport.
  virtual void resizeGameWindow(int width, int height) {
    viewport_.setSize(Vec2{static_cast<float>(width), static_cast<float>(height)});
  }

  // Writes the window's current picture as a PNG file; false when there is no window.
  virtual bool saveScreenshot(const std::string& path) { return false; }
  // Lets the window manager move the window with the pointer (dragging the tool bar). False when
  // the platform cannot; then the program moves the window itself with setWindowPos().
  virtual bool beginWindowDrag() { return false; }

  // The widget (a tool bar) by which the user drags the window: a left press inside it that no
  // widget handles starts beginWindowDrag().
  void setWindowDragWidget(const std::shared_ptr<Widget>& w) { drag_ = w; }
  std::shared_ptr<Widget> windowDragWidget() const { return drag_.lock(); }

  // Raised when the game window becomes the active window.
  eng::MulticastDelegate<> OnWindowActivated;

  // One frame's work; called by the frame hook.
  void frame(float deltaSeconds);

 protected:
  // Starts serving the control socket (called by openGameWindow()); serves it now.
  void startControlServer();
  int controlSocket() const { return control_ ? control_->fd() : -1; }
  void pollControl() {
    if (control_) control_->poll();
  }
  virtual void requestRepaint() {}

 private:
  class FrameHook : public eng::Tickable {
   public:
    explicit FrameHook(UiHost& host) : host_(host) {}
    void tick(float deltaSeconds) override { host_.frame(deltaSeconds); }

   private:
    UiHost& host_;
  };

  Viewport viewport_;
  std::weak_ptr<Widget> drag_;
  std::unique_ptr<windowcontrol::Server> control_;
  FrameHook hook_{*this};
};

// True when the program must run without a window: the command line holds "-nullrhi", or no
// display is reachable (neither DISPLAY nor WAYLAND_DISPLAY, and no QT_QPA_PLATFORM chosen).
bool shouldRunHeadless(std::string_view commandLine);

}  // namespace eng::ui

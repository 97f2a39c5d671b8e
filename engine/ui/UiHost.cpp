#include "engine/ui/UiHost.h"

#include <cstdlib>

#include "engine/app/App.h"
#include "engine/core/CommandLine.h"

namespace eng::ui {

namespace {
UiHost* gHost = nullptr;
}

UiHost::UiHost() = default;

UiHost::~UiHost() {
  if (gHost == this) gHost = nullptr;
  if (Viewport::gameViewport() == &viewport_) Viewport::setGameViewport(nullptr);
}

UiHost* UiHost::get() {
  return gHost;
}

void UiHost::set(UiHost* host) {
  gHost = host;
  if (host) {
    Viewport::setGameViewport(&host->viewport());
    WindowSystem::set(&host->windows());
  }
}

void UiHost::startControlServer() {
  if (control_) return;
  control_ = std::make_unique<windowcontrol::Server>(windows());
  if (!control_->start()) control_.reset();
}

void UiHost::frame(float deltaSeconds) {
  windows().dispatchPostedMessages();
  if (control_) control_->poll();
  // A hidden or minimised window shows nothing and takes no pointer input: its widgets still
  // tick (their timers and logic), but the layout waits until the window is seen again.
  const WindowHandle game = gameWindow();
  const bool unseen = game && (!windows().isWindowVisible(game) || windows().isIconic(game) ||
                               windows().isUnmappedByDesktop(game));
  viewport_.tick(deltaSeconds, !unseen);
  // Nobody sees the window: the loop slows down like a window hidden to the tray, whatever rate
  // the program set, and comes back to that rate when the window is shown again.
  if (eng::App* app = eng::App::current())
    app->setFrameRateCeiling(unseen ? kUnseenFrameRate : 0.f);
  requestRepaint();
}

bool shouldRunHeadless(std::string_view commandLine) {
  if (eng::parseParam(commandLine, "nullrhi")) return true;
  auto set = [](const char* v) {
    const char* s = std::getenv(v);
    return s && *s;
  };
  return !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM");
}

}  // namespace eng::ui

// HeadlessHost: the backend without a display (tests, servers, "-nullrhi"). It has a window
// system without windows, so window steps of the program are skipped as on a machine without a
// native window, and it runs the App's own paced loop. Main thread only.
#pragma once

#include "engine/ui/UiHost.h"

namespace eng::ui {

class HeadlessHost : public UiHost {
 public:
  const char* name() const override { return "headless"; }
  WindowSystem& windows() override { return windows_; }
  bool openGameWindow(const GameWindowDesc&) override { return false; }
  WindowHandle gameWindow() const override { return nullptr; }
  int run(eng::App& app) override;

 private:
  WindowSystem windows_;
};

}  // namespace eng::ui

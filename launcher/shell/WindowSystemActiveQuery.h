// The periodic update check's question "is our window active, and is it minimised?", answered
// by the window-system stand-in. The program installs it for the update engine at start-up and
// removes it before the window system goes away. Main thread only; the window system is not
// owned and must outlive the query.
#pragma once

#include "engine/ui/WindowSystem.h"
#include "launcher/update/ActiveWindowQuery.h"

class FWindowSystemActiveQuery : public IActiveWindowQuery {
 public:
  explicit FWindowSystemActiveQuery(eng::ui::WindowSystem& InWindows) : Windows(InWindows) {}

  bool HasActiveWindow() override { return Windows.getActiveWindow() != nullptr; }
  bool IsActiveWindowMinimized() override {
    eng::ui::WindowHandle Active = Windows.getActiveWindow();
    return Active && Windows.isIconic(Active);
  }

 private:
  eng::ui::WindowSystem& Windows;
};

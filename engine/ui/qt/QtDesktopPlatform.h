// QtDesktopPlatform: the directory dialog of the module "DesktopPlatformEX" on Qt (a modal
// QFileDialog folder chooser over the given window). Main thread only.
#pragma once

#include "engine/ui/DesktopPlatform.h"

namespace eng::ui::qt {

class QtWindowSystem;

class QtDesktopPlatform : public DesktopPlatform {
 public:
  explicit QtDesktopPlatform(QtWindowSystem& windows) : windows_(windows) {}
  bool openDirectoryDialog(WindowHandle parent, const std::string& title,
                           const std::string& defaultPath, std::string& outFolder) override;

 private:
  QtWindowSystem& windows_;
};

}  // namespace eng::ui::qt

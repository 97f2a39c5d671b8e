// DesktopPlatform: desktop services reached through a module loaded by name; here the directory
// dialog of the module "DesktopPlatformEX".
//
// Backends register their implementation under the module name at start-up (the Qt backend: a
// Qt directory dialog; tests: testing/FakeDesktopPlatform). loadDesktopPlatformModule() returns
// nullptr for a module nobody registered, which callers treat as "no dialog". Registration and
// dialogs belong to the main thread; the register itself is guarded.
#pragma once

#include <string>
#include <string_view>

#include "engine/ui/WindowSystem.h"

namespace eng::ui {

class DesktopPlatform {
 public:
  virtual ~DesktopPlatform() = default;
  // Shows a modal folder chooser over `parent` (may be null). True with the chosen folder in
  // `outFolder`; false (outFolder empty) when the user cancelled.
  virtual bool openDirectoryDialog(WindowHandle parent, const std::string& title,
                                   const std::string& defaultPath, std::string& outFolder) = 0;
};

// Registers (or, with nullptr, removes) the platform of a module; not owned.
void registerDesktopPlatformModule(std::string_view moduleName, DesktopPlatform* platform);
DesktopPlatform* loadDesktopPlatformModule(std::string_view moduleName);

}  // namespace eng::ui

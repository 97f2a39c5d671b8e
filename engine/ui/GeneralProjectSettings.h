// The project's general settings the shell shows: the displayed title (window title and tray
// tip) and the application icon (window and tray picture). Content fills them at start-up,
// before play begins; the shell only reads them. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace eng::ui {
class Texture2D;
}

struct FGeneralProjectSettings {
  std::string ProjectDisplayedTitle = "ZelanLauncher";
  std::shared_ptr<eng::ui::Texture2D> ApplicationIcon;  // may be null
};

// The process's settings object.
FGeneralProjectSettings& GetGeneralProjectSettings();

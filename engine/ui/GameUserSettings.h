// GameUserSettings: the user's video settings (window mode and resolution), saved in
// [/Script/Engine.GameUserSettings] of the user's GameUserSettings config, beside the
// [Internationalization] section that Localization.h writes.
//
// The calls follow the engine's order of use: setFullscreenMode() and setScreenResolution() set
// the wanted values; applySettings() applies them to the game window of the UiHost (with
// `checkForCommandLineOverrides` the command line's "-ResX=", "-ResY=" and "-Windowed" /
// "-Fullscreen" take precedence for this run); confirmVideoMode() records the applied values as
// confirmed; saveSettings() writes the section. The window of this system is always a window:
// the fullscreen modes are stored but shown windowed. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/Config.h"

namespace eng::ui {

enum class WindowMode {
  Fullscreen = 0,          // exclusive fullscreen (stored; shown windowed here)
  WindowedFullscreen = 1,  // a borderless window over the screen (stored; shown windowed here)
  Windowed = 2,            // a window of the chosen resolution
};

class GameUserSettings : public eng::SettingsObject {
 public:
  GameUserSettings();

  // The process's user settings (the class default, loaded on first use).
  static GameUserSettings& get() { return eng::getMutableDefault<GameUserSettings>(); }

  void setFullscreenMode(WindowMode m) { FullscreenMode = static_cast<int32_t>(m); }
  WindowMode getFullscreenMode() const { return static_cast<WindowMode>(FullscreenMode); }
  void setScreenResolution(int width, int height) {
    ResolutionSizeX = width;
    ResolutionSizeY = height;
  }
  void applySettings(bool checkForCommandLineOverrides);
  void confirmVideoMode();
  bool saveSettings() { return saveConfig(); }

  // The size applied last (0 x 0 before the first applySettings()).
  int appliedWidth() const { return appliedWidth_; }
  int appliedHeight() const { return appliedHeight_; }

  int32_t FullscreenMode = 1;
  int32_t LastConfirmedFullscreenMode = 1;
  int32_t ResolutionSizeX = 1280;
  int32_t ResolutionSizeY = 720;
  int32_t LastUserConfirmedResolutionSizeX = 1280;
  int32_t LastUserConfirmedResolutionSizeY = 720;

 private:
  int appliedWidth_ = 0;
  int appliedHeight_ = 0;
  int appliedMode_ = 1;
};

}  // namespace eng::ui

/*
 * Moves the video settings through three sets of values: wanted, applied and confirmed.
 * applySettings() resolves the wanted fields and any command line overrides into the private
 * applied fields and resizes the host's window; confirmVideoMode() copies the applied fields into
 * the stored confirmed ones. Overrides do not touch the wanted fields.
 */
#include "engine/ui/GameUserSettings.h"

#include "engine/core/CommandLine.h"
#include "engine/ui/UiHost.h"

namespace eng::ui {

GameUserSettings::GameUserSettings()
    : SettingsObject("GameUserSettings", "/Script/Engine.GameUserSettings") {
  property("FullscreenMode", &FullscreenMode);
  property("LastConfirmedFullscreenMode", &LastConfirmedFullscreenMode);
  property("ResolutionSizeX", &ResolutionSizeX);
  property("ResolutionSizeY", &ResolutionSizeY);
  property("LastUserConfirmedResolutionSizeX", &LastUserConfirmedResolutionSizeX);
  property("LastUserConfirmedResolutionSizeY", &LastUserConfirmedResolutionSizeY);
}

void GameUserSettings::applySettings(bool checkForCommandLineOverrides) {
  int w = ResolutionSizeX;
  int h = ResolutionSizeY;
  int mode = FullscreenMode;
  if (checkForCommandLineOverrides) {
    const std::string cmd = eng::CommandLine::get();
    int32_t v = 0;
    // A zero or negative number is ignored, each axis on its own: "-ResX=1920" over a stored
    // 1280x720 gives 1920x720.
    if (eng::parseValue(cmd, "ResX=", v) && v > 0) w = v;
    if (eng::parseValue(cmd, "ResY=", v) && v > 0) h = v;
    if (eng::parseParam(cmd, "Windowed")) mode = static_cast<int>(WindowMode::Windowed);
    // Tested last, so it wins when both switches are given.
    if (eng::parseParam(cmd, "Fullscreen")) mode = static_cast<int>(WindowMode::Fullscreen);
  }
  // One non-positive side drops the whole request, mode included, and the earlier applied values
  // stay.
  if (w <= 0 || h <= 0) return;
  appliedWidth_ = w;
  appliedHeight_ = h;
  appliedMode_ = mode;
  if (UiHost* host = UiHost::get()) host->resizeGameWindow(w, h);
}

void GameUserSettings::confirmVideoMode() {
  LastConfirmedFullscreenMode = appliedMode_;
  // The applied size is 0 until an apply succeeds; the wanted size is recorded in that case.
  LastUserConfirmedResolutionSizeX = appliedWidth_ > 0 ? appliedWidth_ : ResolutionSizeX;
  LastUserConfirmedResolutionSizeY = appliedHeight_ > 0 ? appliedHeight_ : ResolutionSizeY;
}

}  // namespace eng::ui

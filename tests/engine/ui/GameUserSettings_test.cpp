// Window mode and resolution: applied to the host's window (command-line overrides for this run
// only) and saved beside the language choice.
#include "engine/ui/GameUserSettings.h"

#include <gtest/gtest.h>

#include "engine/core/CommandLine.h"
#include "engine/core/Paths.h"
#include "engine/ui/HeadlessHost.h"
#include "engine/ui/Localization.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace eng::ui {
namespace {

// Drives the settings singleton against a headless host and then reads the written ini file back
// from disk. The command line replaces the width for one apply, while the stored wish stays
// 1344x642. The language is saved first, so the final checks also show that saving the video
// settings leaves the other section of the same file intact.
TEST(GameUserSettings, ApplyResizesTheWindowAndSaveKeepsTheWantedValuesBesideTheLanguage) {
  test::TempRoot root;
  HeadlessHost host;
  UiHost::set(&host);
  const std::string oldCmd = CommandLine::get();
  CommandLine::set("-ResX=800 -Windowed");

  Localization::get().setCurrentLanguage("fr");  // writes [Internationalization] first
  GameUserSettings& s = GameUserSettings::get();
  s.setFullscreenMode(WindowMode::Windowed);
  s.setScreenResolution(1344, 642);
  s.applySettings(true);
  // Only ResX is overridden, so 800 comes from the command line and 642 from the settings.
  EXPECT_EQ(host.viewport().size(), (Vec2{800, 642}));
  s.applySettings(false);
  EXPECT_EQ(host.viewport().size(), (Vec2{1344, 642}));
  // Confirming has to come before saving, as the LastUserConfirmed value is checked in the file.
  s.confirmVideoMode();
  ASSERT_TRUE(s.saveSettings());

  IniFile ini;
  ASSERT_TRUE(ini.load(paths::userConfigDir() + "GameUserSettings.ini"));
  const char* section = "/Script/Engine.GameUserSettings";
  ASSERT_NE(ini.get(section, "FullscreenMode"), nullptr);
  EXPECT_EQ(*ini.get(section, "FullscreenMode"), "2");
  EXPECT_EQ(*ini.get(section, "ResolutionSizeX"), "1344");
  EXPECT_EQ(*ini.get(section, "LastUserConfirmedResolutionSizeY"), "642");
  ASSERT_NE(ini.get("Internationalization", "Language"), nullptr);
  EXPECT_EQ(*ini.get("Internationalization", "Language"), "fr");

  CommandLine::set(oldCmd);
  Localization::get().reset();
  UiHost::set(nullptr);
}

}  // namespace
}  // namespace eng::ui

// The settings panel and the update prompt of the default content in the real program on the
// offscreen display; their screenshots are written into the build folder for people to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/DefaultContent.h"
#include "content/WBP_ToolBar.h"
#include "content/WBP_UpdateTips.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/shell/LauncherProgram.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "tests/launcher/shell/ShellTestSupport.h"

#ifdef ZL_HAVE_QT_HOST
#include "engine/ui/qt/QtHost.h"

namespace {

// Reads the picture size straight from the file's bytes, without an image library. A PNG has an
// 8-byte signature, then the length and type of its IHDR chunk (4 bytes each), so the width is at
// offset 16 and the height at 20. Both fields end at byte 24, hence the size check before any
// indexing.
bool IsPng(const std::string& Path, uint32_t Width, uint32_t Height) {
  const std::string Png = test::readFile(Path);
  if (Png.size() < 24 || Png.substr(1, 3) != "PNG") return false;
  // PNG numbers are big-endian. The uint8_t cast stops a negative char from spreading its sign
  // bits: 642 is stored as 00 00 02 82, and 0x82 must add 130.
  auto Be32 = [&](std::size_t At) {
    return (uint32_t(uint8_t(Png[At])) << 24) | (uint32_t(uint8_t(Png[At + 1])) << 16) |
           (uint32_t(uint8_t(Png[At + 2])) << 8) | uint32_t(uint8_t(Png[At + 3]));
  };
  return Be32(16) == Width && Be32(20) == Height;
}

TEST(PanelScreenshots, SettingsPanelAndUpdatePromptOnTheOffscreenDisplay) {
  shelltest::ShellTestRoot root;
  for (const char* Name : {"DefaultLauncherDeveloperSettings.ini",
                           "DefaultLauncherDownloadSettings.ini", "CDNWeight.json"}) {
    root.installShippedConfig(Name);
  }
  root.dir().write(
      "ZelanLauncher/Saved/Config/Linux/LauncherDeveloperSettings.ini",
      "[/Script/ZelanLauncher.LauncherDeveloperSettings]\nLauncherVersion=1.2.3\n"
      "GameLocation=/home/player/Games/Marl Game\nDownloadSpeed=2048\nbAutoSetup=True\n");
  const std::string SettingsShot = std::string(ZL_BINARY_DIR) + "/launcher-settings-panel.png";
  const std::string PromptShot = std::string(ZL_BINARY_DIR) + "/launcher-update-prompt.png";
  // Pictures of an earlier run must not satisfy the checks at the end.
  eng::files::remove(SettingsShot);
  eng::files::remove(PromptShot);

  std::vector<std::string> Args = {"ZelanLauncher.exe", "-ForceOpen"};
  // The pointers lead into the strings of Args, so Args must stay unchanged until the run is over.
  // The closing null is not counted in Argc, which is 2.
  std::vector<char*> Argv;
  for (auto& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  int Argc = static_cast<int>(Args.size());

  FLauncherProgram Program;
  Program.MakeHost = [](int& C, char** V, std::string_view) {
    return std::unique_ptr<eng::ui::UiHost>(std::make_unique<eng::ui::qt::QtHost>(C, V));
  };
  Program.RegisterContent = [] { content::RegisterDefaultContent(); };
  // Three one-shot timers drive the run: open the panel, shoot it and swap in the prompt, shoot
  // that and exit. The half-second gaps leave time for drawing before each shot.
  Program.OnPlayStarted = [&](UZelanGameInstance& GI) {
    GI.timers().setTimer(
        [&] {
          auto Bars = eng::ui::getAllWidgetsOfClass<content::WBP_ToolBar_C>(
              *eng::ui::Viewport::gameViewport(), false);
          // A failed ASSERT leaves just this lambda; the later timers still run, and the last one
          // ends the program.
          ASSERT_EQ(Bars.size(), 1u);
          Bars.front()->OpenSettings();
        },
        0.3f, false);
    GI.timers().setTimer(
        [&] {
          EXPECT_TRUE(eng::ui::UiHost::get()->saveScreenshot(SettingsShot));
          eng::ui::Viewport* Shown = eng::ui::Viewport::gameViewport();
          // Takes the last widget in the viewport's list to be the settings panel, so nothing else
          // may be added after OpenSettings.
          Shown->removeWidget(Shown->widgets().back().get());
          const eng::ui::WidgetClass* Class =
              eng::ui::loadWidgetClass(content::WBP_UpdateTips_C::kAssetPath);
          ASSERT_NE(Class, nullptr);
          auto Prompt = eng::ui::createWidget<content::WBP_UpdateTips_C>(*Class, &GI);
          ASSERT_NE(Prompt, nullptr);
          Prompt->addToViewport(2);
          const int64_t Date = 1767225600;
          Prompt->ShowVersionAndContent(
              "1.3.0", Date,
              "Downloads resume faster after a network change.\nThe settings panel saves the "
              "download speed limit and the launcher language.\nFixes a crash when the game "
              "folder was on a removed drive.");
        },
        0.8f, false);
    GI.timers().setTimer(
        [&] {
          EXPECT_TRUE(eng::ui::UiHost::get()->saveScreenshot(PromptShot));
          // Lets RunZelanLauncher return, so the checks below it are reached.
          GI.requestExit();
        },
        1.3f, false);
  };
  EXPECT_EQ(RunZelanLauncher(Argc, Argv.data(), Program), 0);
  eng::setLogFile("");
  EXPECT_TRUE(IsPng(SettingsShot, 1344, 642));
  EXPECT_TRUE(IsPng(PromptShot, 1344, 642));
}

}  // namespace
#endif

// The default main window drawn by the Qt backend (offscreen) in each state a player meets: the
// download page, the download in progress, the installation, the start page, the verification
// and a tip. In each, every shown text fits its box with the real font metrics, and a picture is
// written (into the test's folder; also into $ZL_SCREENSHOT_DIR when that is set).
#include <gtest/gtest.h>

#ifdef ZL_HAVE_QT_HOST

#include <filesystem>
#include <string>

#include "engine/ui/TextBlock.h"
#include "engine/ui/qt/QtHost.h"
#include "tests/launcher/ui/MainWindowFixture.h"

namespace {

constexpr int64_t kMiB = 1 << 20;

class QtTestHost : public eng::ui::qt::QtHost {
 public:
  QtTestHost() : QtHost(argc_, argv_) {}

 private:
  static inline int argc_ = 1;
  static inline char name_[] = "launcher_ui_tests";
  static inline char* argv_[] = {name_, nullptr};
};

class MainWindowScreens : public mwtest::MainWindowFixtureT<QtTestHost> {
 protected:
  void SetUp() override {
    MainWindowFixtureT::SetUp();
    // The content's pictures (background, logos) in the project's content folder.
    std::filesystem::create_directories(root.path("ZelanLauncher/Content"));
    std::filesystem::copy(std::string(ZL_SOURCE_DIR) + "/content/Content",
                          root.path("ZelanLauncher/Content"),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }

  // Every drawn text of the window fits its box; a picture of the window is written.
  void Shot(const std::string& name) {
    host.viewport().layout();
    eng::ui::forEachWidget(*main, true, [&](eng::ui::Widget& w) {
      auto* text = dynamic_cast<eng::ui::TextBlock*>(&w);
      if (!text || !text->isVisibleInTree() || text->getText().isEmpty()) return;
      EXPECT_LE(text->desiredSize().x, text->geometry().w + 1.f)
          << name << ": " << w.name() << " \"" << text->getText().toString() << "\"";
    });
    const std::string file = root.path(name + ".png");
    ASSERT_TRUE(host.saveScreenshot(file));
    if (const char* dir = std::getenv("ZL_SCREENSHOT_DIR")) {
      std::filesystem::copy_file(file, std::string(dir) + "/" + name + ".png",
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
};

TEST_F(MainWindowScreens, EveryStateShowsItsTextsInsideTheirBoxes) {
  sources.write("game/Zelan.exe", "game");
  sources.writeRandom("game/Zelan/Content/Paks/big.pak", 160 * kMiB, 5);
  FGameAssetVersionPatchKeyList record;
  record.GameVersionList["0"].GameVersionList.put("Game.7z",
                                                  PublishArchive("100002", "game", "Game.7z"));
  PublishVersion("100002", record);
  const std::string archive = mwtest::PackagePath("100002", "Game.7z");
  cdn->setFault(archive, test::Fault::throttle(20 * kMiB));
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  Shot("page0-download");

  ASSERT_TRUE(Click("Button_GetGame"));
  ASSERT_TRUE(Pump([&] {
    return TextOf("Text_ProgressSpeed").find("/s") != std::string::npos &&
           TextOf("Text_ProgressSpeed") != "0.00 MB/s";
  }));
  Shot("page3-downloading");

  cdn->clearFaults();
  ASSERT_TRUE(Pump([&] { return StartPage() == UUI_MainUI::StartPage_Extracting; }, 120));
  Shot("page4-installing");

  ASSERT_TRUE(
      Pump([&] { return StartPage() == UUI_MainUI::StartPage_Start && !sub->bGameChecking; }, 120));
  Shot("page1-start");

  remote.write(mwtest::PackagePath("100002", "Hash.json").substr(1),
               R"({"Zelan/Content/Paks/big.pak": {"md5": "00", "zipName": "Game.7z"}})");
  ASSERT_TRUE(Click("Btn_MoreSetting"));
  Shot("menu-further-settings");
  ASSERT_TRUE(Click("Btn_Repair"));
  Shot("tip-repair");
  ASSERT_TRUE(Click("Button_Ensure"));
  ASSERT_TRUE(Pump([&] { return StartPage() == UUI_MainUI::StartPage_Vertifying; }));
  Shot("page5-verifying");
  ASSERT_TRUE(Pump([&] { return TipsShown(); }, 60));
  Shot("tip-verify-failed");
  main->HideTips();
  host.windows().sendMessage(host.gameWindow(), eng::ui::win::WM_CLOSE, 0, 0);
  Shot("tip-close-choice");
}

}  // namespace

#endif  // ZL_HAVE_QT_HOST

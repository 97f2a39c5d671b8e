// String tables, culture fall-back, culture change and the saved language choice.
#include "engine/ui/Localization.h"

#include <gtest/gtest.h>

#include "engine/core/Config.h"
#include "engine/core/Files.h"
#include "engine/core/MountedFiles.h"
#include "engine/core/Paths.h"
#include "engine/ui/TextBlock.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tests/support/PakWriter.h"

namespace eng::ui {
namespace {

// Localization::get() is one object for the whole process, so tables and a culture left by one
// test would leak into the next; it is reset on both sides.
class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override { Localization::get().reset(); }
  void TearDown() override {
    Localization::get().reset();
    // Listeners are dropped as well, because the one added by the event test captures that test's
    // locals by reference.
    Localization::get().OnCultureChanged.clear();
  }
  test::TempRoot root;
};

TEST_F(LocalizationTest, TablesFromContentAreLookedUpWithCultureFallBack) {
  const std::string dir = paths::projectContentDir() + "Localization/";
  ASSERT_TRUE(files::saveText(dir + "fr.json", R"({"MainUI": {"UpdateGame": "Mettre à jour"}})"));
  ASSERT_TRUE(files::saveText(dir + "zh-Hant.json", R"({"MainUI": {"UpdateGame": "更新遊戲"}})"));
  ASSERT_TRUE(files::saveText(dir + "broken.json", "{ not json"));
  ASSERT_TRUE(files::saveText(dir + "notes.txt", "ignored"));
  // Of the four files only fr.json and zh-Hant.json count: the malformed one is skipped without
  // failing the load, and the .txt is not taken for a table.
  EXPECT_EQ(Localization::get().loadStringTables(), 2);

  // The texts are made once, before the loop, so toString() has to look the string up under the
  // culture of the moment instead of keeping its first result.
  const Text update = ZL_NSLOCTEXT("MainUI", "UpdateGame", "Update Game");
  const Text other = ZL_NSLOCTEXT("MainUI", "DownloadGame", "Download Game");
  const Text wrongNs = ZL_NSLOCTEXT("ZelanLauncher", "UpdateGame", "Update Game");
  struct Case {
    const char* culture;
    std::string update;
  };
  const Case cases[] = {
      {"en", "Update Game"},
      {"fr", "Mettre à jour"},
      {"FR-ca", "Mettre à jour"},  // parent culture, any case
      {"zh-Hant-TW", "更新遊戲"},
      {"zh", "Update Game"},  // a parent does not see its children's tables
      {"ja", "Update Game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.culture);
    Localization::get().setCurrentLanguage(c.culture, false);
    EXPECT_EQ(update.toString(), c.update);
    EXPECT_EQ(other.toString(), "Download Game");
    EXPECT_EQ(wrongNs.toString(), "Update Game");
  }
  EXPECT_EQ(Text::fromString("plain").toString(), "plain");
}

TEST_F(LocalizationTest, TablesOfAMountedPakJoinAndOverrideTheLooseOnes) {
  const std::string dir = paths::projectContentDir() + "Localization/";
  ASSERT_TRUE(files::saveText(dir + "fr.json", R"({"MainUI": {"UpdateGame": "loose"}})"));
  ASSERT_TRUE(::test::writePak(
      paths::projectContentDir() + "Paks/pakchunk0-Base.pak",
      {{"Content/Localization/fr.json", R"({"MainUI": {"UpdateGame": "pak"}})"},
       {"Content/Localization/de.json", R"({"MainUI": {"UpdateGame": "Spiel aktualisieren"}})"}}));
  ASSERT_EQ(mounted::mountProjectPaks(), 1);
  // Three table files give 2, since the loose and the packed fr.json both belong to fr; the other
  // culture is de.
  EXPECT_EQ(Localization::get().loadStringTables(), 2);
  // Unmounted before the lookups, so the strings must already be in memory by then.
  mounted::unmountAll();

  const Text update = ZL_NSLOCTEXT("MainUI", "UpdateGame", "Update Game");
  Localization::get().setCurrentLanguage("fr", false);
  EXPECT_EQ(update.toString(), "pak");
  Localization::get().setCurrentLanguage("de", false);
  EXPECT_EQ(update.toString(), "Spiel aktualisieren");
}

TEST_F(LocalizationTest, ACultureChangeRaisesTheEventOnceAndTextBlocksFollowIt) {
  Localization::get().addString("fr", "ZelanLauncherNS", "Exit", "quitter");
  auto label = std::make_shared<TextBlock>("Text_Exit");
  label->setText(ZL_NSLOCTEXT("ZelanLauncherNS", "Exit", "exit"));
  std::vector<std::string> seen;
  // Only the lifetime of this pointer matters, not its value: it stands for the listener whose end
  // must silence the callback.
  auto listener = std::make_shared<int>(0);
  Localization::get().OnCultureChanged.addWeak(listener, [&] {
    // Culture and label are read inside the callback, so the entry fr:quitter shows that the new
    // culture is already in force when the event fires.
    seen.push_back(Localization::get().currentCulture() + ":" + label->getText().toString());
  });

  Localization::get().setCurrentLanguage("fr", false);
  Localization::get().setCurrentLanguage("fr", false);  // no change, no event
  // A blank name is refused and leaves fr in place; seen gets no entry for it.
  EXPECT_FALSE(Localization::get().setCurrentLanguage("  ", false));
  Localization::get().setCurrentLanguage("en", false);
  EXPECT_EQ(seen, (std::vector<std::string>{"fr:quitter", "en:exit"}));

  listener.reset();  // a destroyed listener is skipped
  Localization::get().setCurrentLanguage("fr", false);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(LocalizationTest, SetCurrentLanguageSavesTheChoiceThatTheNextStartApplies) {
  EXPECT_EQ(Localization::get().savedLanguage(), "");
  // The second argument is left out here, and with that default the choice must reach the disk.
  ASSERT_TRUE(Localization::get().setCurrentLanguage("ja"));
  IniFile saved;
  ASSERT_TRUE(saved.load(paths::userConfigDir() + "GameUserSettings.ini"));
  ASSERT_NE(saved.get("Internationalization", "Language"), nullptr);
  EXPECT_EQ(*saved.get("Internationalization", "Language"), "ja");

  // A new process: settings read afresh, the saved language wins over the system's.
  resetAllSettingsDefaults();
  // Drops the culture held in memory, so the ja expected after initialize() has to be read back
  // from the saved settings.
  Localization::get().reset();
  Localization::get().initialize();
  EXPECT_EQ(Localization::get().currentCulture(), "ja");
}

TEST(SystemLanguage, EnvironmentLocalesBecomeCultureNames) {
  struct Case {
    const char* language;
    const char* lang;
    const char* expected;
  };
  // Encoding and modifier are cut and the underscore becomes a hyphen: zh_TW.UTF-8 gives zh-TW.
  // LANGUAGE beats LANG with its first entry, an empty LANGUAGE counts as unset, and C falls back
  // to en-US.
  const Case cases[] = {
      {"", "zh_TW.UTF-8", "zh-TW"},
      {"fr_FR:en_US", "en_US.UTF-8", "fr-FR"},
      {"", "C", "en-US"},
      {"", "de_DE@euro", "de-DE"},
  };
  const char* saved[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<std::string, std::string>> keep;
  for (const char* v : saved) {
    // The value is copied into a string before unsetenv, which may invalidate the pointer from
    // getenv.
    if (const char* x = getenv(v)) keep.emplace_back(v, x);
    unsetenv(v);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    setenv("LANGUAGE", c.language, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(systemDefaultLanguage(), c.expected);
  }
  // Clearing all four first keeps variables that were unset before the test unset after it.
  for (const char* v : saved) unsetenv(v);
  for (auto& [k, v] : keep) setenv(k.c_str(), v.c_str(), 1);
}

}  // namespace
}  // namespace eng::ui

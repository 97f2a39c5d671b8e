// The settings panel on the default content, opened from the tool bar of a running launcher:
// every control changes its setting, is saved and is there again after a restart; the radio
// pairs, the speed field, the folder rules and the panel's messages.
#include "launcher/ui/UI_Settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "content/WBP_Settings.h"
#include "content/WBP_ToolBar.h"
#include "engine/core/Config.h"
#include "engine/os/Autostart.h"
#include "engine/os/Registry.h"
#include "engine/ui/EditableText.h"
#include "engine/ui/Localization.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/testing/FakeDesktopPlatform.h"
#include "launcher/ui/UI_ToolBar.h"
#include "tests/launcher/ui/MainWindowFixture.h"

using eng::ui::Visibility;

namespace {

// The helpers look widgets up afresh on each call instead of keeping pointers, because the panel
// goes away on Save and Cancel and a new one is opened later.
class SettingsPanelTest : public mwtest::MainWindowFixture {
 protected:
  std::shared_ptr<UUI_ToolBar> ToolBar() {
    auto Bars = eng::ui::getAllWidgetsOfClass<UUI_ToolBar>(host.viewport(), false);
    return Bars.empty() ? nullptr : Bars.front();
  }
  // Searches the widgets placed directly in the viewport. Null means that no panel is open, which
  // the tests use to see that it has closed.
  std::shared_ptr<content::WBP_Settings_C> Panel() {
    for (const auto& w : host.viewport().widgets()) {
      if (auto p = std::dynamic_pointer_cast<content::WBP_Settings_C>(w)) return p;
    }
    return nullptr;
  }
  // Clicks a widget of `Owner`'s tree where a user would; false when the click cannot reach it.
  bool ClickIn(eng::ui::UserWidget& Owner, const std::string& Name) {
    eng::ui::Widget* W = Owner.getWidgetFromName(Name);
    if (!W) return false;
    // The rectangle is only meaningful after a layout pass; a panel that has just opened or
    // changed may not have had one yet.
    host.viewport().layout();
    const eng::ui::Rect R = W->geometry();
    const eng::ui::Vec2 Centre{R.x + R.w / 2, R.y + R.h / 2};
    const auto Path = host.viewport().hitTestPath(Centre);
    // The widget must lie on the hit path at its own centre and be enabled together with its
    // parents. A widget at x 100 with width 40 is probed at 120; if something covers that point,
    // the result is false and nothing is clicked.
    if (std::find(Path.begin(), Path.end(), W) == Path.end() || !W->isEnabledInTree()) {
      return false;
    }
    host.viewport().click(Centre);
    // One frame lets the click take effect. The widget is not touched after this, since a click on
    // Save or Cancel can remove the whole panel.
    Frames(1);
    return true;
  }
  bool OpenPanel() {
    auto Bar = ToolBar();
    return Bar && ClickIn(*Bar, "Btn_Settings") && Panel() != nullptr;
  }
  // The panel must be open: Panel() is dereferenced without a check.
  bool ClickPanel(const std::string& Name) { return ClickIn(*Panel(), Name); }
  // Types into a field of the panel as a user does: click, clear, type.
  bool Type(const std::string& Field, const std::string& Text) {
    if (!ClickPanel(Field)) return false;
    auto* Edit = As<eng::ui::EditableText>(Field);
    // The caret goes to the end, then Backspace is sent once per byte of the old text. The count
    // is taken before the first press. Text with multi-byte characters gets more presses than it
    // has characters, and the surplus meets an empty field.
    host.viewport().keyDown({eng::ui::Key::End});
    for (std::size_t i = Edit->textString().size(); i > 0; --i) {
      host.viewport().keyDown({eng::ui::Key::Backspace});
    }
    host.viewport().keyChar(Text);
    // Comparing the result catches a field that refused or altered the input, such as the speed
    // field while it is read-only.
    return Edit->textString() == Text;
  }
  template <class T>
  T* As(const std::string& Name) {
    // Null when the panel has no widget of that name or it is of another type.
    return dynamic_cast<T*>(Panel()->getWidgetFromName(Name));
  }
  bool Ticked(const std::string& Name) { return As<eng::ui::CheckBox>(Name)->isChecked(); }
  std::string PanelText(const std::string& Name) {
    return As<eng::ui::TextBlock>(Name)->getText().toString();
  }
  // The settings as a new process reads them.
  void RestartSettings() {
    // Values held in memory are dropped, so a later check cannot pass on something that was
    // changed but never saved. The launcher and its windows keep running.
    eng::resetAllSettingsDefaults();
    eng::ui::Localization::get().reset();
    eng::ui::Localization::get().initialize();
  }
};

// The rows run in order on one launcher and build on each other: "unlimited again" undoes the
// limit set by the row before it, and settings saved earlier stay in force for later rows.
TEST_F(SettingsPanelTest, EachControlChangesItsSettingSavesAndSurvivesARestart) {
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  const std::string Folder = root.path("Elsewhere/Marl Game");
  struct Row {
    const char* name;
    // Works on the open panel and returns false as soon as a click or typed text does not get
    // through.
    std::function<bool()> act;
    std::function<void()> saved;     // the setting after a restart
    std::function<void()> reopened;  // the control when the panel opens again
  };
  const std::vector<Row> rows = {
      {"start at logon", [&] { return ClickPanel("CheckBox_AutoSetup"); },
       [&] {
         EXPECT_TRUE(GetDeveloperSettings()->bAutoSetup);
         // The setting alone is not enough: the autostart entry must also exist as a registry
         // value and as a desktop file.
         std::string Value;
         EXPECT_TRUE(
             eng::os::Registry().getString(eng::os::autostart::kRunKey, "ZelanLauncher", Value));
         EXPECT_FALSE(Value.empty());
         EXPECT_TRUE(eng::files::exists(eng::os::autostart::desktopFilePath("ZelanLauncher")));
       },
       [&] { EXPECT_TRUE(Ticked("CheckBox_AutoSetup")); }},
      {"reopen after the game", [&] { return ClickPanel("CheckBox_ExitGameOpen"); },
       [&] { EXPECT_FALSE(GetDeveloperSettings()->bOpenWhenGameExit); },
       [&] { EXPECT_FALSE(Ticked("CheckBox_ExitGameOpen")); }},
      {"exit on close", [&] { return ClickPanel("CheckBox_Exit"); },
       [&] { EXPECT_TRUE(GetDeveloperSettings()->bExitWhenClose); },
       [&] {
         EXPECT_TRUE(Ticked("CheckBox_Exit"));
         EXPECT_FALSE(Ticked("CheckBox_Minimize"));
       }},
      {"a speed limit with a unit",
       [&] { return ClickPanel("CheckBox_Limit") && Type("EditableText_Limit", " 250 KB/s"); },
       [&] { EXPECT_EQ(GetDeveloperSettings()->DownloadSpeed, 250); },
       [&] {
         EXPECT_TRUE(Ticked("CheckBox_Limit"));
         EXPECT_FALSE(Ticked("CheckBox_UnLimit"));
         // The typed " 250 KB/s" was reduced to its number when saved, so the field comes back
         // with the bare "250".
         EXPECT_EQ(As<eng::ui::EditableText>("EditableText_Limit")->textString(), "250");
         EXPECT_FALSE(As<eng::ui::EditableText>("EditableText_Limit")->isReadOnly());
       }},
      {"unlimited again", [&] { return ClickPanel("CheckBox_UnLimit"); },
       [&] { EXPECT_EQ(GetDeveloperSettings()->DownloadSpeed, 0); },
       [&] {
         // A saved speed of 0 means no limit: it ticks this box and locks the field.
         EXPECT_TRUE(Ticked("CheckBox_UnLimit"));
         EXPECT_TRUE(As<eng::ui::EditableText>("EditableText_Limit")->isReadOnly());
       }},
      {"a typed game folder", [&] { return Type("EditableText_SetupLocation", Folder); },
       [&] { EXPECT_EQ(GetDeveloperSettings()->GameLocation, Folder); },
       [&] {
         EXPECT_EQ(As<eng::ui::EditableText>("EditableText_SetupLocation")->textString(), Folder);
         EXPECT_EQ(TextOf("Text_Path"), Folder) << "the main window follows";
       }},
      {"the launcher language",
       [&] { return ClickPanel("Btn_ChangeLauncherLang") && ClickPanel("Btn_Language_fr"); },
       [&] {
         // Both are read after Localization was initialized again, so the saved language must also
         // be the one that a new start selects.
         EXPECT_EQ(eng::ui::Localization::get().savedLanguage(), "fr");
         EXPECT_EQ(eng::ui::Localization::get().currentCulture(), "fr");
       },
       [&] {
         // The literal is split because a hex escape takes every hex digit that follows; the "a"
         // of "ais" would otherwise become part of \xA7.
         EXPECT_EQ(PanelText("Text_SelectedLanguage"),
                   "Fran\xC3\xA7"
                   "ais");
         auto* Label = dynamic_cast<eng::ui::TextBlock*>(
             ToolBar()->getWidgetFromName("Text_CurrentLanguage"));
         EXPECT_EQ(Label->getText().toString(),
                   "Fran\xC3\xA7"
                   "ais")
             << "the tool bar was reset";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(OpenPanel());
    ASSERT_TRUE(row.act());
    ASSERT_TRUE(ClickPanel("Btn_Save"));
    EXPECT_EQ(Panel(), nullptr) << "the panel closes itself";
    // This comes between saving and checking, so row.saved sees only what reached storage, and the
    // panel opened next fills its controls from that.
    RestartSettings();
    row.saved();
    ASSERT_TRUE(OpenPanel());
    row.reopened();
    // Cancel closes the panel without saving, leaving the stored values as they are for the next
    // row.
    ASSERT_TRUE(ClickPanel("Btn_Cancel"));
    ASSERT_EQ(Panel(), nullptr);
  }
}

TEST_F(SettingsPanelTest, RadioPairsKeepOneChoiceTicked) {
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_TRUE(OpenPanel());
  ASSERT_TRUE(Ticked("CheckBox_Minimize"));
  ASSERT_TRUE(ClickPanel("CheckBox_Minimize"));  // unticking the ticked one is refused
  EXPECT_TRUE(Ticked("CheckBox_Minimize"));
  EXPECT_FALSE(Ticked("CheckBox_Exit"));
  ASSERT_TRUE(ClickPanel("CheckBox_Exit"));
  EXPECT_TRUE(Ticked("CheckBox_Exit"));
  EXPECT_FALSE(Ticked("CheckBox_Minimize"));
  // The outcome is the same whether the box was ticked before or not, because clicking a ticked
  // one leaves it ticked.
  ASSERT_TRUE(ClickPanel("CheckBox_UnLimit"));
  EXPECT_TRUE(Ticked("CheckBox_UnLimit"));
  EXPECT_FALSE(Ticked("CheckBox_Limit"));
  EXPECT_TRUE(As<eng::ui::EditableText>("EditableText_Limit")->isReadOnly());
  ASSERT_TRUE(ClickPanel("CheckBox_Limit"));
  EXPECT_FALSE(Ticked("CheckBox_UnLimit"));
  EXPECT_FALSE(As<eng::ui::EditableText>("EditableText_Limit")->isReadOnly());
}

TEST_F(SettingsPanelTest, SpeedFieldIsReadLikeTheWideTextToIntConversion) {
  // Leading white space is skipped, one sign may follow, then digits are read up to the first
  // other character. Without digits the result is 0, so "- 3" gives 0 because the sign must touch
  // its number. Values outside 32 bits stop at the limit: 99999999999 becomes INT_MAX. Negative
  // numbers pass through unchanged.
  const std::vector<std::pair<std::string, int32_t>> rows = {
      {"250", 250},
      {" 250 KB", 250},
      {"\t+7x", 7},
      {"-5", -5},
      {"letters", 0},
      {"", 0},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"0012", 12},
      {"- 3", 0},
  };
  for (const auto& [text, value] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(UUI_Settings::ParseSpeedLimitText(text), value);
  }
}

TEST_F(SettingsPanelTest, AFolderIsRefusedWhileWorkRunsOrWhenItIsNotAbsolute) {
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  const std::string Before = GetDeveloperSettings()->GameLocation;
  struct Row {
    const char* name;
    std::string typed;
    bool busy;
    // Only a fragment of the message, searched for within the full text.
    const char* body;
  };
  const std::vector<Row> rows = {
      {"relative", "Games/Marl Game", false, "full path"},
      {"while a check runs", root.path("Other/Marl Game"), true, "cannot be changed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(OpenPanel());
    // Set after the panel has opened, so the refusal is about saving and not about opening.
    sub->bGameChecking = row.busy;
    // In the second row this box is already ticked from the first save; the click leaves it
    // ticked, so the setting is expected true both times.
    ASSERT_TRUE(ClickPanel("CheckBox_Exit"));
    ASSERT_TRUE(Type("EditableText_SetupLocation", row.typed));
    ASSERT_TRUE(ClickPanel("Btn_Save"));
    ASSERT_NE(Panel(), nullptr) << "the panel stays with its message";
    EXPECT_TRUE(Panel()->IsMessageShown());
    EXPECT_EQ(PanelText("Text_CheckUpdateTipsTitle"), "Change Folder");
    EXPECT_NE(PanelText("Text_CheckUpdateTipsDesc").find(row.body), std::string::npos);
    EXPECT_EQ(GetDeveloperSettings()->GameLocation, Before);
    // The refused text is also taken out of the field, which shows the folder still in use.
    EXPECT_EQ(As<eng::ui::EditableText>("EditableText_SetupLocation")->textString(), Before);
    EXPECT_TRUE(GetDeveloperSettings()->bExitWhenClose) << "the other choices are saved";
    ASSERT_TRUE(ClickPanel("Btn_MessageOk"));
    EXPECT_FALSE(Panel()->IsMessageShown());
    // The change button is refused the same way while work runs.
    if (row.busy) {
      ASSERT_TRUE(ClickPanel("Btn_ChangeLocation"));
      EXPECT_TRUE(Panel()->IsMessageShown());
      ASSERT_TRUE(ClickPanel("Btn_MessageOk"));
    }
    // Cleared before the next row, which would otherwise start with work apparently running.
    sub->bGameChecking = false;
    ASSERT_TRUE(ClickPanel("Btn_Cancel"));
  }
}

TEST_F(SettingsPanelTest, ChangeFolderButtonChoosesOrLocatesTheGame) {
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  eng::files::makeDirs(root.path("Picked"));
  // Not installed: the game instance's own folder choice runs (it adds "Marl Game").
  eng::ui::FakeDesktopPlatform Dialog({root.path("Picked"), root.path("Empty")});
  // The two folders are handed out in order: "Picked" answers the first request, "Empty" the
  // second.
  eng::ui::registerDesktopPlatformModule("DesktopPlatformEX", &Dialog);
  ASSERT_TRUE(OpenPanel());
  ASSERT_TRUE(ClickPanel("Btn_ChangeLocation"));
  // The folder takes effect on choosing it; Save is not pressed in this test.
  EXPECT_EQ(GetDeveloperSettings()->GameLocation, root.path("Picked/Marl Game"));
  EXPECT_EQ(As<eng::ui::EditableText>("EditableText_SetupLocation")->textString(),
            root.path("Picked/Marl Game"));
  // A folder change is refused while work runs, so anything set off by the first change has to
  // finish before the second.
  ASSERT_TRUE(PumpUntilIdle());

  // Installed: a folder without the game is refused with the locate message.
  GetDeveloperSettings()->SetGameLocation(root.path("Game"));
  InstallGame();
  // Neither the folder picked nor a "Marl Game" folder inside it holds the game, so looking in
  // either place finds nothing.
  eng::files::makeDirs(root.path("Empty/Marl Game"));
  ASSERT_TRUE(ClickPanel("Btn_ChangeLocation"));
  EXPECT_EQ(PanelText("Text_CheckUpdateTipsTitle"), "Locate Failed");
  EXPECT_EQ(GetDeveloperSettings()->GameLocation, root.path("Game"));
  // The second request shows that the dialog was asked and its answer rejected, rather than the
  // button being refused beforehand.
  EXPECT_EQ(Dialog.requests().size(), 2u);
  // Dialog is a local, so its pointer must be withdrawn before the test body ends.
  eng::ui::registerDesktopPlatformModule("DesktopPlatformEX", nullptr);
}

TEST_F(SettingsPanelTest, AManualCheckWithoutANewerLauncherShowsTheLatestVersionMessage) {
  // These match the published entry below: 1, 2 and 3 make up "1.2.3", and the patch version is 7
  // on both sides, so there is nothing newer to offer.
  GetDeveloperSettings()->PatchVersion = 7;
  GetDeveloperSettings()->LauncherVersion = "1.2.3";
  remote.write("Patches/FinalPatch/Global/Launcher/Trunk/VersionList.json",
               R"({"VersionList":{"1":{"Major":1,"Minor":2,"Revamp":3,"PatchVersion":7}}})");
  StartLauncher();
  // The launcher's own check has to be over first, so that the message awaited below belongs to
  // the button press.
  ASSERT_TRUE(Pump([&] { return !sub->bLauncherChecking && service->IsIdle(); }));
  ASSERT_TRUE(OpenPanel());
  EXPECT_EQ(PanelText("Text_RealVersion"), "1.2.3");
  ASSERT_TRUE(ClickPanel("Btn_CheckUpdate"));
  ASSERT_TRUE(Pump([&] { return Panel()->IsMessageShown(); }));
  EXPECT_EQ(PanelText("Text_CheckUpdateTipsTitle"), "Check Result");
  EXPECT_EQ(PanelText("Text_CheckUpdateTipsDesc"), "It is currently the latest version.");
  // Plain information leaves nothing to decline, so the cancel part takes no space in the message.
  EXPECT_EQ(As<eng::ui::Widget>("Group_Cancel_1")->visibility(), Visibility::Collapsed);
}

}  // namespace

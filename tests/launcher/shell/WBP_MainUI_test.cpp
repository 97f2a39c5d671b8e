// The default main window content: every sub-widget the main window's native class binds is in
// the tree with its name and kind, so the binding of that class succeeds on this content.
#include "content/WBP_MainUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/DefaultContent.h"
#include "engine/ui/WidgetClass.h"
#include "engine/ui/WidgetSwitcher.h"
#include "launcher/shell/LauncherShellConstants.h"
#include "tests/launcher/shell/ShellTestSupport.h"

namespace {

// The content is registered first, because the class is then looked up by its path alone. Creating
// the widget runs the native class's binding, and a failure there puts its reason into error,
// which the assertion prints. The table below then checks the finished tree by itself.
TEST(WBP_MainUI, TheMainWindowClassHoldsEveryBoundWidgetWithItsKind) {
  shelltest::ShellTestRoot root;
  content::RegisterDefaultContent();
  const eng::ui::WidgetClass* cls = eng::ui::loadWidgetClass(zelan::kMainUIClassPath);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->name(), "WBP_MainUI_C");
  std::string error;
  auto widget = eng::ui::createWidget(*cls, nullptr, &error);
  ASSERT_NE(widget, nullptr) << error;

  // The kind is what the widget reports about itself as text, so the match is exact: a widget of
  // some other kind under the right name fails its row.
  struct Bound {
    const char* name;
    const char* kind;
  };
  const std::vector<Bound> bound = {
      {"WidgetSwitcher_Start", "WidgetSwitcher"},
      {"WS_Content", "WidgetSwitcher"},
      {"WS_Icon", "WidgetSwitcher"},
      {"Text_Path", "TextBlock"},
      {"Text_PreDownload", "TextBlock"},
      {"Text_CostSpace", "TextBlock"},
      {"Text_HaveSpace", "TextBlock"},
      {"Text_Version", "TextBlock"},
      {"Text_GetGame", "TextBlock"},
      {"Button_ChangePath", "Button"},
      {"Btn_ChoosePath", "Button"},
      {"Btn_MoreSetting", "Button"},
      {"Btn_Repair", "Button"},
      {"Btn_InstalledLocation", "Button"},
      {"Btn_PreDownload", "Button"},
      {"Button_HotSpot", "Button"},
      {"Button_Start", "Button"},
      {"Image_Logo", "Image"},
      {"HB_Space", "HorizontalBox"},
      {"Group_MoreSettingBtn", "CanvasPanel"},
      {"Group_MoreSetting", "CanvasPanel"},
      {"Group_Repair", "CanvasPanel"},
      {"Group_InstalledLocation", "CanvasPanel"},
      {"Panel_MainUITips", "CanvasPanel"},
      {"Panel_MainUITips_PreDownload", "CanvasPanel"},
      {"Text_PreDownloadTipsDescNum01", "TextBlock"},
      {"Text_PreDownloadTipsDescNum02", "TextBlock"},
      {"Text_PreDownloadTipsDesc_7", "TextBlock"},
      {"Button_CancelPreDownload", "Button"},
      {"Button_EnsurePreDownload", "Button"},
      {"Group_CloseUITipsDesc", "SizeBox"},
      {"Text_MainUITipsTitle", "TextBlock"},
      {"Text_MainUITipsDesc", "TextBlock"},
      {"Text_Ensure", "TextBlock"},
      {"Text_Minimize", "TextBlock"},
      {"Text_Exit", "TextBlock"},
      {"Text_NoMoreRestrictions", "TextBlock"},
      {"Button_Cancel", "Button"},
      {"Button_Ensure", "Button"},
      {"CheckBox_Minimize", "CheckBox"},
      {"CheckBox_Exit", "CheckBox"},
      {"CheckBox_NoMoreRestrictions", "CheckBox"},
      {"List_SNS", "ListView"},
      {"Group_Announce", "CanvasPanel"},
      {"Group_PreDownload", "CanvasPanel"},
      {"Group_DownloadProgress", "CanvasPanel"},
      {"CheckBox_DX11", "CheckBox"},
  };
  // A missing name stops the test, since the next line reads through the pointer. A wrong kind
  // only marks its row as failed, so one run reports the wrong kinds of the rows it reaches.
  for (const Bound& b : bound) {
    eng::ui::Widget* w = widget->getWidgetFromName(b.name);
    ASSERT_NE(w, nullptr) << b.name;
    EXPECT_STREQ(w->kind(), b.kind) << b.name;
  }

  // The start area has the pages the main window switches between (0, 1, 2 and 5).
  auto* start =
      dynamic_cast<eng::ui::WidgetSwitcher*>(widget->getWidgetFromName("WidgetSwitcher_Start"));
  // Six children give the indices 0 to 5, so page 5 is the last one and exists only while the
  // count stays at six. Adding or moving a page shifts the meaning of these numbers for code that
  // switches by index.
  EXPECT_EQ(start->getNumWidgets(), 6);
  EXPECT_EQ(start->getChildAt(1)->name(), "Button_Start");
  // The panels the main window opens on demand start closed.
  for (const char* closed :
       {"Panel_MainUITips", "Panel_MainUITips_PreDownload", "Group_MoreSetting"}) {
    // Collapsed is compared exactly, so a panel that is merely hidden in some other way fails too.
    EXPECT_EQ(widget->getWidgetFromName(closed)->visibility(), eng::ui::Visibility::Collapsed)
        << closed;
  }
}

}  // namespace

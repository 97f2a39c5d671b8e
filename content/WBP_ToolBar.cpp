#include "content/WBP_ToolBar.h"

#include "content/ContentStyle.h"
#include "content/WBP_Settings.h"
#include "engine/ui/GeneralProjectSettings.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/update/CommonFunctionLibrary.h"

using namespace eng::ui;

namespace content {

std::shared_ptr<Widget> WBP_ToolBar_C::buildTree() {
  auto Root = std::make_shared<CanvasPanel>("Root");
  StretchSlot(Root->addChildToCanvas(MakeFill("Image_ToolBar", kBar)));
  Root->addChildAt(
      MakeText("Text_Title", Text::fromString(GetGeneralProjectSettings().ProjectDisplayedTitle),
               16.f, kMuted),
      Rect{20, 12, 400, 22});

  auto Language = std::make_shared<CanvasPanel>("Group_LanguageChange");
  Text_CurrentLanguage = MakeText("Text_CurrentLanguage", Text(), 13.f, kMuted);
  Text_CurrentLanguage->setJustification(HAlign::Right);
  Language->addChildAt(Text_CurrentLanguage, Rect{0, 0, 180, 20});
  Root->addChildAt(Language, Rect{1000, 13, 180, 20});

  Btn_Settings = MakeButton("Btn_Settings", Text::localized("ToolBar", "Settings", "Settings"));
  Root->addChildAt(Btn_Settings, Rect{1188, 7, 72, 30});
  Btn_Minimize = MakeButton("Btn_Minimize", Text::fromString("_"));
  Root->addChildAt(Btn_Minimize, Rect{1266, 7, 34, 30});
  Btn_Close = MakeButton("Btn_Close", Text::fromString("X"));
  Root->addChildAt(Btn_Close, Rect{1304, 7, 34, 30});
  return Root;
}

void WBP_ToolBar_C::nativeConstruct() {
  UUI_ToolBar::nativeConstruct();
  auto Self = shared_from_this();
  Btn_Settings->OnClicked.addWeak(Self, [this] { OpenSettings(); });
  Btn_Minimize->OnClicked.addWeak(Self, [this] { RequestMinimize(); });
  Btn_Close->OnClicked.addWeak(Self, [this] { Close(); });
  ResetCurrentLanguage();
}

void WBP_ToolBar_C::ResetCurrentLanguage() {
  Text_CurrentLanguage->setText(
      Text::fromString(LanguageDisplayName(UCommonFunctionLibrary::GetCurrentLanguage())));
}

void WBP_ToolBar_C::OpenSettings() {
  Viewport* Shown = Viewport::gameViewport();
  if (!Shown) return;
  if (!getAllWidgetsOfClass<UUI_Settings>(*Shown, true).empty()) return;
  const WidgetClass* Class = loadWidgetClass(WBP_Settings_C::kAssetPath);
  if (!Class) return;
  if (auto Panel = createWidget(*Class, getGameInstance())) Panel->addToViewport(5);
}

}  // namespace content

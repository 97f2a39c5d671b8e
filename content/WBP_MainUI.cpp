#include "content/WBP_MainUI.h"

#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/GeneralProjectSettings.h"
#include "engine/ui/HorizontalBox.h"
#include "engine/ui/Image.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/SizeBox.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/VerticalBox.h"
#include "engine/ui/WidgetSwitcher.h"

using namespace eng::ui;

namespace content {
namespace {

constexpr Color kBackground{18, 22, 30, 255};
constexpr Color kToolBar{10, 12, 18, 255};
constexpr Color kPanel{30, 36, 48, 235};
constexpr Color kAccent{214, 164, 64, 255};
constexpr Color kMuted{170, 176, 190, 255};

std::shared_ptr<TextBlock> MakeText(const std::string& Name, Text Value, float Size = 14.f,
                                    Color Tint = Color{}) {
  auto Block = std::make_shared<TextBlock>(Name);
  Block->setText(std::move(Value));
  Block->setFontSize(Size);
  Block->setColorAndOpacity(Tint);
  return Block;
}

Text Loc(const char* Key, const char* Source) {
  return Text::localized("MainUI", Key, Source);
}

std::shared_ptr<Button> MakeButton(const std::string& Name, Text Caption,
                                   const std::string& CaptionName = {}) {
  auto Result = std::make_shared<Button>(Name);
  auto Label = MakeText(CaptionName, std::move(Caption), 14.f);
  Label->setJustification(HAlign::Center);
  Result->setContent(Label);
  return Result;
}

std::shared_ptr<CheckBox> MakeCheckBox(const std::string& Name) {
  return std::make_shared<CheckBox>(Name);
}

std::shared_ptr<Image> MakeFill(const std::string& Name, Color Tint) {
  auto Fill = std::make_shared<Image>(Name);
  Fill->setColorAndOpacity(Tint);
  return Fill;
}

void Stretch(CanvasPanelSlot* Slot) {
  Slot->anchors = Anchors{{0.f, 0.f}, {1.f, 1.f}};
  Slot->offsets = Margin{};
}

// The start area: page 0 download / update, 1 start, 2 continue download, 3 and 4 reserved for
// content, 5 verifying.
std::shared_ptr<WidgetSwitcher> MakeStartArea() {
  auto Switcher = std::make_shared<WidgetSwitcher>("WidgetSwitcher_Start");
  auto Download =
      MakeButton("Button_GetGame", Loc("DownloadGame", "Download Game"), "Text_GetGame");
  Switcher->addChild(Download);
  Switcher->addChild(MakeButton("Button_Start", Loc("StartGame", "Start Game")));
  Switcher->addChild(MakeButton("Button_Continue", Loc("ContinueDownload", "Continue")));
  Switcher->addChild(std::make_shared<CanvasPanel>("Page_Reserved3"));
  Switcher->addChild(std::make_shared<CanvasPanel>("Page_Reserved4"));
  Switcher->addChild(MakeText("Text_Vertifying", Loc("Vertifing", "Verify resources"), 18.f));
  Switcher->setActiveWidgetIndex(0);
  return Switcher;
}

std::shared_ptr<CanvasPanel> MakeTipsPanel() {
  auto Panel = std::make_shared<CanvasPanel>("Panel_MainUITips");
  Panel->setVisibility(Visibility::Collapsed);
  Stretch(Panel->addChildToCanvas(MakeFill("Image_TipsShade", Color{0, 0, 0, 150})));
  Panel->addChildAt(MakeFill("Image_TipsFrame", kPanel), Rect{432, 171, 480, 300});
  Panel->addChildAt(MakeText("Text_MainUITipsTitle", Text(), 20.f, kAccent),
                    Rect{456, 186, 432, 30});

  auto Body = std::make_shared<WidgetSwitcher>("WS_Content");
  Body->addChild(MakeText("Text_MainUITipsDesc", Text(), 15.f));
  auto Close = std::make_shared<SizeBox>("Group_CloseUITipsDesc");
  auto Choices = std::make_shared<VerticalBox>("VB_CloseChoices");
  auto Minimize = MakeCheckBox("CheckBox_Minimize");
  Minimize->setContent(MakeText("Text_Minimize", Loc("Minimize", "Minimize to tray")));
  auto Exit = MakeCheckBox("CheckBox_Exit");
  Exit->setContent(MakeText("Text_Exit", Loc("Exit", "Exit the launcher")));
  auto NoMore = MakeCheckBox("CheckBox_NoMoreRestrictions");
  NoMore->setContent(
      MakeText("Text_NoMoreRestrictions", Loc("NoMoreRestrictions", "Don't remind me again")));
  Choices->addChild(Minimize);
  Choices->addChild(Exit);
  Choices->addChild(NoMore);
  Close->setContent(Choices);
  Body->addChild(Close);
  Panel->addChildAt(Body, Rect{456, 226, 432, 170});

  Panel->addChildAt(MakeButton("Button_Cancel", Loc("Cancel", "Cancel")), Rect{480, 410, 180, 40});
  Panel->addChildAt(MakeButton("Button_Ensure", Loc("Ensure", "OK"), "Text_Ensure"),
                    Rect{684, 410, 180, 40});
  return Panel;
}

std::shared_ptr<CanvasPanel> MakePreDownloadTipsPanel() {
  auto Panel = std::make_shared<CanvasPanel>("Panel_MainUITips_PreDownload");
  Panel->setVisibility(Visibility::Collapsed);
  Stretch(Panel->addChildToCanvas(MakeFill("Image_PreDownloadShade", Color{0, 0, 0, 150})));
  Panel->addChildAt(MakeFill("Image_PreDownloadFrame", kPanel), Rect{432, 171, 480, 300});
  Panel->addChildAt(MakeText("Text_PreDownloadTipsDescNum01", Text()), Rect{456, 200, 432, 24});
  Panel->addChildAt(MakeText("Text_PreDownloadTipsDescNum02", Text()), Rect{456, 236, 432, 24});
  Panel->addChildAt(MakeText("Text_PreDownloadTipsDesc_7",
                             Loc("PreDownloadNoSpace", "Not enough disk space"), 14.f, kAccent),
                    Rect{456, 272, 432, 24});
  Panel->addChildAt(MakeButton("Button_CancelPreDownload", Loc("Cancel", "Cancel")),
                    Rect{480, 410, 180, 40});
  Panel->addChildAt(MakeButton("Button_EnsurePreDownload", Loc("Ensure", "OK")),
                    Rect{684, 410, 180, 40});
  return Panel;
}

}  // namespace

std::shared_ptr<Widget> WBP_MainUI_C::buildTree() {
  auto Root = std::make_shared<CanvasPanel>("Root");
  Stretch(Root->addChildToCanvas(MakeFill("Image_Background", kBackground)));

  // Tool bar strip with the title; dragging it moves the window.
  auto Bar = MakeFill("Image_ToolBar", kToolBar);
  ToolBarStrip = Bar;
  Root->addChildAt(Bar, Rect{0, 0, 1344, 44});
  Root->addChildAt(
      MakeText("Text_Title", Text::fromString(GetGeneralProjectSettings().ProjectDisplayedTitle),
               16.f, kMuted),
      Rect{20, 12, 400, 22});

  auto Logo = std::make_shared<Image>("Image_Logo");
  Logo->setColorAndOpacity(kAccent);
  Root->addChildAt(Logo, Rect{60, 84, 360, 120});

  auto Announce = std::make_shared<CanvasPanel>("Group_Announce");
  Announce->addChildAt(MakeFill("Image_AnnounceFrame", kPanel), Rect{0, 0, 560, 250});
  Root->addChildAt(Announce, Rect{60, 236, 560, 250});

  auto Sns = std::make_shared<ListView>("List_SNS");
  Root->addChildAt(Sns, Rect{60, 520, 560, 60});

  Root->addChildAt(MakeButton("Button_HotSpot", Loc("HotSpot", "Official site")),
                   Rect{1120, 60, 164, 34});

  // Pre-download button area.
  auto PreDownload = std::make_shared<CanvasPanel>("Group_PreDownload");
  auto Icon = std::make_shared<WidgetSwitcher>("WS_Icon");
  Icon->addChild(MakeFill("Image_PreDownloadOffered", kAccent));
  Icon->addChild(MakeFill("Image_PreDownloadDone", kMuted));
  PreDownload->addChildAt(Icon, Rect{0, 6, 20, 20});
  PreDownload->addChildAt(MakeButton("Btn_PreDownload", Loc("PreDownload", "Pre-download")),
                          Rect{28, 0, 150, 32});
  PreDownload->addChildAt(MakeText("Text_PreDownload", Text(), 12.f, kMuted), Rect{0, 36, 180, 18});
  Root->addChildAt(PreDownload, Rect{1004, 420, 180, 56});

  // Download progress area (shown by the main window while a download runs).
  auto Progress = std::make_shared<CanvasPanel>("Group_DownloadProgress");
  Progress->setVisibility(Visibility::Collapsed);
  Progress->addChildAt(std::make_shared<ProgressBar>("ProgressBar_Download"), Rect{0, 0, 560, 12});
  Root->addChildAt(Progress, Rect{400, 590, 560, 12});

  // Start area and what belongs to it.
  Root->addChildAt(MakeStartArea(), Rect{1004, 500, 280, 64});
  auto Space = std::make_shared<HorizontalBox>("HB_Space");
  Space->addChild(MakeText("Text_CostSpace", Text(), 12.f, kMuted));
  Space->addChild(MakeText("Text_HaveSpace", Text(), 12.f, kMuted));
  Root->addChildAt(Space, Rect{1004, 572, 280, 18});
  Root->addChildAt(MakeText("Text_Path", Text(), 12.f, kMuted), Rect{660, 600, 600, 18});
  Root->addChildAt(MakeText("Text_Version", Text(), 12.f, kMuted), Rect{1004, 478, 280, 18});
  Root->addChildAt(MakeButton("Button_ChangePath", Loc("ChangePath", "Change folder")),
                   Rect{660, 560, 150, 30});
  auto Dx11 = MakeCheckBox("CheckBox_DX11");
  Dx11->setContent(MakeText("Text_DX11", Text::fromString("DX11"), 12.f));
  Root->addChildAt(Dx11, Rect{830, 564, 90, 22});

  // Further settings: the button and its drop-down menu.
  auto MoreButton = std::make_shared<CanvasPanel>("Group_MoreSettingBtn");
  MoreButton->addChildAt(MakeButton("Btn_MoreSetting", Text::fromString("...")),
                         Rect{0, 0, 44, 64});
  Root->addChildAt(MoreButton, Rect{1290, 500, 44, 64});
  auto More = std::make_shared<CanvasPanel>("Group_MoreSetting");
  More->setVisibility(Visibility::Collapsed);
  More->addChildAt(MakeFill("Image_MoreSettingFrame", kPanel), Rect{0, 0, 200, 132});
  auto Repair = std::make_shared<CanvasPanel>("Group_Repair");
  Repair->addChildAt(MakeButton("Btn_Repair", Loc("Repair", "Repair game")), Rect{0, 0, 200, 40});
  More->addChildAt(Repair, Rect{0, 4, 200, 40});
  auto Installed = std::make_shared<CanvasPanel>("Group_InstalledLocation");
  Installed->addChildAt(MakeButton("Btn_InstalledLocation", Loc("Locate", "Locate game")),
                        Rect{0, 0, 200, 40});
  More->addChildAt(Installed, Rect{0, 46, 200, 40});
  More->addChildAt(MakeButton("Btn_ChoosePath", Loc("ChoosePath", "Choose folder")),
                   Rect{0, 88, 200, 40});
  Root->addChildAt(More, Rect{1134, 360, 200, 132});

  Root->addChildAt(MakeTipsPanel(), Rect{0, 0, 1344, 642})->zOrder = 10;
  Root->addChildAt(MakePreDownloadTipsPanel(), Rect{0, 0, 1344, 642})->zOrder = 11;
  return Root;
}

void WBP_MainUI_C::nativeConstruct() {
  UUI_MainUI::nativeConstruct();
  if (UiHost* Host = UiHost::get()) Host->setWindowDragWidget(ToolBarStrip);
}

}  // namespace content

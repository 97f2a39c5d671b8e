/*
 * Builds the main window's widget tree in code, wires its buttons and drives the progress area.
 * buildTree runs first and keeps pointers to the widgets whose text or state changes later;
 * nativeConstruct then attaches the click handlers. ProgressView is the shared state: ShowProgress
 * sets it, nativeTick refreshes while it is not None, and RefreshProgress picks the method that
 * copies the update subsystem's figures into the texts and bar. The refresh methods also end or
 * change the view when the subsystem's flags show that the work has moved on, so a view can close
 * within the same call that opened it.
 */
#include "content/WBP_MainUI.h"

#include <algorithm>
#include <string>

#include "content/OperationsContent.h"
#include "content/WBP_SnsRow.h"
#include "content/WBP_ToolBar.h"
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
#include "engine/ui/Texture2D.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/VerticalBox.h"
#include "engine/ui/WidgetClass.h"
#include "engine/ui/WidgetSwitcher.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

using namespace eng::ui;

namespace content {
namespace {

constexpr Color kBackground{18, 22, 30, 255};
// The fourth component is the opacity: at 220 of 255 a little of the background picture shows
// through the strip.
constexpr Color kToolBar{8, 10, 16, 220};
constexpr Color kPanel{24, 30, 44, 240};
constexpr Color kPanelLine{60, 72, 96, 255};
constexpr Color kAccent{214, 164, 64, 255};
constexpr Color kText{236, 238, 244, 255};
constexpr Color kMuted{170, 178, 196, 255};
// Caption colour for primary buttons, whose gold fill would make the light kText hard to read;
// MakeButton chooses between the two.
constexpr Color kDarkText{24, 20, 12, 255};

// How often the progress texts are refreshed while a view is shown.
constexpr float kRefreshSeconds = 0.25f;

// The first colour repeats the value of kAccent, so a change of the accent has to be made in both
// places.
constexpr ButtonStyle kPrimaryStyle{Color{214, 164, 64, 255}, Color{232, 184, 86, 255},
                                    Color{184, 136, 44, 255}, Color{120, 104, 72, 200}};
constexpr ButtonStyle kPlainStyle{Color{44, 52, 70, 235}, Color{62, 72, 94, 255},
                                  Color{34, 40, 54, 255}, Color{44, 52, 70, 110}};

std::shared_ptr<TextBlock> MakeText(const std::string& Name, Text Value, float Size = 14.f,
                                    Color Tint = kText, HAlign Justify = HAlign::Left) {
  auto Block = std::make_shared<TextBlock>(Name);
  Block->setText(std::move(Value));
  Block->setFontSize(Size);
  Block->setColorAndOpacity(Tint);
  Block->setJustification(Justify);
  return Block;
}

// Keys live in the "MainUI" namespace, apart from those of the settings panel: "Ensure" has the
// source text "Ensure" here and "OK" there. A key used more than once, such as "Pause", should
// carry the same source text at each use.
Text Loc(const char* Key, const char* Source) {
  return Text::localized("MainUI", Key, Source);
}

// Builds the button and its centred caption together. CaptionName matters where the caption must
// be found by name later; with the default it stays unnamed, and the caller gets no pointer to it.
// Code that changes a caption at run time therefore names it or builds the button by hand, as the
// pre-download toggle does.
std::shared_ptr<Button> MakeButton(const std::string& Name, Text Caption,
                                   const std::string& CaptionName = {}, bool bPrimary = false,
                                   float Size = 14.f) {
  auto Result = std::make_shared<Button>(Name);
  Result->setStyle(bPrimary ? kPrimaryStyle : kPlainStyle);
  Result->setContent(MakeText(CaptionName, std::move(Caption), Size, bPrimary ? kDarkText : kText,
                              HAlign::Center));
  return Result;
}

std::shared_ptr<CheckBox> MakeCheckBox(const std::string& Name, std::shared_ptr<Widget> Label) {
  auto Box = std::make_shared<CheckBox>(Name);
  Box->setContent(std::move(Label));
  return Box;
}

std::shared_ptr<Image> MakeFill(const std::string& Name, Color Tint) {
  auto Fill = std::make_shared<Image>(Name);
  Fill->setColorAndOpacity(Tint);
  return Fill;
}

// Anchors from corner to corner with zero margins make the child follow the size of its parent
// canvas, unlike addChildAt, which takes a fixed rectangle.
void Stretch(CanvasPanelSlot* Slot) {
  Slot->anchors = Anchors{{0.f, 0.f}, {1.f, 1.f}};
  Slot->offsets = Margin{};
}

// A framed box: a thin line around a filled panel.
void AddFrame(CanvasPanel& Panel, const std::string& Name, Rect R) {
  // The line is a full-size fill and the panel covers it except for one unit on each side. A 280 x
  // 64 frame gets a 278 x 62 panel at offset 1,1. The order matters: added the other way round,
  // the line colour would hide the panel.
  Panel.addChildAt(MakeFill(Name + "Line", kPanelLine), R);
  Panel.addChildAt(MakeFill(Name, kPanel), Rect{R.x + 1, R.y + 1, R.w - 2, R.h - 2});
}

// Formats seconds as HH:MM:SS, rounded to the nearest second: 3725.4 gives 01:02:05. The upper
// limit 359999 is 99:59:59, the largest value with two-digit hours. Anything above it or below
// zero gives dashes, and RefreshDownload passes -1 on purpose when it has no speed to divide by.
FString FormatClock(double Seconds) {
  if (Seconds < 0 || Seconds > 359999) return "--:--:--";
  const auto Total = static_cast<int64_t>(Seconds + 0.5);
  return eng::format("%02lld:%02lld:%02lld", static_cast<long long>(Total / 3600),
                     static_cast<long long>(Total / 60 % 60), static_cast<long long>(Total % 60));
}

// Share of Part in Whole, from 0 to 1. A total of zero or less, as before the sizes are known,
// gives 0 instead of a division by zero. The division is done in double because a float cannot
// hold large byte counts exactly; the clamp keeps the bar in range when Part exceeds Whole.
float Fraction(int64_t Part, int64_t Whole) {
  if (Whole <= 0) return 0.f;
  return std::clamp(static_cast<float>(static_cast<double>(Part) / static_cast<double>(Whole)), 0.f,
                    1.f);
}

}  // namespace

// Creates the whole tree once, in window coordinates of 1344 x 642. The name strings are part of
// the contract: the native class binds sub-widgets by them, so renaming one here breaks its use
// there. Siblings added later lie above earlier ones unless a zOrder says otherwise.
std::shared_ptr<Widget> WBP_MainUI_C::buildTree() {
  auto Root = std::make_shared<CanvasPanel>("Root");
  auto Background = MakeFill("Image_Background", kBackground);
  if (auto Picture = loadTexture("/Game/Blueprints/Common/Art/BG_Main.BG_Main")) {
    Background->setBrushFromTexture(std::move(Picture));
    // The dark fill is the fallback when the picture cannot be loaded. With a picture the tint
    // goes to white, since the dark colour would otherwise darken it.
    Background->setColorAndOpacity(Color{255, 255, 255, 255});
  }
  Stretch(Root->addChildToCanvas(Background));

  // Tool bar strip with the title; dragging it moves the window.
  auto Bar = MakeFill("Image_ToolBar", kToolBar);
  // Kept as a member because nativeConstruct hands this widget to the host as the window's drag
  // area.
  ToolBarStrip = Bar;
  Root->addChildAt(Bar, Rect{0, 0, 1344, 44});
  Root->addChildAt(
      MakeText("Text_Title", Text::fromString(GetGeneralProjectSettings().ProjectDisplayedTitle),
               16.f, kMuted),
      Rect{20, 11, 400, 22});
  // The tool bar over the strip: title, language, settings, minimise, close.
  if (const WidgetClass* ToolBarClass = loadWidgetClass(WBP_ToolBar_C::kAssetPath)) {
    // Both the class lookup and the creation may yield nothing; the window then simply keeps the
    // bare strip and title. The zOrder of 1 puts the tool bar's buttons over the strip that
    // occupies the same 44-unit band.
    if (auto ToolBar = createChildWidget(*ToolBarClass)) {
      Root->addChildAt(ToolBar, Rect{0, 0, 1344, WBP_ToolBar_C::kHeight})->zOrder = 1;
    }
  }

  Root->addChildAt(std::make_shared<Image>("Image_Logo"), Rect{60, 70, 360, 120});

  auto Announce = std::make_shared<CanvasPanel>("Group_Announce");
  AddFrame(*Announce, "Image_AnnounceFrame", Rect{0, 0, 560, 250});
  // The frame goes in before the operations panels, so that what they add to Announce is drawn on
  // top of it. They also receive Root, for content that belongs outside this group.
  AddOperationsPanels(*this, *Root, *Announce);
  Root->addChildAt(Announce, Rect{60, 206, 560, 250});

  Root->addChildAt(std::make_shared<ListView>("List_SNS"), Rect{60, 470, 560, 48});

  Root->addChildAt(MakeButton("Button_HotSpot", Loc("HotSpot", "Official site")),
                   Rect{1160, 60, 164, 34});

  // Pre-download button area.
  auto PreDownload = std::make_shared<CanvasPanel>("Group_PreDownload");
  // Page 0 is the mark for an offered pre-download and page 1 the mark for a finished one, so the
  // order of these two children has a meaning.
  auto Icon = std::make_shared<WidgetSwitcher>("WS_Icon");
  Icon->addChild(MakeFill("Image_PreDownloadOffered", kAccent));
  Icon->addChild(MakeFill("Image_PreDownloadDone", Color{120, 196, 140, 255}));
  PreDownload->addChildAt(Icon, Rect{0, 8, 16, 16});
  PreDownload->addChildAt(MakeButton("Btn_PreDownload", Loc("PreDownload", "Pre-download")),
                          Rect{24, 0, 160, 32});
  PreDownload->addChildAt(
      MakeText("Text_PreDownload", Loc("PreDownloadOffered", "The next version is ready"), 12.f,
               kMuted),
      Rect{0, 36, 330, 18});
  Root->addChildAt(PreDownload, Rect{1004, 384, 330, 56});

  // Progress area: state, speed, time left and the bar.
  auto Progress = std::make_shared<CanvasPanel>("Group_DownloadProgress");
  // Starts hidden. ShowProgress opens it for a running view, and ShowContinueDownloadUI opens it
  // for a paused download without any view.
  Progress->setVisibility(Visibility::Collapsed);
  TextProgressState = MakeText("Text_ProgressState", Text(), 14.f, kText);
  Progress->addChildAt(TextProgressState, Rect{0, 0, 420, 22});
  TextProgressSpeed = MakeText("Text_ProgressSpeed", Text(), 13.f, kMuted, HAlign::Right);
  Progress->addChildAt(TextProgressSpeed, Rect{430, 0, 200, 22});
  TextProgressTimeLeft = MakeText("Text_ProgressTimeLeft", Text(), 13.f, kMuted, HAlign::Right);
  Progress->addChildAt(TextProgressTimeLeft, Rect{640, 0, 260, 22});
  // The type needs its full name here: inside this class the plain name ProgressBar means the
  // member, which hides the type brought in by the using directive.
  ProgressBar = std::make_shared<eng::ui::ProgressBar>("ProgressBar_Download");
  ProgressBar->setFillColorAndOpacity(kAccent);
  Progress->addChildAt(ProgressBar, Rect{0, 28, 900, 10});
  ButtonPreDownloadToggle = std::make_shared<Button>("Button_PreDownloadToggle");
  ButtonPreDownloadToggle->setStyle(kPlainStyle);
  // The caption is held in a member, because RefreshPreDownload switches it between Pause and
  // Resume.
  TextPreDownloadToggle =
      MakeText("Text_PreDownloadToggle", Loc("Pause", "Pause"), 12.f, kText, HAlign::Center);
  ButtonPreDownloadToggle->setContent(TextPreDownloadToggle);
  ButtonPreDownloadToggle->setVisibility(Visibility::Collapsed);
  Progress->addChildAt(ButtonPreDownloadToggle, Rect{910, 20, 80, 26});
  Root->addChildAt(Progress, Rect{60, 530, 1000, 46});

  // Start area: the six pages.
  auto Switcher = std::make_shared<WidgetSwitcher>("WidgetSwitcher_Start");
  ButtonGetGame =
      MakeButton("Button_GetGame", Loc("DownloadGame", "Download Game"), "Text_GetGame", true, 20);
  Switcher->addChild(ButtonGetGame);
  Switcher->addChild(
      MakeButton("Button_Start", Loc("StartGame", "Start Game"), "Text_StartGame", true, 20));
  ButtonContinue = MakeButton("Button_Continue", Loc("ContinueDownload", "Continue Download"),
                              "Text_Continue", true, 18);
  Switcher->addChild(ButtonContinue);
  auto Downloading = std::make_shared<CanvasPanel>("Page_Downloading");
  AddFrame(*Downloading, "Image_DownloadingFrame", Rect{0, 0, 280, 64});
  TextDownloadingState =
      MakeText("Text_DownloadingState", Loc("Downloading", "Downloading"), 16.f, kText);
  Downloading->addChildAt(TextDownloadingState, Rect{16, 20, 150, 24});
  ButtonPause = MakeButton("Button_Pause", Loc("Pause", "Pause"));
  Downloading->addChildAt(ButtonPause, Rect{176, 14, 92, 36});
  Switcher->addChild(Downloading);
  auto Extracting = std::make_shared<CanvasPanel>("Page_Extracting");
  AddFrame(*Extracting, "Image_ExtractingFrame", Rect{0, 0, 280, 64});
  // Receives the same text as the progress area's state line; RefreshExtract writes both.
  TextExtractState =
      MakeText("Text_ExtractState", Loc("Installing", "Installing"), 16.f, kText, HAlign::Center);
  Extracting->addChildAt(TextExtractState, Rect{10, 20, 260, 24});
  Switcher->addChild(Extracting);
  auto Vertifying = std::make_shared<CanvasPanel>("Page_Vertifying");
  AddFrame(*Vertifying, "Image_VertifyingFrame", Rect{0, 0, 280, 64});
  Vertifying->addChildAt(MakeText("Text_Vertifying", GetVertifyText(), 16.f, kText, HAlign::Center),
                         Rect{10, 8, 260, 24});
  TextVertifyCount = MakeText("Text_VertifyCount", Text(), 13.f, kMuted, HAlign::Center);
  Vertifying->addChildAt(TextVertifyCount, Rect{10, 34, 260, 20});
  Switcher->addChild(Vertifying);
  Switcher->setActiveWidgetIndex(StartPage_Download);
  Root->addChildAt(Switcher, Rect{1004, 474, 280, 64});

  // A horizontal box rather than fixed rectangles, so the amounts can change width without running
  // into the next label. The spaces inside the label texts provide the gaps, and translations need
  // to keep them.
  auto Space = std::make_shared<HorizontalBox>("HB_Space");
  Space->addChildToBox(
      MakeText("Text_SpaceNeededLabel", Loc("SpaceNeeded", "Needed "), 12.f, kMuted));
  Space->addChildToBox(MakeText("Text_CostSpace", Text(), 12.f, kText));
  Space->addChildToBox(MakeText("Text_SpaceFreeLabel", Loc("SpaceFree", "   Free "), 12.f, kMuted));
  Space->addChildToBox(MakeText("Text_HaveSpace", Text(), 12.f, kText));
  Root->addChildAt(Space, Rect{1004, 546, 330, 18});
  Root->addChildAt(MakeText("Text_Version", Text(), 12.f, kMuted), Rect{1004, 450, 330, 18});

  // The folder line.
  Root->addChildAt(MakeText("Text_PathLabel", Loc("GameFolder", "Game folder:"), 12.f, kMuted),
                   Rect{60, 600, 90, 18});
  Root->addChildAt(MakeText("Text_Path", Text(), 12.f, kText), Rect{150, 600, 560, 18});
  // The empty caption name and the false are the defaults, spelled out just to reach the font size
  // argument.
  Root->addChildAt(
      MakeButton("Button_ChangePath", Loc("ChangePath", "Change folder"), {}, false, 13.f),
      Rect{724, 594, 140, 30});
  Root->addChildAt(
      MakeCheckBox("CheckBox_DX11", MakeText("Text_DX11", Loc("DX11", "DirectX 11"), 12.f, kText)),
      Rect{884, 598, 130, 22});

  // Further settings: the button and its drop-down menu.
  auto MoreButton = std::make_shared<CanvasPanel>("Group_MoreSettingBtn");
  MoreButton->addChildAt(MakeButton("Btn_MoreSetting", Text::fromString("..."), {}, false, 18.f),
                         Rect{0, 0, 44, 64});
  Root->addChildAt(MoreButton, Rect{1290, 474, 44, 64});
  // The menu opens upwards from its button: it ends at 338 + 132 = 470, four units above the
  // button at 474, and both share the right edge 1334. It overlaps the pre-download group, hence
  // the zOrder of 5. Its three entries are 38 high and 43 apart.
  auto More = std::make_shared<CanvasPanel>("Group_MoreSetting");
  More->setVisibility(Visibility::Collapsed);
  AddFrame(*More, "Image_MoreSettingFrame", Rect{0, 0, 200, 132});
  auto Repair = std::make_shared<CanvasPanel>("Group_Repair");
  Repair->addChildAt(MakeButton("Btn_Repair", Loc("Repair", "Repair game")), Rect{0, 0, 192, 38});
  More->addChildAt(Repair, Rect{4, 4, 192, 38});
  auto Installed = std::make_shared<CanvasPanel>("Group_InstalledLocation");
  Installed->addChildAt(MakeButton("Btn_InstalledLocation", Loc("Locate", "Locate game")),
                        Rect{0, 0, 192, 38});
  More->addChildAt(Installed, Rect{4, 47, 192, 38});
  More->addChildAt(MakeButton("Btn_ChoosePath", Loc("ChoosePath", "Choose folder")),
                   Rect{4, 90, 192, 38});
  Root->addChildAt(More, Rect{1134, 338, 200, 132})->zOrder = 5;

  // Tips panel: page 0 a text, page 1 the close choice.
  auto Tips = std::make_shared<CanvasPanel>("Panel_MainUITips");
  Tips->setVisibility(Visibility::Collapsed);
  Stretch(Tips->addChildToCanvas(MakeFill("Image_TipsShade", Color{0, 0, 0, 160})));
  AddFrame(*Tips, "Image_TipsFrame", Rect{272, 176, 800, 290});
  Tips->addChildAt(MakeFill("Image_TipsAccent", kAccent), Rect{273, 177, 798, 3});
  Tips->addChildAt(MakeText("Text_MainUITipsTitle", Text(), 20.f, kAccent),
                   Rect{302, 196, 740, 30});
  auto Body = std::make_shared<WidgetSwitcher>("WS_Content");
  Body->addChild(MakeText("Text_MainUITipsDesc", Text(), 14.f, kText));
  auto Close = std::make_shared<SizeBox>("Group_CloseUITipsDesc");
  auto Choices = std::make_shared<VerticalBox>("VB_CloseChoices");
  // Adds one labelled check box per call. It captures the local Choices by reference, so it must
  // not outlive this function. Left alignment keeps the box from stretching over the full 740
  // units, where a click far from the label would still count.
  auto AddChoice = [&](const char* Box, const char* Label, Text Caption) {
    BoxSlot* Slot =
        Choices->addChildToBox(MakeCheckBox(Box, MakeText(Label, std::move(Caption), 15.f, kText)));
    Slot->padding = Margin{0, 6, 0, 6};
    Slot->hAlign = HAlign::Left;
  };
  AddChoice("CheckBox_Minimize", "Text_Minimize",
            Loc("MinimizeToSystem", "minimize to system tray"));
  AddChoice("CheckBox_Exit", "Text_Exit", Loc("ExitLauncher", "Exit Launcher"));
  AddChoice("CheckBox_NoMoreRestrictions", "Text_NoMoreRestrictions",
            Loc("DoNotMoreRestrictions", "don't remind me again"));
  Close->setContent(Choices);
  Body->addChild(Close);
  Tips->addChildAt(Body, Rect{302, 240, 740, 140});
  Tips->addChildAt(MakeButton("Button_Cancel", Loc("Cancel", "Cancel"), "Text_Cancel"),
                   Rect{482, 400, 180, 40});
  Tips->addChildAt(MakeButton("Button_Ensure", Loc("Ensure", "Ensure"), "Text_Ensure", true),
                   Rect{682, 400, 180, 40});
  Root->addChildAt(Tips, Rect{0, 0, 1344, 642})->zOrder = 10;

  // Pre-download confirmation.
  auto Pre = std::make_shared<CanvasPanel>("Panel_MainUITips_PreDownload");
  Pre->setVisibility(Visibility::Collapsed);
  Stretch(Pre->addChildToCanvas(MakeFill("Image_PreDownloadShade", Color{0, 0, 0, 160})));
  AddFrame(*Pre, "Image_PreDownloadFrame", Rect{372, 176, 600, 290});
  Pre->addChildAt(MakeFill("Image_PreDownloadAccent", kAccent), Rect{373, 177, 598, 3});
  Pre->addChildAt(
      MakeText("Text_PreDownloadTitle", Loc("PreDownloadTitle", "Pre-download"), 20.f, kAccent),
      Rect{402, 196, 540, 30});
  Pre->addChildAt(MakeText("Text_PreDownloadSizeLabel",
                           Loc("PreDownloadSize", "Size of the next version:"), 14.f, kMuted),
                  Rect{402, 246, 260, 24});
  Pre->addChildAt(MakeText("Text_PreDownloadTipsDescNum01", Text(), 14.f, kText),
                  Rect{672, 246, 270, 24});
  Pre->addChildAt(MakeText("Text_PreDownloadFreeLabel",
                           Loc("PreDownloadFree", "Free space on the disk:"), 14.f, kMuted),
                  Rect{402, 280, 260, 24});
  Pre->addChildAt(MakeText("Text_PreDownloadTipsDescNum02", Text(), 14.f, kText),
                  Rect{672, 280, 270, 24});
  Pre->addChildAt(
      MakeText("Text_PreDownloadTipsDesc_7",
               Loc("PreDownloadNoSpace", "There is not enough space on the disk."), 14.f, kAccent),
      Rect{402, 320, 540, 24});
  Pre->addChildAt(MakeButton("Button_CancelPreDownload", Loc("Cancel", "Cancel")),
                  Rect{482, 400, 180, 40});
  Pre->addChildAt(MakeButton("Button_EnsurePreDownload", Loc("Ensure", "Ensure"), {}, true),
                  Rect{682, 400, 180, 40});
  Root->addChildAt(Pre, Rect{0, 0, 1344, 642})->zOrder = 11;
  return Root;
}

// Runs after buildTree, whose members it dereferences without checks. The base class goes first,
// so that inherited members such as Button_Start are ready before handlers are attached to them.
// The handlers capture a raw this, which is why the widget's own shared pointer goes along to
// addWeak.
void WBP_MainUI_C::nativeConstruct() {
  UUI_MainUI::nativeConstruct();
  if (UiHost* Host = UiHost::get()) Host->setWindowDragWidget(ToolBarStrip);
  std::shared_ptr<Widget> Self = shared_from_this();
  // The page changes only if DownloadGame reports a start; otherwise the download button stays in
  // place.
  ButtonGetGame->OnClicked.addWeak(Self, [this] {
    if (DownloadGame()) ShowDownloading();
  });
  Button_Start->OnClicked.addWeak(Self, [this] { StartGame(); });
  // The view is opened without checking whether the resume worked. ShowDownloading refreshes at
  // once, and RefreshDownload leaves the view again through InitMainUI if no download is active.
  ButtonContinue->OnClicked.addWeak(Self, [this] {
    ResumeDownload();
    ShowDownloading();
  });
  // A click within the cooldown is dropped. After an accepted one the text stays at "Pausing"
  // until RefreshDownload notices that the download has gone idle, because pausing need not take
  // effect immediately.
  ButtonPause->OnClicked.addWeak(Self, [this] {
    if (!CheckPauseCooldown()) return;
    PauseDownload();
    TextDownloadingState->setText(Loc("Pausing", "Pausing"));
  });
  ButtonPreDownloadToggle->OnClicked.addWeak(Self, [this] {
    UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
    // Decides by the live flag and not by the caption, which may lag behind by up to one refresh
    // period.
    if (Update && Update->bPreDownloading) {
      PausePreDownload();
    } else {
      ResumePreDownload();
    }
  });
  Button_HotSpot->OnClicked.addWeak(Self, [this] { OnClickHotSpot(); });
}

void WBP_MainUI_C::nativeTick(float DeltaSeconds) {
  UUI_MainUI::nativeTick(DeltaSeconds);
  if (ProgressView == EProgressView::None) return;
  // Time is added on every tick with an open view, before the early return below, so that
  // SampleSpeed divides by real elapsed time. Counting only on refreshes would lose the ticks in
  // between and overstate the speed.
  SampleSeconds += DeltaSeconds;
  RefreshClock += DeltaSeconds;
  if (RefreshClock < kRefreshSeconds) return;
  // Reset to zero instead of subtracting the period, so intervals are at least 0.25 s: with ticks
  // of 0.1 s a refresh comes every third tick, after 0.3 s.
  RefreshClock = 0.f;
  RefreshProgress();
}

// The single place that changes ProgressView. It drops the speed sample, so figures of one view
// never leak into the next, and clears the speed and time texts because some views never write
// them. The last step refreshes at once, and that refresh may call back into this method; None
// does not refresh, which ends the chain.
void WBP_MainUI_C::ShowProgress(EProgressView View) {
  ProgressView = View;
  RefreshClock = 0.f;
  SampleBytes = -1;
  SampleWindow = 0.0;
  Speed = 0.0;
  Group_DownloadProgress->setVisibility(View == EProgressView::None ? Visibility::Collapsed
                                                                    : Visibility::Visible);
  ButtonPreDownloadToggle->setVisibility(
      View == EProgressView::PreDownload ? Visibility::Visible : Visibility::Collapsed);
  TextProgressSpeed->setText(Text());
  TextProgressTimeLeft->setText(Text());
  if (View != EProgressView::None) RefreshProgress();
}

// The page is set before ShowProgress, whose immediate refresh can already move on to the
// extracting page or back through InitMainUI. Setting it afterwards would overwrite that newer
// choice.
void WBP_MainUI_C::ShowDownloading() {
  WidgetSwitcher_Start->setActiveWidgetIndex(StartPage_Downloading);
  TextDownloadingState->setText(Loc("Downloading", "Downloading"));
  ShowProgress(EProgressView::Download);
}

// Needs SampleSeconds to be running. Suppose the sample was taken at 10.0 s with 4,000,000 bytes:
// calls before 11.0 s return the previous speed, and a call at 11.0 s with 6,500,000 bytes gives
// 2,500,000 bytes per second and starts the next window.
double WBP_MainUI_C::SampleSpeed(int64_t Bytes) {
  // A negative SampleBytes means there is no sample yet. A size smaller than the sample, as after
  // a restarted download, also begins a new window, since the difference would give a negative
  // speed.
  if (SampleBytes < 0 || Bytes < SampleBytes) {
    SampleBytes = Bytes;
    SampleWindow = SampleSeconds;
    return Speed;
  }
  const double Elapsed = SampleSeconds - SampleWindow;
  if (Elapsed >= 1.0) {
    Speed = static_cast<double>(Bytes - SampleBytes) / Elapsed;
    SampleBytes = Bytes;
    SampleWindow = SampleSeconds;
  }
  return Speed;
}

void WBP_MainUI_C::RefreshProgress() {
  switch (ProgressView) {
    case EProgressView::Download:
      RefreshDownload();
      break;
    case EProgressView::Extract:
      RefreshExtract();
      break;
    case EProgressView::Vertify:
      RefreshVertify();
      break;
    case EProgressView::PreDownload:
      RefreshPreDownload();
      break;
    case EProgressView::None:
      break;
  }
}

void WBP_MainUI_C::RefreshDownload() {
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  if (!Update) return;
  // Tested before the idle check: once unpacking has begun the view must go on to the
  // installation, even if the checking flag is already down.
  if (Update->bUnZiping) {
    OnDownloadSuccess();
    return;
  }
  if (!Update->bGameChecking && !IsWaitingForDownloadIdle()) {
    // The download ended without the installation (paused, failed, or nothing to fetch).
    ShowProgress(EProgressView::None);
    InitMainUI();
    return;
  }
  const int64_t Current = Update->GameCurrentSize;
  const int64_t Total = Update->GameTotalSize;
  const float Done = Fraction(Current, Total);
  ProgressBar->setPercent(Done);
  // Without a total there is no percentage and no time left. Returning here also keeps the speed
  // sample from starting before the sizes are known.
  if (Total <= 0) {
    TextProgressState->setText(Loc("DownloadPreparing", "Preparing the download"));
    return;
  }
  TextProgressState->setText(Text::fromString(
      eng::format("%s %.1f%%  (%s / %s)", Loc("Downloaded", "Downloaded").toString().c_str(),
                  static_cast<double>(Done) * 100.0, FormatByteSize(Current).c_str(),
                  FormatByteSize(Total).c_str())));
  const double BytesPerSecond = SampleSpeed(Current);
  TextProgressSpeed->setText(
      Text::fromString(FormatByteSize(static_cast<int64_t>(BytesPerSecond)) + "/s"));
  // Until the first one-second window is complete the speed is 0, and -1 makes FormatClock print
  // dashes. With 600,000,000 bytes left at 5,000,000 per second the result is 120 s, shown as
  // 00:02:00.
  const double Left =
      BytesPerSecond > 0 ? static_cast<double>(Total - Current) / BytesPerSecond : -1.0;
  TextProgressTimeLeft->setText(
      Text::fromString(Loc("TimeLeft", "Time left").toString() + " " + FormatClock(Left)));
}

void WBP_MainUI_C::RefreshExtract() {
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  if (!Update) return;
  // Both flags must be down. While bGameChecking is still set the view stays open, even if
  // unpacking has not started or has just ended.
  if (!Update->bUnZiping && !Update->bGameChecking) {
    // Installed (the start page follows), or failed (its tip is shown).
    ShowProgress(EProgressView::None);
    InitMainUI();
    return;
  }
  // Read once into a local, so the bar and both texts show the same number even if the counter
  // moves meanwhile.
  const int32_t Percent = std::clamp(Update->Percentage.load(), 0, 100);
  ProgressBar->setPercent(static_cast<float>(Percent) / 100.f);
  const FString State = eng::format("%s %d%%", Loc("Installing", "Installing").toString().c_str(),
                                    static_cast<int>(Percent));
  TextProgressState->setText(Text::fromString(State));
  TextExtractState->setText(Text::fromString(State));
}

// Has no end condition of its own; OnVertifyFinish_Lua closes the view. With 30 of 120 files done
// the bar stands at 0.25 and the text reads "30 / 120"; with a total of 0 the bar stays empty.
void WBP_MainUI_C::RefreshVertify() {
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  if (!Update) return;
  const int32_t Done = Update->VertifySuccessAssetCount.load();
  const int32_t Total = Update->VertifyAssetCount;
  ProgressBar->setPercent(Fraction(Done, Total));
  const FString Count = eng::format("%d / %d", static_cast<int>(Done), static_cast<int>(Total));
  TextVertifyCount->setText(Text::fromString(Count));
  TextProgressState->setText(Text::fromString(GetVertifyText().toString() + "  " + Count));
}

void WBP_MainUI_C::RefreshPreDownload() {
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  if (!Update) return;
  // The finished text is written to the button area, which stays visible after the progress area
  // is collapsed.
  if (Update->bPreDownloadSuccess) {
    Text_PreDownload->setText(Loc("PreDownloadDone", "Pre-download complete"));
    ShowProgress(EProgressView::None);
    return;
  }
  const int64_t Current = Update->PreGameCurrentSize;
  const int64_t Total = Update->PreGameTotalSize;
  const float Done = Fraction(Current, Total);
  ProgressBar->setPercent(Done);
  const bool bRunning = Update->bPreDownloading;
  TextPreDownloadToggle->setText(bRunning ? Loc("Pause", "Pause") : Loc("Resume", "Resume"));
  // The c_str() pointers refer to temporaries that live until the end of this full expression.
  // They are valid during the format call but must not be stored in a variable first.
  const FString State = eng::format(
      "%s %.1f%%  (%s / %s)",
      (bRunning ? Loc("PreDownloading", "Pre-downloading") : Loc("PreDownloadPaused", "Paused"))
          .toString()
          .c_str(),
      static_cast<double>(Done) * 100.0, FormatByteSize(Current).c_str(),
      FormatByteSize(Total).c_str());
  TextProgressState->setText(Text::fromString(State));
  Text_PreDownload->setText(Text::fromString(State));
  // A paused pre-download keeps its view, so the toggle stays reachable for resuming; only the
  // speed and time are blanked.
  if (!bRunning) {
    TextProgressSpeed->setText(Text());
    TextProgressTimeLeft->setText(Text());
    return;
  }
  const double BytesPerSecond = SampleSpeed(Current);
  TextProgressSpeed->setText(
      Text::fromString(FormatByteSize(static_cast<int64_t>(BytesPerSecond)) + "/s"));
}

// On the continue page the area stays open although no view runs, because ShowContinueDownloadUI
// may have filled it with the figures of a paused download.
void WBP_MainUI_C::InitMainUI_BP() {
  // The progress area belongs to a running view or to the continue page.
  if (ProgressView == EProgressView::None &&
      WidgetSwitcher_Start->getActiveWidgetIndex() != StartPage_Continue) {
    Group_DownloadProgress->setVisibility(Visibility::Collapsed);
  }
}

// Also called by RefreshDownload when it sees the unpacking flag. As in ShowDownloading, the page
// has to be chosen before the view is opened.
void WBP_MainUI_C::OnDownloadSuccess() {
  WidgetSwitcher_Start->setActiveWidgetIndex(StartPage_Extracting);
  ShowProgress(EProgressView::Extract);
}

void WBP_MainUI_C::OnGameExit() {
  SetStartGameEnable();
  InitMainUI();
}

void WBP_MainUI_C::OnVertifyStart_Lua() {
  ShowProgress(EProgressView::Vertify);
}

// Closes the view for either result and leaves the start page as it is.
void WBP_MainUI_C::OnVertifyFinish_Lua(bool bSuccess) {
  ShowProgress(EProgressView::None);
}

void WBP_MainUI_C::SetMoreSettingsChangeLocationBtnEnable(bool bEnable) {
  Btn_InstalledLocation->setIsEnabled(bEnable);
  Btn_ChoosePath->setIsEnabled(bEnable);
}

void WBP_MainUI_C::SetMoreSettingsEnabled(bool bEnable) {
  Btn_MoreSetting->setIsEnabled(bEnable);
  // A disabled button could no longer close an open menu, so the menu is collapsed with it.
  // Enabling does not open it again.
  if (!bEnable) Group_MoreSetting->setVisibility(Visibility::Collapsed);
}

void WBP_MainUI_C::SetStartGameDisable() {
  Button_Start->setIsEnabled(false);
}

void WBP_MainUI_C::SetStartGameEnable() {
  Button_Start->setIsEnabled(true);
}

void WBP_MainUI_C::SetVertifyBtnEnable(bool bEnable) {
  Btn_Repair->setIsEnabled(bEnable);
}

// Shows fixed figures without setting a view. With ProgressView at None nativeTick returns early,
// so nothing overwrites them. The toggle is hidden because it controls the pre-download and not
// this download.
void WBP_MainUI_C::ShowContinueDownloadUI(int64_t CurrentSize, int64_t TotalSize) {
  Group_DownloadProgress->setVisibility(Visibility::Visible);
  ButtonPreDownloadToggle->setVisibility(Visibility::Collapsed);
  ProgressBar->setPercent(Fraction(CurrentSize, TotalSize));
  TextProgressState->setText(Text::fromString(
      eng::format("%s  (%s / %s)", Loc("DownloadPaused", "Download paused").toString().c_str(),
                  FormatByteSize(CurrentSize).c_str(), FormatByteSize(TotalSize).c_str())));
  TextProgressSpeed->setText(Text());
  TextProgressTimeLeft->setText(Text());
}

// Passes the result of DownloadGame on to the caller and leaves the window unchanged on false.
bool WBP_MainUI_C::StartDownload() {
  const bool bStarted = DownloadGame();
  if (bStarted) ShowDownloading();
  return bStarted;
}

// Opens the view and answers true in any case, even if the first refresh finds the pre-download
// complete and closes the view again.
bool WBP_MainUI_C::StartPreDownload() {
  ShowProgress(EProgressView::PreDownload);
  return true;
}

void WBP_MainUI_C::SetSNSInfos(bool bGlobalPak) {
  ShowSocialLinks(*List_SNS, SNSInfos);
}

}  // namespace content

/*
 * Builds the settings panel in code and handles its buttons, language list and message area. The
 * constructor fills the map from language code to display name, buildTree lays out the rows and
 * keeps the buttons, and nativeConstruct connects them and shows the current language. A picked
 * language is held in SelectedLanguage and changes nothing else than the panel's own display; the
 * save button is what calls SaveSettings, while cancel and the close button just call Close.
 */
#include "content/WBP_Settings.h"

#include "content/ContentStyle.h"
#include "engine/ui/EditableText.h"
#include "engine/ui/WidgetSwitcher.h"
#include "launcher/update/CommonFunctionLibrary.h"

using namespace eng::ui;

namespace content {
namespace {

Text Loc(const char* Key, const char* Source) {
  return Text::localized("Settings", Key, Source);
}

// Centred on the 1344 x 642 window: 352 + 640 + 352 = 1344 and 61 + 520 + 61 = 642. The other
// positions of the panel derive from it, so moving the frame moves its content along.
constexpr Rect kFrame{352, 61, 640, 520};
constexpr float kLabelX = kFrame.x + 32;
constexpr float kValueX = kFrame.x + 250;

// Top of a settings row. Row 0 starts at 61 + 76 = 137 and each further row is 46 lower, so row 5
// is at 367 and row 6 at 413.
float RowY(int Row) {
  return kFrame.y + 76 + Row * 46;
}

std::shared_ptr<EditableText> MakeField(const std::string& Name) {
  auto Field = std::make_shared<EditableText>(Name);
  Field->setFontSize(14.f);
  return Field;
}

}  // namespace

WBP_Settings_C::WBP_Settings_C() {
  // Filled in the constructor, so that the lookups in nativeConstruct and SelectLanguage find the
  // names ready.
  for (const char* Code : kLauncherLanguages) LanguageMap.put(Code, LanguageDisplayName(Code));
}

std::shared_ptr<Widget> WBP_Settings_C::buildTree() {
  auto Root = std::make_shared<CanvasPanel>("Root");
  StretchSlot(Root->addChildToCanvas(MakeFill("Image_Shade", kShade)));
  Root->addChildAt(MakeFill("Image_Frame", kPanel), kFrame);
  Root->addChildAt(MakeFill("Image_FrameAccent", kAccent), Rect{kFrame.x, kFrame.y, kFrame.w, 4});
  Root->addChildAt(MakeText("Text_Title", Loc("Title", "Settings"), 20.f, kAccent),
                   Rect{kLabelX, kFrame.y + 22, 400, 30});
  Btn_Close = MakeButton("Btn_Close", Text::fromString("X"));
  Root->addChildAt(Btn_Close, Rect{kFrame.x + kFrame.w - 48, kFrame.y + 16, 32, 32});

  // Captures Root by reference and is used only while this function runs. The offset of 4 lines
  // the text up with the 28-unit controls of the same row.
  auto Label = [&](int Row, const char* Key, const char* Source) {
    Root->addChildAt(MakeText("", Loc(Key, Source), 14.f, kMuted),
                     Rect{kLabelX, RowY(Row) + 4, 210, 22});
  };

  // Row 0-1: start at logon, reopen after the game.
  Label(0, "Startup", "Startup");
  Root->addChildAt(
      MakeCheckBox("CheckBox_AutoSetup", Loc("AutoSetup", "Start the launcher at logon")),
      Rect{kValueX, RowY(0), 340, 28});
  Label(1, "GameExit", "After the game exits");
  Root->addChildAt(
      MakeCheckBox("CheckBox_ExitGameOpen", Loc("ExitGameOpen", "Show the launcher again")),
      Rect{kValueX, RowY(1), 340, 28});

  // Row 2: the close choice.
  Label(2, "OnClose", "When closing");
  Root->addChildAt(MakeCheckBox("CheckBox_Minimize", Loc("Minimize", "Minimize to tray")),
                   Rect{kValueX, RowY(2), 170, 28});
  Root->addChildAt(MakeCheckBox("CheckBox_Exit", Loc("Exit", "Exit the launcher")),
                   Rect{kValueX + 180, RowY(2), 170, 28});

  // Row 3: the speed limit.
  Label(3, "DownloadSpeed", "Download speed");
  Root->addChildAt(MakeCheckBox("CheckBox_UnLimit", Loc("UnLimit", "Unlimited")),
                   Rect{kValueX, RowY(3), 120, 28});
  Root->addChildAt(MakeCheckBox("CheckBox_Limit", Loc("Limit", "Limit to")),
                   Rect{kValueX + 124, RowY(3), 100, 28});
  // The editable text brings no background of its own here, so a fill lies behind it and has to be
  // added first. The field is inset by 6 and 3 units to keep the text off the edge.
  Root->addChildAt(MakeFill("Image_LimitField", kField), Rect{kValueX + 228, RowY(3), 80, 28});
  Root->addChildAt(MakeField("EditableText_Limit"), Rect{kValueX + 234, RowY(3) + 3, 70, 22});
  Root->addChildAt(MakeText("", Text::fromString("KB/s"), 14.f, kMuted),
                   Rect{kValueX + 314, RowY(3) + 4, 50, 22});

  // Row 4: the game folder.
  Label(4, "GameFolder", "Game folder");
  Root->addChildAt(MakeFill("Image_LocationField", kField), Rect{kValueX, RowY(4), 250, 28});
  Root->addChildAt(MakeField("EditableText_SetupLocation"),
                   Rect{kValueX + 6, RowY(4) + 3, 238, 22});
  Btn_ChangeLocation = MakeButton("Btn_ChangeLocation", Loc("ChangeLocation", "Change"));
  Root->addChildAt(Btn_ChangeLocation, Rect{kValueX + 258, RowY(4), 100, 28});

  // Row 5: the language; its list opens below the button.
  Label(5, "Language", "Language");
  auto LanguageButton = std::make_shared<Button>("Btn_ChangeLauncherLang");
  Text_SelectedLanguage = MakeText("Text_SelectedLanguage", Text(), 14.f);
  auto LanguageRow = std::make_shared<CanvasPanel>("Group_SelectedLanguage");
  // The row sits inside the button, so it must not take the click that is meant for the button
  // around it.
  LanguageRow->setVisibility(Visibility::SelfHitTestInvisible);
  LanguageRow->addChildAt(Text_SelectedLanguage, Rect{10, 3, 200, 22});
  LanguageRow->addChildAt(MakeText("", Text::fromString("v"), 13.f, kMuted), Rect{226, 4, 16, 20});
  LanguageButton->setContent(LanguageRow);
  Root->addChildAt(LanguageButton, Rect{kValueX, RowY(5), 250, 28});

  // Row 6: version and update check.
  Label(6, "LauncherVersion", "Launcher version");
  Root->addChildAt(MakeText("Text_RealVersion", Text(), 14.f), Rect{kValueX, RowY(6) + 4, 140, 22});
  Btn_CheckUpdate = MakeButton("Btn_CheckUpdate", Loc("CheckUpdate", "Check for updates"));
  Root->addChildAt(Btn_CheckUpdate, Rect{kValueX + 168, RowY(6), 190, 28});

  // Save and cancel.
  Btn_Cancel = MakeButton("Btn_Cancel", Loc("Cancel", "Cancel"));
  Root->addChildAt(Btn_Cancel,
                   Rect{kFrame.x + kFrame.w / 2 - 200, kFrame.y + kFrame.h - 64, 180, 40});
  Btn_Save = MakeButton("Btn_Save", Loc("Save", "Save"));
  Btn_Save->setStyle(kAccentButton);
  Root->addChildAt(Btn_Save, Rect{kFrame.x + kFrame.w / 2 + 20, kFrame.y + kFrame.h - 64, 180, 40});

  // The language chooser: page 0 nothing, page 1 the list.
  auto Switcher = std::make_shared<WidgetSwitcher>("WidgetSwitcher_ChangeLauncherLang");
  auto Current = std::make_shared<CanvasPanel>("Group_LauncherLang");
  Current->setVisibility(Visibility::SelfHitTestInvisible);
  Switcher->addChild(Current);
  auto Others = std::make_shared<CanvasPanel>("Group_OtherLanguage");
  // Room for six entries of 30 units plus a margin of 2 at the top and bottom, 184 in all. The
  // switcher's own rectangle below repeats this height, so a longer language list needs both
  // changed.
  Others->addChildAt(MakeFill("Image_LanguageList", kBar), Rect{0, 0, 250, 6 * 30 + 4});
  float Y = 2;
  for (const char* Code : kLauncherLanguages) {
    auto Entry = MakeButton(std::string("Btn_Language_") + Code,
                            Text::fromString(LanguageDisplayName(Code)));
    Others->addChildAt(Entry, Rect{2, Y, 246, 28});
    // Keeps each code with its button, so nativeConstruct can connect the entries without parsing
    // widget names.
    LanguageButtons.emplace_back(Code, Entry);
    Y += 30;
  }
  Switcher->addChild(Others);
  // The switcher's rectangle starts at 367 + 30 = 397 and reaches 581, over the version row and
  // part of the save button. While the list is closed it must let clicks through to them; the
  // zOrder of 5 puts the open list above them.
  Switcher->setVisibility(Visibility::SelfHitTestInvisible);
  Root->addChildAt(Switcher, Rect{kValueX, RowY(5) + 30, 250, 6 * 30 + 4})->zOrder = 5;

  // The message area, above everything of the panel.
  auto Message = std::make_shared<CanvasPanel>("Group_Message");
  Message->setVisibility(Visibility::Collapsed);
  StretchSlot(Message->addChildToCanvas(MakeFill("Image_MessageShade", kShade)));
  const Rect Box{kFrame.x + 100, kFrame.y + 150, kFrame.w - 200, 200};
  Message->addChildAt(MakeFill("Image_MessageFrame", kPanel), Box);
  Message->addChildAt(MakeFill("Image_MessageAccent", kAccent), Rect{Box.x, Box.y, Box.w, 3});
  Message->addChildAt(MakeText("Text_CheckUpdateTipsTitle", Text(), 18.f, kAccent),
                      Rect{Box.x + 24, Box.y + 20, Box.w - 48, 26});
  auto Desc = MakeText("Text_CheckUpdateTipsDesc", Text(), 14.f);
  Message->addChildAt(Desc, Rect{Box.x + 24, Box.y + 60, Box.w - 48, 60});
  auto CancelGroup = std::make_shared<CanvasPanel>("Group_Cancel_1");
  Btn_MessageCancel = MakeButton("Btn_MessageCancel", Loc("Cancel", "Cancel"));
  CancelGroup->addChildAt(Btn_MessageCancel, Rect{0, 0, 140, 36});
  Message->addChildAt(CancelGroup, Rect{Box.x + 40, Box.y + Box.h - 56, 140, 36});
  auto EnsureGroup = std::make_shared<CanvasPanel>("Group_Ensure_2");
  Btn_MessageOk = MakeButton("Btn_MessageOk", Loc("Ensure", "OK"));
  EnsureGroup->addChildAt(Btn_MessageOk, Rect{0, 0, 140, 36});
  Message->addChildAt(EnsureGroup, Rect{Box.x + (Box.w - 140) / 2, Box.y + Box.h - 56, 140, 36});
  Group_Message = Message;
  // Spans the whole window with a zOrder of 10, so the message and its shade also cover an open
  // language list.
  Root->addChildAt(Message, Rect{0, 0, 1344, 642})->zOrder = 10;
  return Root;
}

// Requires the tree from buildTree. The base class runs first, because inherited widgets are used
// further down.
void WBP_Settings_C::nativeConstruct() {
  UUI_Settings::nativeConstruct();
  auto Self = shared_from_this();
  Btn_Save->OnClicked.addWeak(Self, [this] { SaveSettings(); });
  Btn_Cancel->OnClicked.addWeak(Self, [this] { Close(); });
  Btn_Close->OnClicked.addWeak(Self, [this] { Close(); });
  Btn_ChangeLocation->OnClicked.addWeak(Self, [this] { ChangeGameLocation(); });
  Btn_CheckUpdate->OnClicked.addWeak(Self, [this] { TryUpdateLauncher(); });
  Btn_ChangeLauncherLang->OnClicked.addWeak(Self, [this] { OnClickChangeLauncherLang(); });
  // Both message buttons only hide the area; neither carries an answer back to whoever showed the
  // message.
  Btn_MessageOk->OnClicked.addWeak(Self, [this] { HideMessageArea(); });
  Btn_MessageCancel->OnClicked.addWeak(Self, [this] { HideMessageArea(); });
  for (const auto& [Code, Entry] : LanguageButtons) {
    // The init-capture stores a copy of the code in the handler. It also avoids capturing a
    // structured binding by name, which C++17 does not allow.
    Entry->OnClicked.addWeak(Self, [this, Code = Code] { SelectLanguage(Code); });
  }
  SelectedLanguage = UCommonFunctionLibrary::GetCurrentLanguage();
  const FString* Name = LanguageMap.find(SelectedLanguage);
  // A current language that is missing from the map is shown by its raw code, so the button is not
  // left blank.
  Text_SelectedLanguage->setText(Text::fromString(Name ? *Name : SelectedLanguage));
  WidgetSwitcher_ChangeLauncherLang->setActiveWidgetIndex(0);
}

FString WBP_Settings_C::GetCurrentSelectedLanguage() {
  return SelectedLanguage;
}

void WBP_Settings_C::OnClickChangeLauncherLang() {
  // Toggles the list: page 1 goes to 0, and any other index opens it.
  const bool bOpen = WidgetSwitcher_ChangeLauncherLang->getActiveWidgetIndex() == 1;
  WidgetSwitcher_ChangeLauncherLang->setActiveWidgetIndex(bOpen ? 0 : 1);
}

// Records the choice, updates the caption and closes the list. GetCurrentSelectedLanguage returns
// the new code from then on, even before anything is saved.
void WBP_Settings_C::SelectLanguage(const std::string& Code) {
  SelectedLanguage = Code;
  const FString* Name = LanguageMap.find(Code);
  Text_SelectedLanguage->setText(Text::fromString(Name ? *Name : Code));
  WidgetSwitcher_ChangeLauncherLang->setActiveWidgetIndex(0);
}

bool WBP_Settings_C::IsMessageShown() const {
  // Any state other than Collapsed counts as shown, which matches the two values that
  // ShowMessageArea and HideMessageArea set.
  return Group_Message->visibility() != Visibility::Collapsed;
}

void WBP_Settings_C::ShowMessageArea() {
  Group_Message->setVisibility(Visibility::Visible);
  // Set again on each call, in case the group was hidden for an earlier message; without it a
  // message could lack its confirming button. The cancel group is left as it is.
  Group_Ensure_2->setVisibility(Visibility::Visible);
}

void WBP_Settings_C::HideMessageArea() {
  Group_Message->setVisibility(Visibility::Collapsed);
}

}  // namespace content

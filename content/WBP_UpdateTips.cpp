#include "content/WBP_UpdateTips.h"

#include <string>
#include <vector>

#include "content/ContentStyle.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/VerticalBox.h"

using namespace eng::ui;

namespace content {
namespace {

Text Loc(const char* Key, const char* Source) {
  return Text::localized("UpdateTips", Key, Source);
}

// The text cut into lines of at most `Length` characters at blanks (a longer word is cut), with
// the text's own line breaks kept.
std::vector<std::string> WrapLines(const std::string& Content, std::size_t Length) {
  std::vector<std::string> Lines;
  for (const std::string& Paragraph : eng::split(Content, "\n", true)) {
    std::string Line;
    for (const std::string& Word : eng::split(Paragraph, " ", false)) {
      std::string Rest = Word;
      while (Rest.size() > Length) {
        if (!Line.empty()) Lines.push_back(Line), Line.clear();
        Lines.push_back(Rest.substr(0, Length));
        Rest = Rest.substr(Length);
      }
      if (!Line.empty() && Line.size() + 1 + Rest.size() > Length)
        Lines.push_back(Line), Line.clear();
      Line += (Line.empty() ? "" : " ") + Rest;
    }
    Lines.push_back(Line);
  }
  while (!Lines.empty() && eng::trim(Lines.back()).empty()) Lines.pop_back();
  return Lines;
}

}  // namespace

WBP_UpdateTips_C::WBP_UpdateTips_C() {
  for (const char* Code : {"en", "ja", "ko", "zh", "zh-Hant", "fr"}) LanguageMap.put(Code, Code);
}

std::shared_ptr<Widget> WBP_UpdateTips_C::buildTree() {
  auto Root = std::make_shared<CanvasPanel>("Root");
  StretchSlot(Root->addChildToCanvas(MakeFill("Image_Shade", kShade)));
  const Rect Frame{332, 121, 680, 400};
  Root->addChildAt(MakeFill("Image_Frame", kPanel), Frame);
  Root->addChildAt(MakeFill("Image_FrameAccent", kAccent), Rect{Frame.x, Frame.y, Frame.w, 4});
  Root->addChildAt(
      MakeText("Text_Title", Loc("Title", "A new launcher version is available"), 20.f, kAccent),
      Rect{Frame.x + 28, Frame.y + 22, 560, 30});
  Button_Close = MakeButton("Button_Close", Text::fromString("X"));
  Root->addChildAt(Button_Close, Rect{Frame.x + Frame.w - 48, Frame.y + 16, 32, 32});

  Text_Version = MakeText("Text_Version", Text(), 16.f);
  Root->addChildAt(Text_Version, Rect{Frame.x + 28, Frame.y + 64, 300, 24});
  Text_Date = MakeText("Text_Date", Text(), 14.f, kMuted);
  Root->addChildAt(Text_Date, Rect{Frame.x + 360, Frame.y + 66, 290, 22});
  Text_Date->setJustification(HAlign::Right);
  Root->addChildAt(MakeFill("Image_Rule", kRule),
                   Rect{Frame.x + 28, Frame.y + 96, Frame.w - 56, 1});

  VB_Content = std::make_shared<VerticalBox>("VB_Content");
  Root->addChildAt(VB_Content, Rect{Frame.x + 28, Frame.y + 108, Frame.w - 56, 190});

  Text_Error = MakeText("Text_Error", Text(), 14.f, kWarning);
  Text_Error->setVisibility(Visibility::Collapsed);
  Root->addChildAt(Text_Error, Rect{Frame.x + 28, Frame.y + 306, Frame.w - 56, 22});

  auto Ensure = MakeButton("Button_Ensure", Loc("UpdateNow", "Update now"), "Text_Ensure");
  Ensure->setStyle(kAccentButton);
  Root->addChildAt(Ensure, Rect{Frame.x + (Frame.w - 220) / 2, Frame.y + 338, 220, 44});
  return Root;
}

void WBP_UpdateTips_C::nativeConstruct() {
  UUI_UpdateTips::nativeConstruct();
  Button_Close->OnClicked.addWeak(shared_from_this(), [this] { Close(); });
}

void WBP_UpdateTips_C::ShowVersionAndContent(const FString& Version, const int64_t& Date,
                                             const FString& Content) {
  Text_Version->setText(Text::fromString(Loc("Version", "Version").toString() + " " + Version));
  if (Date >= 0) {
    const eng::DateTime When = eng::DateTime::fromUnixSeconds(Date);
    Text_Date->setText(
        Text::fromString(eng::format("%04d-%02d-%02d", When.year(), When.month(), When.day())));
    Text_Date->setVisibility(Visibility::Visible);
  } else {
    Text_Date->setVisibility(Visibility::Collapsed);
  }
  VB_Content->clearChildren();
  std::vector<std::string> Lines = WrapLines(Content, kLineLength);
  if (Lines.size() > kMaxLines) {
    Lines.resize(kMaxLines);
    Lines.back() += " ...";
  }
  for (const std::string& Line : Lines) {
    if (auto* Slot = VB_Content->addChildToBox(MakeText("", Text::fromString(Line), 14.f))) {
      Slot->padding = Margin{0, 0, 0, 5};
    }
  }
}

void WBP_UpdateTips_C::ShowListenerMissingTip() {
  Text_Error->setText(
      Loc("ListenerMissing", "The updater is missing. Please reinstall the launcher."));
  Text_Error->setVisibility(Visibility::Visible);
}

void WBP_UpdateTips_C::ShowListenerStartFailedTip() {
  Text_Error->setText(
      Loc("ListenerStartFailed", "The updater could not be started. Please try again."));
  Text_Error->setVisibility(Visibility::Visible);
}

}  // namespace content

/*
 * Builds a static screen, then wires its two buttons to handlers that come from the base class.
 * buildTree keeps no pointers, so nativeConstruct finds the buttons by name: the names link the
 * two methods and must match in both.
 */
#include "updater/content/WBP_Succeed.h"

#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextBlock.h"

using namespace eng::ui;

namespace updater::content {

namespace {

constexpr Color kBackground{18, 22, 30, 255};
constexpr Color kAccent{214, 164, 64, 255};

Text Loc(const char* Key, const char* Source) {
  return Text::localized("ZelanLauncher", Key, Source);
}

std::shared_ptr<TextBlock> MakeText(const std::string& Name, Text Value, float Size,
                                    Color Tint = Color{}) {
  auto Block = std::make_shared<TextBlock>(Name);
  Block->setText(std::move(Value));
  Block->setFontSize(Size);
  Block->setColorAndOpacity(Tint);
  return Block;
}

// The label gets a name of its own, such as Button_OpenLauncher_Caption, so it never shares the
// button's name in a lookup.
std::shared_ptr<Button> MakeButton(const std::string& Name, Text Caption) {
  auto Result = std::make_shared<Button>(Name);
  auto Label = MakeText(Name + "_Caption", std::move(Caption), 14.f);
  Label->setJustification(HAlign::Center);
  Result->setContent(Label);
  return Result;
}

}  // namespace

std::shared_ptr<Widget> WBP_Succeed::buildTree() {
  auto Root = std::make_shared<CanvasPanel>("Root");
  auto Background = std::make_shared<Image>("Image_Background");
  Background->setColorAndOpacity(kBackground);
  Root->addChildAt(Background, Rect{0, 0, 678, 485});
  Root->addChildAt(
      MakeText("Text_Title", Loc("ListenerSucceed", "The update is installed"), 22.f, kAccent),
      Rect{40, 150, 598, 34});
  Root->addChildAt(MakeText("Text_SucceedTips", Text(), 14.f), Rect{40, 200, 598, 24});
  // The pair is centred: 129 units on the left, 20 between (329 to 349) and 678 - 549 = 129 on the
  // right.
  Root->addChildAt(MakeButton("Button_OpenLauncher", Loc("OpenLauncher", "Start the launcher")),
                   Rect{129, 300, 200, 44});
  Root->addChildAt(MakeButton("Button_CloseSucceed", Loc("Close", "Close")),
                   Rect{349, 300, 200, 44});
  return Root;
}

void WBP_Succeed::nativeConstruct() {
  // shared_from_this needs a widget already owned by a shared_ptr. The lambdas capture a raw this,
  // so the weak Self ties them to the widget's lifetime.
  auto Self = std::static_pointer_cast<WBP_Succeed>(shared_from_this());
  // A missing name or another widget type gives null, and that button stays unwired without an
  // error.
  if (auto* Open = dynamic_cast<Button*>(getWidgetFromName("Button_OpenLauncher"))) {
    Open->OnClicked.addWeak(Self, [this] { OpenZelanLauncher(); });
  }
  if (auto* Close = dynamic_cast<Button*>(getWidgetFromName("Button_CloseSucceed"))) {
    Close->OnClicked.addWeak(Self, [this] { CloseSucceedPanel(); });
  }
}

}  // namespace updater::content

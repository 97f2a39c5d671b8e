#include "content/WBP_TurnsCheckBox.h"

#include "content/WBP_TurnsImages.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/SizeBox.h"

using namespace eng::ui;

namespace content {

namespace {

ButtonStyle DotStyle(bool bSelected) {
  ButtonStyle Style;
  Style.normal = bSelected ? Color{214, 164, 64, 255} : Color{200, 204, 214, 120};
  Style.hovered = Color{236, 190, 96, 255};
  Style.pressed = Color{180, 136, 50, 255};
  return Style;
}

}  // namespace

WBP_TurnsCheckBox_C::WBP_TurnsCheckBox_C() {
  bindWidget(Button_Turns, "Button_Turns");
}

std::shared_ptr<Widget> WBP_TurnsCheckBox_C::buildTree() {
  // A 26 x 6 dot with 4 px of space on each side.
  auto Size = std::make_shared<SizeBox>("SizeBox_Turns");
  Size->setWidthOverride(34.f);
  Size->setHeightOverride(6.f);
  auto Room = std::make_shared<CanvasPanel>("Canvas_Turns");
  auto Dot = std::make_shared<Button>("Button_Turns");
  Dot->setStyle(DotStyle(false));
  Room->addChildAt(Dot, Rect{4, 0, 26, 6});
  Size->setContent(Room);
  return Size;
}

void WBP_TurnsCheckBox_C::nativeConstruct() {
  UUI_TurnsCheckBox::nativeConstruct();
  Button_Turns->OnClicked.addWeak(shared_from_this(), [this] {
    auto Carousel = std::dynamic_pointer_cast<WBP_TurnsImages_C>(Parent.lock());
    if (Carousel) {
      Carousel->SetCurrentTurnsImage(
          std::static_pointer_cast<eng::ui::UserWidget>(shared_from_this()));
    }
  });
}

void WBP_TurnsCheckBox_C::SetSelected(bool bInSelected) {
  bSelected = bInSelected;
  Button_Turns->setStyle(DotStyle(bSelected));
}

}  // namespace content

#include "content/WBP_TurnsImages.h"

#include "content/WBP_TurnsCheckBox.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/HorizontalBox.h"
#include "engine/ui/Image.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/ui/OperationsDocument.h"
#include "launcher/ui/UI_Announcement.h"

using namespace eng::ui;

namespace content {

WBP_TurnsImages_C::WBP_TurnsImages_C() {
  LanguageMap = UUI_Announcement::DefaultLanguageMap();
  bindWidget(Button_TurnsImage, "Button_TurnsImage");
  bindWidget(Image_Turns, "Image_Turns");
}

std::shared_ptr<Widget> WBP_TurnsImages_C::buildTree() {
  auto Root = std::make_shared<CanvasPanel>("Root");
  auto Picture = std::make_shared<Button>("Button_TurnsImage");
  ButtonStyle Clear;
  Clear.normal = Clear.hovered = Clear.pressed = Clear.disabled = Color{0, 0, 0, 0};
  Picture->setStyle(Clear);
  auto Shown = std::make_shared<Image>("Image_Turns");
  Shown->setColorAndOpacity(Color{0, 0, 0, 0});
  Picture->setContent(Shown);
  CanvasPanelSlot* PictureSlot = Root->addChildToCanvas(Picture);
  PictureSlot->anchors = Anchors{{0.f, 0.f}, {1.f, 1.f}};
  PictureSlot->offsets = Margin{};
  auto Indicators = std::make_shared<HorizontalBox>("HorizontalBox_Turns");
  CanvasPanelSlot* IndicatorSlot = Root->addChildToCanvas(Indicators);
  // Centred along the bottom edge, 14 px above it.
  IndicatorSlot->anchors = Anchors{{0.5f, 1.f}, {0.5f, 1.f}};
  IndicatorSlot->alignment = Vec2{0.5f, 1.f};
  IndicatorSlot->autoSize = true;
  IndicatorSlot->offsets = Margin{0.f, -14.f, 0.f, 0.f};
  return Root;
}

void WBP_TurnsImages_C::nativeConstruct() {
  TurnsCheckBoxClass = loadWidgetClass(WBP_TurnsCheckBox_C::kAssetPath);
  Button_TurnsImage->OnClicked.addWeak(shared_from_this(), [this] { OpenCurrentLink(); });
  UUI_TurnsImages::nativeConstruct();
}

void WBP_TurnsImages_C::SetCurrentTurnsImage(const std::shared_ptr<UserWidget>& CheckBox) {
  for (std::size_t I = 0; I < HorizontalBox_Turns->childCount(); ++I) {
    if (HorizontalBox_Turns->childAt(I) == CheckBox.get()) {
      ShowIndex(static_cast<int>(I));
      return;
    }
  }
}

void WBP_TurnsImages_C::ShowIndex(int Index) {
  const FTurnsImages* Images = GetCurrentTurnsImages();
  const int Count = static_cast<int>(HorizontalBox_Turns->childCount());
  if (!Images || Index < 0 || Index >= Count || Index >= static_cast<int>(Images->Datas.size())) {
    return;
  }
  CurrentIndex = Index;
  SecondsShown = 0.f;
  Image_Turns->setBrushFromTexture(Images->Datas[Index].Image);
  Image_Turns->setColorAndOpacity(Color{255, 255, 255, 255});
  for (int I = 0; I < Count; ++I) {
    if (auto* Dot = dynamic_cast<WBP_TurnsCheckBox_C*>(HorizontalBox_Turns->childAt(I))) {
      Dot->SetSelected(I == Index);
    }
  }
}

void WBP_TurnsImages_C::nativeTick(float DeltaSeconds) {
  UUI_TurnsImages::nativeTick(DeltaSeconds);
  const int Count = static_cast<int>(HorizontalBox_Turns->childCount());
  if (Count == 0) {
    // A new fetch emptied the indicators: nothing of the old images stays on screen.
    if (CurrentIndex != -1) {
      CurrentIndex = -1;
      Image_Turns->setBrushFromTexture(nullptr);
      Image_Turns->setColorAndOpacity(Color{0, 0, 0, 0});
    }
    return;
  }
  if (Count < 2) return;
  SecondsShown += DeltaSeconds;
  if (SecondsShown >= kRotateSeconds) ShowIndex((CurrentIndex + 1) % Count);
}

void WBP_TurnsImages_C::OpenCurrentLink() {
  const FTurnsImages* Images = GetCurrentTurnsImages();
  if (!Images || CurrentIndex < 0 || CurrentIndex >= static_cast<int>(Images->Datas.size())) {
    return;
  }
  operations::OpenWebLink(Images->Datas[CurrentIndex].ImageUrl, "carousel");
}

}  // namespace content

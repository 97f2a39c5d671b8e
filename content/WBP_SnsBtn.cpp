#include "content/WBP_SnsBtn.h"

#include "engine/ui/Button.h"
#include "engine/ui/HorizontalBox.h"
#include "engine/ui/Image.h"
#include "engine/ui/SizeBox.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/Texture2D.h"
#include "launcher/ui/OperationsDocument.h"

using namespace eng::ui;

namespace content {

WBP_SnsBtn_C::WBP_SnsBtn_C() {
  bindWidget(Button_Sns, "Button_Sns");
  bindWidget(Image_Sns, "Image_Sns");
  bindWidget(Text_Sns, "Text_Sns");
}

std::shared_ptr<Widget> WBP_SnsBtn_C::buildTree() {
  auto Size = std::make_shared<SizeBox>("SizeBox_Sns");
  Size->setWidthOverride(132.f);
  Size->setHeightOverride(40.f);
  auto Press = std::make_shared<Button>("Button_Sns");
  auto Line = std::make_shared<HorizontalBox>("HB_Sns");
  auto Picture = std::make_shared<Image>("Image_Sns");
  Picture->setBrush(SlateBrush{nullptr, Vec2{28.f, 28.f}, Color{0, 0, 0, 0}});
  BoxSlot* PictureSlot = Line->addChildToHorizontalBox(Picture);
  PictureSlot->padding = Margin{6.f, 6.f, 6.f, 6.f};
  PictureSlot->vAlign = VAlign::Center;
  auto Caption = std::make_shared<TextBlock>("Text_Sns");
  Caption->setFontSize(13.f);
  BoxSlot* CaptionSlot = Line->addChildToHorizontalBox(Caption);
  CaptionSlot->vAlign = VAlign::Center;
  CaptionSlot->sizeRule = SizeRule::Fill;
  Press->setContent(Line);
  Size->setContent(Press);
  return Size;
}

void WBP_SnsBtn_C::nativeConstruct() {
  UUI_MainUI_SnsBtn::nativeConstruct();
  Button_Sns->OnClicked.addWeak(shared_from_this(), [this] { OpenLink(); });
}

void WBP_SnsBtn_C::SetInfo(const FSNSInfo& InInfo) {
  Info = InInfo;
  std::shared_ptr<Texture2D> Picture = Info.Image;
  if (!Picture) {
    if (const auto* Icon = SNSIcon.find(Info.PlatformCode)) Picture = *Icon;
  }
  if (Picture) {
    Image_Sns->setBrush(SlateBrush{Picture, Vec2{28.f, 28.f}, Color{255, 255, 255, 255}});
  } else {
    Image_Sns->setBrush(SlateBrush{nullptr, Vec2{0.f, 28.f}, Color{0, 0, 0, 0}});
  }
  FString Caption = !Info.InletName.empty() ? Info.InletName : Info.ImageText;
  if (Caption.empty()) Caption = Info.PlatformCode;
  Text_Sns->setText(Text::fromString(Caption));
  // An entry without a web link (an image entry, a broken address) is shown but not clickable.
  Button_Sns->setIsEnabled(operations::IsWebUrl(Info.InletUrl));
}

void WBP_SnsBtn_C::OpenLink() const {
  operations::OpenWebLink(Info.InletUrl, "social");
}

}  // namespace content

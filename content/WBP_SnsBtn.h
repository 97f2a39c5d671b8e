// WBP_SnsBtn_C: the default social-network button, registered under
// "WidgetBlueprint'/Game/Blueprints/UI/MainUI/WBP_SnsBtn.WBP_SnsBtn_C'".
//
// SetInfo() shows one social-link entry: its image (an image entry's picture, else the icon of
// SNSIcon for its platform code, else none) and its caption (the link's name, else the image's
// text, else the platform code). A click opens the entry's link when it is a web address.
// Main thread only.
#pragma once

#include <memory>

#include "launcher/ui/SNSInfo.h"
#include "launcher/ui/UI_MainUI_SnsBtn.h"

namespace eng::ui {
class Button;
class Image;
class TextBlock;
}  // namespace eng::ui

namespace content {

class WBP_SnsBtn_C : public UUI_MainUI_SnsBtn {
 public:
  static constexpr const char* kAssetPath =
      "WidgetBlueprint'/Game/Blueprints/UI/MainUI/WBP_SnsBtn.WBP_SnsBtn_C'";

  WBP_SnsBtn_C();
  void SetInfo(const FSNSInfo& Info);
  const FSNSInfo& GetInfo() const { return Info; }
  // The click: opens the link.
  void OpenLink() const;

  std::shared_ptr<eng::ui::Button> Button_Sns;
  std::shared_ptr<eng::ui::Image> Image_Sns;
  std::shared_ptr<eng::ui::TextBlock> Text_Sns;

 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
  void nativeConstruct() override;

 private:
  FSNSInfo Info;
};

}  // namespace content

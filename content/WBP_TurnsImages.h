// WBP_TurnsImages_C: the default image carousel, registered under
// "WidgetBlueprint'/Game/Blueprints/UI/Announcement/WBP_TurnsImages.WBP_TurnsImages_C'".
//
// It maps the launcher's languages to the file's keys (en EN, ja JP, ko KR, zh CN, zh-Hant TC,
// fr FR), makes its indicators from WBP_TurnsCheckBox_C, shows the image of the current
// indicator over the whole carousel and moves on to the next one every kRotateSeconds while it
// is drawn (a click on an indicator shows its image and starts the period again). A click on the
// image opens its link. Without images the carousel shows nothing. Main thread only.
#pragma once

#include <memory>

#include "launcher/ui/UI_TurnsImages.h"

namespace eng::ui {
class Button;
class Image;
}  // namespace eng::ui

namespace content {

class WBP_TurnsImages_C : public UUI_TurnsImages {
 public:
  static constexpr const char* kAssetPath =
      "WidgetBlueprint'/Game/Blueprints/UI/Announcement/WBP_TurnsImages.WBP_TurnsImages_C'";
  static constexpr float kRotateSeconds = 5.f;

  WBP_TurnsImages_C();

  void SetCurrentTurnsImage(const std::shared_ptr<eng::ui::UserWidget>& CheckBox) override;
  // The index of the image shown, -1 when none.
  int GetCurrentIndex() const { return CurrentIndex; }
  // Opens the link of the image shown (the image's click).
  void OpenCurrentLink();

  std::shared_ptr<eng::ui::Button> Button_TurnsImage;
  std::shared_ptr<eng::ui::Image> Image_Turns;

 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
  void nativeConstruct() override;
  void nativeTick(float DeltaSeconds) override;

 private:
  void ShowIndex(int Index);

  int CurrentIndex = -1;
  float SecondsShown = 0.f;
};

}  // namespace content

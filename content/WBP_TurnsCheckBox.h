// WBP_TurnsCheckBox_C: the default page indicator of the image carousel, registered under
// "WidgetBlueprint'/Game/Blueprints/UI/Announcement/WBP_TurnsCheckBox.WBP_TurnsCheckBox_C'".
// A small round-cornered button: bright while its image is shown; a click shows its image.
// Main thread only.
#pragma once

#include <memory>

#include "launcher/ui/UI_TurnsCheckBox.h"

namespace eng::ui {
class Button;
}

namespace content {

class WBP_TurnsCheckBox_C : public UUI_TurnsCheckBox {
 public:
  static constexpr const char* kAssetPath =
      "WidgetBlueprint'/Game/Blueprints/UI/Announcement/WBP_TurnsCheckBox.WBP_TurnsCheckBox_C'";

  WBP_TurnsCheckBox_C();
  // Bright while its image is the one shown.
  void SetSelected(bool bSelected);
  bool IsSelected() const { return bSelected; }

  std::shared_ptr<eng::ui::Button> Button_Turns;

 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
  void nativeConstruct() override;

 private:
  bool bSelected = false;
};

}  // namespace content

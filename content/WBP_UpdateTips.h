// WBP_UpdateTips_C: the default launcher update prompt, registered under
// "WidgetBlueprint'/Game/Blueprints/UI/UpdateTips/WBP_UpdateTips.WBP_UpdateTips_C'".
//
// A shaded window-wide layer with a centred frame: the title, the new version, the date of its
// update log, the log's text (wrapped into lines), a line for the self-updater's failures, the
// update button (Button_Ensure) and the close button, which closes the prompt and so the
// launcher. LanguageMap maps each launcher language code to the same update-log key. Main
// thread only; the viewport owns the widget.
#pragma once

#include <memory>

#include "launcher/ui/UI_UpdateTips.h"

namespace eng::ui {
class Button;
class TextBlock;
class VerticalBox;
}  // namespace eng::ui

namespace content {

class WBP_UpdateTips_C : public UUI_UpdateTips {
 public:
  static constexpr const char* kAssetPath =
      "WidgetBlueprint'/Game/Blueprints/UI/UpdateTips/WBP_UpdateTips.WBP_UpdateTips_C'";
  // Characters per line of the log text.
  static constexpr std::size_t kLineLength = 80;
  // Lines of the log text shown; a longer text ends in "...".
  static constexpr std::size_t kMaxLines = 8;

  WBP_UpdateTips_C();
  void ShowVersionAndContent(const FString& Version, const int64_t& Date,
                             const FString& Content) override;

 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
  void nativeConstruct() override;
  void ShowListenerMissingTip() override;
  void ShowListenerStartFailedTip() override;

 private:
  std::shared_ptr<eng::ui::TextBlock> Text_Version;
  std::shared_ptr<eng::ui::TextBlock> Text_Date;
  std::shared_ptr<eng::ui::VerticalBox> VB_Content;
  std::shared_ptr<eng::ui::TextBlock> Text_Error;
  std::shared_ptr<eng::ui::Button> Button_Close;
};

}  // namespace content

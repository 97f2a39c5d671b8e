// UUI_AnnouncementTitle: the title of one announcement category in the announcement panel.
//
// Three text blocks, one per visual state (selected, hovered, not selected), show the
// category's localised name: "0" announcements, "1" news, "2" events (namespace
// "AnnouncementTitle", keys "Gonggao", "zixun", "huodong"). Main thread only.
#pragma once

#include <memory>

#include "engine/core/Strings.h"
#include "launcher/ui/UI_Base.h"

namespace eng::ui {
class Text;
class TextBlock;
}  // namespace eng::ui

class UUI_AnnouncementTitle : public UUI_Base {
 public:
  UUI_AnnouncementTitle();

  // Shows the category Title ("0", "1" or "2", any case); any other value changes nothing.
  void SetAnnouncementTitleText(const FString& Title);
  // The localised name of a category; false for an unknown one.
  static bool GetCategoryText(const FString& Title, eng::ui::Text& Out);

  std::shared_ptr<eng::ui::TextBlock> Text_Selected;
  std::shared_ptr<eng::ui::TextBlock> Text_Hovered;
  std::shared_ptr<eng::ui::TextBlock> Text_UnSelect;
};

// WBP_SnsRow_C: one row of the main window's social-link list (List_SNS), registered under
// "WidgetBlueprint'/Game/Blueprints/UI/MainUI/WBP_SnsRow.WBP_SnsRow_C'".
//
// The list holds one item per row (FSnsRowItem: up to kButtonsPerRow entries); the row shows
// them side by side as WBP_SnsBtn_C buttons. ShowSocialLinks() fills the list with the entries
// of the current language (its key by the default language map; "EN" when it has none).
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/OrderedMap.h"
#include "engine/ui/UserWidget.h"
#include "launcher/ui/SNSInfo.h"

namespace eng::ui {
class HorizontalBox;
class ListView;
}  // namespace eng::ui

namespace content {

struct FSnsRowItem {
  std::vector<FSNSInfo> Entries;
};

class WBP_SnsRow_C : public eng::ui::UserWidget {
 public:
  static constexpr const char* kAssetPath =
      "WidgetBlueprint'/Game/Blueprints/UI/MainUI/WBP_SnsRow.WBP_SnsRow_C'";
  static constexpr std::size_t kButtonsPerRow = 4;

  WBP_SnsRow_C();
  void onListItemObjectSet(const std::shared_ptr<void>& Item) override;

  std::shared_ptr<eng::ui::HorizontalBox> HB_SnsRow;

 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
};

// Fills List with the entries of the current language's key.
void ShowSocialLinks(eng::ui::ListView& List, const eng::CiMap<FSNSInfos>& Infos);

}  // namespace content

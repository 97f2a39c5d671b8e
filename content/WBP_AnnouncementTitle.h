// WBP_AnnouncementTitle_C: the default title of one announcement category, registered under
// "WidgetBlueprint'/Game/Blueprints/UI/Announcement/WBP_AnnouncementTitle.WBP_AnnouncementTitle_C'".
// Its three state texts sit on top of each other; the selected one is shown. Main thread only.
#pragma once

#include <memory>

#include "launcher/ui/UI_AnnouncementTitle.h"

namespace content {

class WBP_AnnouncementTitle_C : public UUI_AnnouncementTitle {
 public:
  static constexpr const char* kAssetPath =
      "WidgetBlueprint'/Game/Blueprints/UI/Announcement/"
      "WBP_AnnouncementTitle.WBP_AnnouncementTitle_C'";

 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
};

}  // namespace content

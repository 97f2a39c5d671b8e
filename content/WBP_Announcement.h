// WBP_Announcement_C: the default announcement panel, registered under
// "WidgetBlueprint'/Game/Blueprints/UI/Announcement/WBP_Announcement.WBP_Announcement_C'".
//
// It maps the launcher's languages to the file's keys (en EN, ja JP, ko KR, zh CN, zh-Hant TC,
// fr FR) and, on SetAnnouncementInfos, fills VerticalBox_Content with one title per category
// (WBP_AnnouncementTitle_C) followed by its announcements, one row each with the headline and
// the date; a click on a row opens its link. Without announcements it shows one line saying so.
// Main thread only.
#pragma once

#include <memory>

#include "launcher/ui/UI_Announcement.h"

namespace content {

class WBP_Announcement_C : public UUI_Announcement {
 public:
  static constexpr const char* kAssetPath =
      "WidgetBlueprint'/Game/Blueprints/UI/Announcement/WBP_Announcement.WBP_Announcement_C'";

  WBP_Announcement_C();

  void SetAnnouncementInfos() override;

 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
};

}  // namespace content

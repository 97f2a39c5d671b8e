#include "content/OperationsContent.h"

#include "content/WBP_Announcement.h"
#include "content/WBP_AnnouncementTitle.h"
#include "content/WBP_SnsBtn.h"
#include "content/WBP_SnsRow.h"
#include "content/WBP_TurnsCheckBox.h"
#include "content/WBP_TurnsImages.h"
#include "engine/ui/WidgetClass.h"

namespace content {

void RegisterOperationsContent() {
  eng::ui::registerWidgetClass<WBP_Announcement_C>(WBP_Announcement_C::kAssetPath);
  eng::ui::registerWidgetClass<WBP_AnnouncementTitle_C>(WBP_AnnouncementTitle_C::kAssetPath);
  eng::ui::registerWidgetClass<WBP_TurnsImages_C>(WBP_TurnsImages_C::kAssetPath);
  eng::ui::registerWidgetClass<WBP_TurnsCheckBox_C>(WBP_TurnsCheckBox_C::kAssetPath);
  eng::ui::registerWidgetClass<WBP_SnsBtn_C>(WBP_SnsBtn_C::kAssetPath);
  eng::ui::registerWidgetClass<WBP_SnsRow_C>(WBP_SnsRow_C::kAssetPath);
}

}  // namespace content

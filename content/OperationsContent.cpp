/*
 * Registers the operations widget classes and places two of them in the main window.
 * AddOperationsPanels finds its classes by asset path, so RegisterOperationsContent must have run
 * before it. The widgets get the owner's game instance, and the canvases passed in take them as
 * children.
 */
#include "content/OperationsContent.h"

#include "content/WBP_Announcement.h"
#include "content/WBP_AnnouncementTitle.h"
#include "content/WBP_SnsBtn.h"
#include "content/WBP_SnsRow.h"
#include "content/WBP_TurnsCheckBox.h"
#include "content/WBP_TurnsImages.h"
#include "engine/ui/CanvasPanel.h"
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

void AddOperationsPanels(eng::ui::UserWidget& Owner, eng::ui::CanvasPanel& Root,
                         eng::ui::CanvasPanel& AnnounceGroup) {
  // The lookup and the creation are checked separately, and a failure of either skips this panel
  // only; the carousel below is still tried.
  if (const eng::ui::WidgetClass* Panel =
          eng::ui::loadWidgetClass(WBP_Announcement_C::kAssetPath)) {
    if (auto Widget = eng::ui::createWidget(*Panel, Owner.getGameInstance())) {
      AnnounceGroup.addChildAt(Widget, eng::ui::Rect{0, 0, 560, 250});
    }
  }
  if (const eng::ui::WidgetClass* Carousel =
          eng::ui::loadWidgetClass(WBP_TurnsImages_C::kAssetPath)) {
    if (auto Widget = eng::ui::createWidget(*Carousel, Owner.getGameInstance())) {
      // The rectangle is x, y, width, height: the carousel spans 660 to 1284 across and 106 to 376
      // down.
      Root.addChildAt(Widget, eng::ui::Rect{660, 106, 624, 270});
    }
  }
}

}  // namespace content

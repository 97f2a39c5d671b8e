/*
 * Builds a category heading from three text blocks, one per state, with the hovered and unselected
 * ones collapsed from the start.
 */
#include "content/WBP_AnnouncementTitle.h"

#include "engine/ui/CanvasPanel.h"
#include "engine/ui/TextBlock.h"

using namespace eng::ui;

namespace content {

std::shared_ptr<Widget> WBP_AnnouncementTitle_C::buildTree() {
  auto Root = std::make_shared<CanvasPanel>("Root");
  auto Selected = std::make_shared<TextBlock>("Text_Selected");
  Selected->setFontSize(15.f);
  Selected->setColorAndOpacity(Color{214, 164, 64, 255});
  auto Hovered = std::make_shared<TextBlock>("Text_Hovered");
  Hovered->setVisibility(Visibility::Collapsed);
  auto UnSelect = std::make_shared<TextBlock>("Text_UnSelect");
  UnSelect->setVisibility(Visibility::Collapsed);
  // The blocks share one rectangle, so whichever is shown appears in the same place.
  for (const auto& Text : {Selected, Hovered, UnSelect}) {
    Root->addChildAt(Text, Rect{0, 0, 520, 24});
  }
  return Root;
}

}  // namespace content

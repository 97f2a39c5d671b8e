// HorizontalBox: stacks its children from left to right (see BoxPanel.h). Main thread only.
#pragma once

#include "engine/ui/BoxPanel.h"

namespace eng::ui {

class HorizontalBox : public BoxPanel {
 public:
  static constexpr const char* kStaticKind = "HorizontalBox";
  explicit HorizontalBox(std::string name = {}) : BoxPanel(std::move(name), false) {}
  const char* kind() const override { return kStaticKind; }
  BoxSlot* addChildToHorizontalBox(std::shared_ptr<Widget> child) {
    return addChildToBox(std::move(child));
  }
};

}  // namespace eng::ui

// VerticalBox: stacks its children from top to bottom (see BoxPanel.h). Main thread only.
#pragma once

#include "engine/ui/BoxPanel.h"

namespace eng::ui {

class VerticalBox : public BoxPanel {
 public:
  static constexpr const char* kStaticKind = "VerticalBox";
  explicit VerticalBox(std::string name = {}) : BoxPanel(std::move(name), true) {}
  const char* kind() const override { return kStaticKind; }
  BoxSlot* addChildToVerticalBox(std::shared_ptr<Widget> child) {
    return addChildToBox(std::move(child));
  }
};

}  // namespace eng::ui

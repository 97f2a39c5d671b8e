// UUI_TurnsCheckBox: one page indicator of the image carousel; the i-th indicator of the
// carousel's box stands for its i-th image. It knows the carousel that made it (Parent); it has
// no behaviour of its own (content draws and clicks it). Main thread only.
#pragma once

#include <memory>

#include "launcher/ui/UI_Base.h"

class UUI_TurnsCheckBox : public UUI_Base {
 public:
  // The carousel that created the indicator.
  std::weak_ptr<eng::ui::UserWidget> Parent;
};

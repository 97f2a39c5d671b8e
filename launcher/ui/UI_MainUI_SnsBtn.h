// UUI_MainUI_SnsBtn: the widget class of one social-network button of the main window.
//
// It has no behaviour of its own: content draws it and opens its link. SNSIcon holds the icons
// that content picks by platform code. Main thread only.
#pragma once

#include <memory>

#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "launcher/ui/UI_Base.h"

namespace eng::ui {
class Texture2D;
}

class UUI_MainUI_SnsBtn : public UUI_Base {
 public:
  // Icons by key (for content).
  eng::CiMap<std::shared_ptr<eng::ui::Texture2D>> SNSIcon;
};

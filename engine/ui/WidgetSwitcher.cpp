#include "engine/ui/WidgetSwitcher.h"

#include <algorithm>

namespace eng::ui {

Vec2 WidgetSwitcher::desiredSize() const {
  // Like a stack of pages: as large as the largest page, so switching does not move the layout.
  Vec2 d;
  for (auto& s : slots_) {
    if (s->content()->visibility() == Visibility::Collapsed) continue;
    Vec2 c = s->content()->desiredSize();
    d.x = std::max(d.x, c.x);
    d.y = std::max(d.y, c.y);
  }
  return d;
}

void WidgetSwitcher::arrangedChildren(std::vector<Widget*>& out) const {
  if (Widget* w = getActiveWidget()) out.push_back(w);
}

void WidgetSwitcher::arrangeChildren(const Rect& r) {
  for (auto& s : slots_) s->content()->arrange(r);
}

}  // namespace eng::ui

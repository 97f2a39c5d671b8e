// Button: a clickable content widget.
//
// Events (multicast, handlers added weakly by their owners): OnPressed when the left button goes
// down over it, OnReleased when it comes up again, OnClicked when it comes up while the pointer
// is still over the button, OnHovered / OnUnhovered as the pointer enters and leaves. The Viewport
// delivers these only through hit-testing, so a button that is disabled, not drawn, or under a
// disabled or hit-test-invisible parent never fires. Main thread only.
#pragma once

#include "engine/core/Delegate.h"
#include "engine/ui/ContentWidget.h"

namespace eng::ui {

struct ButtonStyle {
  Color normal{60, 64, 72, 255};
  Color hovered{80, 86, 96, 255};
  Color pressed{40, 44, 50, 255};
  Color disabled{60, 64, 72, 110};
};

class Button : public ContentWidget {
 public:
  static constexpr const char* kStaticKind = "Button";
  using ContentWidget::ContentWidget;
  const char* kind() const override { return kStaticKind; }

  eng::MulticastDelegate<> OnClicked;
  eng::MulticastDelegate<> OnPressed;
  eng::MulticastDelegate<> OnReleased;
  eng::MulticastDelegate<> OnHovered;
  eng::MulticastDelegate<> OnUnhovered;

  bool isHovered() const { return hovered_; }
  bool isPressed() const { return pressed_; }
  void setStyle(const ButtonStyle& s) { style_ = s; }

  Vec2 desiredSize() const override;
  void paint(Painter& p) const override;
  bool onMouseButtonDown(const PointerEvent& e) override;
  bool onMouseButtonUp(const PointerEvent& e) override;
  void onMouseEnter(const PointerEvent& e) override;
  void onMouseLeave() override;

 private:
  ButtonStyle style_;
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace eng::ui

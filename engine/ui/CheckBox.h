// CheckBox: a box that the user ticks and unticks with a left click.
//
// OnCheckStateChanged(bool) fires only for the user's click (through the Viewport's hit-testing);
// setIsChecked() / setCheckedState() from code change the state silently, so handlers may set
// other boxes (radio pairs) without feeding back. Main thread only.
#pragma once

#include "engine/core/Delegate.h"
#include "engine/ui/ContentWidget.h"

namespace eng::ui {

enum class CheckBoxState {
  Unchecked,     // not ticked
  Checked,       // ticked
  Undetermined,  // neither; a click ticks it
};

class CheckBox : public ContentWidget {
 public:
  static constexpr const char* kStaticKind = "CheckBox";
  using ContentWidget::ContentWidget;
  const char* kind() const override { return kStaticKind; }

  eng::MulticastDelegate<bool> OnCheckStateChanged;

  bool isChecked() const { return state_ == CheckBoxState::Checked; }
  CheckBoxState getCheckedState() const { return state_; }
  void setIsChecked(bool checked) {
    state_ = checked ? CheckBoxState::Checked : CheckBoxState::Unchecked;
  }
  void setCheckedState(CheckBoxState s) { state_ = s; }

  Vec2 desiredSize() const override;
  void paint(Painter& p) const override;
  bool onMouseButtonDown(const PointerEvent& e) override;
  bool onMouseButtonUp(const PointerEvent& e) override;

 protected:
  void arrangeChildren(const Rect& r) override;

 private:
  CheckBoxState state_ = CheckBoxState::Unchecked;
  bool pressed_ = false;
};

}  // namespace eng::ui

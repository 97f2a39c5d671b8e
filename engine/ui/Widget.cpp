/*
 * Keeps the links of the widget tree and walks it both ways. Enabled state, drawn state and
 * viewport are not cached: they are found by climbing parent_ at each call, while arranging and
 * painting go down through the children. A child's parent_ and slot_ are set together in
 * addChild() and cleared together in removeChild() or the panel's destructor, so moving a child
 * goes through these methods.
 */
#include "engine/ui/Widget.h"

#include <algorithm>

#include "engine/ui/Painter.h"
#include "engine/ui/UserWidget.h"
#include "engine/ui/Viewport.h"

namespace eng::ui {

const char* toString(Visibility v) {
  switch (v) {
    case Visibility::Visible:
      return "Visible";
    case Visibility::Collapsed:
      return "Collapsed";
    case Visibility::Hidden:
      return "Hidden";
    case Visibility::HitTestInvisible:
      return "HitTestInvisible";
    case Visibility::SelfHitTestInvisible:
      return "SelfHitTestInvisible";
  }
  return "?";
}

Widget::Widget(std::string name) : name_(std::move(name)) {}

Widget::~Widget() = default;

bool Widget::isVisible() const {
  return visibility_ != Visibility::Collapsed && visibility_ != Visibility::Hidden;
}

bool Widget::isVisibleInTree() const {
  for (const Widget* w = this; w; w = w->parent_) {
    if (!w->isVisible()) return false;
  }
  return true;
}

bool Widget::isEnabledInTree() const {
  for (const Widget* w = this; w; w = w->parent_) {
    if (!w->enabled_) return false;
  }
  return true;
}

// The search starts at the parent, so a user widget gets the one around it, not itself.
UserWidget* Widget::owningUserWidget() const {
  for (Widget* w = parent_; w; w = w->parent_) {
    if (auto* u = dynamic_cast<UserWidget*>(w)) return u;
  }
  return nullptr;
}

Viewport* Widget::viewport() const {
  const Widget* w = this;
  while (w->parent_) w = w->parent_;
  return w->viewport_;
}

// The panel drops its reference here; a caller that goes on using the widget must hold its own.
void Widget::removeFromParent() {
  if (slot_ && slot_->parent()) {
    slot_->parent()->removeChild(this);
  } else if (viewport_) {
    viewport_->removeWidget(this);
  }
}

void Widget::arrange(const Rect& r) {
  geometry_ = r;
  arrangeChildren(r);
}

void Widget::arrangedChildren(std::vector<Widget*>& out) const {
  for (std::size_t i = 0; i < childCount(); ++i) {
    if (Widget* c = childAt(i)) out.push_back(c);
  }
}

// The widget paints before its children and outside their clip. clipsChildren() is asked twice and
// must give the same answer, or pushes and pops no longer match.
void Widget::paintTree(Painter& p) const {
  if (!isVisible()) return;
  paint(p);
  std::vector<Widget*> children;
  arrangedChildren(children);
  if (children.empty()) return;
  if (clipsChildren()) p.pushClip(geometry_);
  for (Widget* c : children) c->paintTree(p);
  if (clipsChildren()) p.popClip();
}

bool Widget::hasKeyboardFocus() const {
  Viewport* v = viewport();
  return v && v->keyboardFocus() == this;
}

// f must not add or remove children: the loop goes by index, so removing child 0 during its visit
// moves child 1 to index 0 and skips it.
void forEachWidget(Widget& root, bool enterUserWidgets, const std::function<void(Widget&)>& f) {
  f(root);
  // The root's own tree is always entered; nested user widgets only on request.
  for (std::size_t i = 0; i < root.childCount(); ++i) {
    Widget* c = root.childAt(i);
    if (!c) continue;
    if (!enterUserWidgets && dynamic_cast<UserWidget*>(c)) {
      f(*c);
      continue;
    }
    forEachWidget(*c, enterUserWidgets, f);
  }
}

// Children held elsewhere can outlive the panel, so their plain pointers back to it are cleared.
PanelWidget::~PanelWidget() {
  for (auto& s : slots_) {
    if (s->content_) {
      s->content_->parent_ = nullptr;
      s->content_->slot_ = nullptr;
    }
  }
}

// The checks come before the child leaves its old parent, so a refused child stays where it was.
// Adding A again to an unlimited panel [A, B, C] gives [B, C, A].
PanelSlot* PanelWidget::addChild(std::shared_ptr<Widget> child) {
  if (!child || slots_.size() >= maxChildren()) return nullptr;
  for (const Widget* w = this; w; w = w->parent_) {
    if (w == child.get()) return nullptr;
  }
  child->removeFromParent();
  auto slot = makeSlot();
  slot->content_ = child;
  slot->parent_ = this;
  child->parent_ = this;
  child->slot_ = slot.get();
  slots_.push_back(std::move(slot));
  return slots_.back().get();
}

bool PanelWidget::removeChild(Widget* child) {
  int i = childIndex(child);
  if (i < 0) return false;
  // Keep the child alive until its links are cleared.
  std::shared_ptr<Widget> keep = slots_[i]->content_;
  keep->parent_ = nullptr;
  keep->slot_ = nullptr;
  slots_.erase(slots_.begin() + i);
  // The hook gets the former index, with the slot already gone: removing 1 of three passes 1 while
  // two remain.
  onChildRemoved(static_cast<std::size_t>(i));
  return true;
}

void PanelWidget::clearChildren() {
  while (!slots_.empty()) removeChild(slots_.back()->content());
}

int PanelWidget::childIndex(const Widget* child) const {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i]->content() == child) return static_cast<int>(i);
  }
  return -1;
}

void PanelWidget::arrangedChildren(std::vector<Widget*>& out) const {
  for (auto& s : slots_) out.push_back(s->content());
}

}  // namespace eng::ui

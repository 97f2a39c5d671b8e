/*
 * Keeps the user widgets on screen as layers and sends ticks, layout, painting and input to them.
 * Layers are sorted from back to front: painting walks them forwards, hit-testing backwards.
 * Pointer input first builds a path from a layer's root to the deepest hit widget and then offers
 * the event from the deepest outwards until a handler returns true; keys climb the parent chain
 * from the focused widget. Handlers may change the tree or the layers, so the loops that call them
 * work on copies or strong references. Hover, capture and focus are held weakly and do not extend
 * a widget's life.
 */
#include "engine/ui/Viewport.h"

#include <algorithm>

#include "engine/ui/Painter.h"
#include "engine/ui/UserWidget.h"

namespace eng::ui {

namespace {
Viewport* gGameViewport = nullptr;

// Depth-first hit-test; `path` ends with the deepest hit widget when true is returned.
bool hitTestTree(Widget& w, Vec2 p, std::vector<Widget*>& path) {
  switch (w.visibility()) {
    case Visibility::Collapsed:
    case Visibility::Hidden:
    case Visibility::HitTestInvisible:
      return false;
    default:
      break;
  }
  path.push_back(&w);
  std::vector<Widget*> children;
  w.arrangedChildren(children);
  // Children may lie outside their parent's rectangle and still be hit, unless the parent clips
  // them.
  const bool clipped = w.clipsChildren() && !w.geometry().contains(p);
  if (!clipped) {
    // Later siblings are tried first, so where two overlap the last one in the list takes the hit.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (hitTestTree(**it, p, path)) return true;
    }
  }
  // Only Visible widgets can be the hit themselves. A SelfHitTestInvisible one stays in the path
  // when a child was hit, and is popped again otherwise.
  if (w.visibility() == Visibility::Visible && w.geometry().contains(p)) return true;
  path.pop_back();
  return false;
}

// Keys follow the hit-test rules too: a focused widget receives them only while it and its
// ancestors are drawn and enabled and none of them is HitTestInvisible.
bool takesKeys(const Widget& f) {
  if (!f.isVisibleInTree() || !f.isEnabledInTree()) return false;
  for (const Widget* w = &f; w; w = w->parent()) {
    if (w->visibility() == Visibility::HitTestInvisible) return false;
  }
  return true;
}

void tickTree(Widget& w, float dt) {
  if (!w.isVisible()) return;
  // tick() may remove this widget from its owner; the reference keeps it alive until its children
  // are done.
  auto keep = w.shared_from_this();
  w.tick(dt);
  std::vector<Widget*> children;
  w.arrangedChildren(children);
  std::vector<std::shared_ptr<Widget>> held;
  for (Widget* c : children) held.push_back(c->shared_from_this());
  for (auto& c : held) {
    // A sibling's tick may have moved or removed this child, so it is ticked only while it still
    // belongs to `w`.
    if (c->parent() == &w) tickTree(*c, dt);
  }
}
}  // namespace

Viewport::Viewport(Vec2 size) : size_(size) {}

Viewport::~Viewport() {
  // Clears the back pointers of widgets that outlive the viewport, which would otherwise dangle.
  removeAll();
  if (gGameViewport == this) gGameViewport = nullptr;
}

Viewport* Viewport::gameViewport() {
  return gGameViewport;
}

void Viewport::setGameViewport(Viewport* v) {
  gGameViewport = v;
}

void Viewport::addWidget(const std::shared_ptr<UserWidget>& w, int zOrder) {
  if (!w) return;
  // A widget has one place at a time: it leaves another viewport or its parent widget before it
  // becomes a layer here.
  if (w->viewport_ && w->viewport_ != this) w->viewport_->removeWidget(w.get());
  if (w->parent()) w->removeFromParent();
  for (auto& l : layers_) {
    if (l.widget == w) {
      // Adding a widget again only changes its depth. It keeps its seq, and so its old place among
      // layers of equal zOrder.
      l.zOrder = zOrder;
      sortLayers();
      return;
    }
  }
  w->viewport_ = this;
  layers_.push_back(Layer{w, zOrder, nextSeq_++});
  sortLayers();
}

bool Viewport::removeWidget(const Widget* w) {
  for (auto it = layers_.begin(); it != layers_.end(); ++it) {
    if (it->widget.get() == w) {
      // The layer may hold the last reference, so this copy keeps the widget alive until the list
      // has been updated.
      std::shared_ptr<UserWidget> keep = it->widget;
      keep->viewport_ = nullptr;
      layers_.erase(it);
      return true;
    }
  }
  return false;
}

void Viewport::removeAll() {
  for (auto& l : layers_) l.widget->viewport_ = nullptr;
  layers_.clear();
}

bool Viewport::contains(const Widget* w) const {
  return std::any_of(layers_.begin(), layers_.end(),
                     [&](const Layer& l) { return l.widget.get() == w; });
}

std::vector<std::shared_ptr<UserWidget>> Viewport::widgets() const {
  std::vector<std::shared_ptr<UserWidget>> out;
  for (auto& l : layers_) out.push_back(l.widget);
  return out;
}

void Viewport::sortLayers() {
  std::sort(layers_.begin(), layers_.end(), [](const Layer& a, const Layer& b) {
    // seq breaks ties in order of adding, which std::sort alone would not preserve. Layers (zOrder
    // 0, seq 3), (5, 1), (0, 4) end up with seq 3, 4, 1, the last one in front.
    return a.zOrder != b.zOrder ? a.zOrder < b.zOrder : a.seq < b.seq;
  });
}

void Viewport::layout() {
  layoutStale_ = false;
  for (auto& l : layers_) l.widget->arrange(Rect{0.f, 0.f, size_.x, size_.y});
}

void Viewport::paint(Painter& p) {
  layoutIfStale();
  auto layers = layers_;
  for (auto& l : layers) l.widget->paintTree(p);
}

void Viewport::tick(float deltaSeconds, bool layOut) {
  auto layers = layers_;
  for (auto& l : layers) {
    // An earlier layer's tick may have removed this one; the copy keeps it alive, but it is no
    // longer ticked.
    if (contains(l.widget.get())) tickTree(*l.widget, deltaSeconds);
  }
  if (layOut) {
    layout();
  } else {
    // The skipped layout is made up by layoutIfStale() at the next paint or pointer event, so
    // neither works with old geometry.
    layoutStale_ = true;
  }
}

std::vector<Widget*> Viewport::hitTestPath(Vec2 p) const {
  std::vector<Widget*> path;
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    if (hitTestTree(*it->widget, p, path)) return path;
    path.clear();
  }
  return path;
}

Widget* Viewport::hitTest(Vec2 p) const {
  auto path = hitTestPath(p);
  return path.empty() ? nullptr : path.back();
}

std::vector<std::shared_ptr<Widget>> Viewport::lock(const std::vector<Widget*>& path) {
  std::vector<std::shared_ptr<Widget>> out;
  for (Widget* w : path) out.push_back(w->shared_from_this());
  return out;
}

void Viewport::updateHover(const std::vector<Widget*>& path, const PointerEvent& e) {
  std::vector<std::shared_ptr<Widget>> now;
  for (Widget* w : path) {
    // Disabled widgets do not count as hovered, so one that is disabled under the pointer gets its
    // leave call at the next move.
    if (w->isEnabledInTree()) now.push_back(w->shared_from_this());
  }
  std::vector<std::shared_ptr<Widget>> before;
  for (auto& h : hovered_) {
    if (auto w = h.lock()) before.push_back(std::move(w));
  }
  // The new set is stored before any handler runs. If the path goes from A, B to A, C, then B is
  // left, C is entered and A hears nothing.
  hovered_.clear();
  for (auto& w : now) hovered_.push_back(w);
  // Leaves first (deepest first), then enters (outermost first).
  for (auto it = before.rbegin(); it != before.rend(); ++it) {
    if (std::find(now.begin(), now.end(), *it) == now.end()) (*it)->onMouseLeave();
  }
  for (auto& w : now) {
    if (std::find(before.begin(), before.end(), w) == before.end()) w->onMouseEnter(e);
  }
}

bool Viewport::mouseMove(Vec2 p) {
  layoutIfStale();
  cursor_ = p;
  auto path = hitTestPath(p);
  auto held = lock(path);
  PointerEvent e{p, MouseButton::Left};
  // Hover follows the pointer even during a capture, but the move itself then goes to the captor
  // alone, wherever the pointer is, with no bubbling.
  updateHover(path, e);
  if (auto c = captor_.lock()) return c->onMouseMove(e);
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    if ((*it)->isEnabledInTree() && (*it)->onMouseMove(e)) return true;
  }
  return false;
}

void Viewport::mouseLeave() {
  for (auto it = hovered_.rbegin(); it != hovered_.rend(); ++it) {
    if (auto w = it->lock()) w->onMouseLeave();
  }
  hovered_.clear();
}

bool Viewport::mouseDown(Vec2 p, MouseButton b) {
  layoutIfStale();
  cursor_ = p;
  auto path = hitTestPath(p);
  auto held = lock(path);
  PointerEvent e{p, b};
  // Keyboard focus: the deepest focusable enabled widget of the path, or none.
  Widget* focusTarget = nullptr;
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    if ((*it)->isEnabledInTree() && (*it)->supportsKeyboardFocus()) {
      focusTarget = it->get();
      break;
    }
  }
  // Focus moves before the press is delivered, so handlers see the new focus. A press on a path
  // without a focusable widget clears it.
  setKeyboardFocus(focusTarget);
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    if (!(*it)->isEnabledInTree()) continue;
    if ((*it)->onMouseButtonDown(e)) {
      // The widget that handles the press receives the moves and the release that follow, also
      // outside its geometry.
      captor_ = *it;
      return true;
    }
  }
  return false;
}

bool Viewport::mouseUp(Vec2 p, MouseButton b) {
  layoutIfStale();
  cursor_ = p;
  PointerEvent e{p, b};
  if (auto c = captor_.lock()) {
    // Capture ends before the handler is called, so a handler that sends new pointer input does
    // not meet the old captor.
    captor_.reset();
    return c->onMouseButtonUp(e);
  }
  captor_.reset();
  auto held = lock(hitTestPath(p));
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    if ((*it)->isEnabledInTree() && (*it)->onMouseButtonUp(e)) return true;
  }
  return false;
}

bool Viewport::setKeyboardFocus(Widget* w) {
  if (w && w->viewport() != this) return false;
  auto old = focus_.lock();
  if (old.get() == w) return true;
  // Stored before the callbacks, so both already see the new focus. `old` is a strong reference
  // and outlasts its onFocusLost().
  focus_ = w ? w->weak_from_this() : std::weak_ptr<Widget>();
  if (old) old->onFocusLost();
  if (w) w->onFocusReceived();
  return true;
}

Widget* Viewport::keyboardFocus() const {
  auto f = focus_.lock();
  // A focused widget that has left this viewport counts as no focus, although focus_ still refers
  // to it.
  if (!f || f->viewport() != this) return nullptr;
  return f.get();
}

bool Viewport::keyDown(const KeyEvent& e) {
  Widget* f = keyboardFocus();
  if (!f || !takesKeys(*f)) return false;
  std::vector<std::shared_ptr<Widget>> chain;
  // The chain is fixed before the first handler runs, so a handler that reparents widgets does not
  // change who is asked next. takesKeys() has already checked the ancestors, so the loop does not
  // test them again.
  for (Widget* w = f; w; w = w->parent()) chain.push_back(w->shared_from_this());
  for (auto& w : chain) {
    if (w->onKeyDown(e)) return true;
  }
  return false;
}

bool Viewport::keyChar(std::string_view utf8) {
  Widget* f = keyboardFocus();
  // Typed text obeys the same conditions and climbs the same chain as keyDown(), as a separate
  // event: handling a key press does not stop the character here.
  if (!f || !takesKeys(*f)) return false;
  std::vector<std::shared_ptr<Widget>> chain;
  for (Widget* w = f; w; w = w->parent()) chain.push_back(w->shared_from_this());
  for (auto& w : chain) {
    if (w->onKeyChar(utf8)) return true;
  }
  return false;
}

}  // namespace eng::ui

// Viewport: the top-level user widgets of one window, their z-order, layout and input routing.
//
// Widgets added with a higher z-order lie on top; equal z-orders stack in the order added. Each
// top-level widget is arranged over the whole viewport.
//
// Routing (the only way clicks, hovers and keys reach widgets, in tests too):
//  - Hit-test: from the topmost top-level widget down, children topmost first. Collapsed, Hidden
//    and HitTestInvisible widgets end the search in their subtree; SelfHitTestInvisible widgets
//    are passed over while their children are tested. The result is the path from a top-level
//    widget to the deepest hit widget.
//  - Mouse press / release / move bubble from the deepest widget up the path; widgets that are
//    disabled in the tree are skipped, so a disabled parent blocks all its descendants. The widget
//    that handles a press captures the pointer: it receives the release wherever it happens.
//  - Hover: the enabled widgets of the path are "hovered"; onMouseEnter / onMouseLeave follow the
//    changes of that set (leaves first, deepest first).
//  - A press gives the keyboard focus to the deepest focusable enabled widget of the path (or
//    clears it). Keys go to the focused widget and bubble up its ancestors, and only while the
//    focused widget is still drawn and enabled in its tree and neither it nor an ancestor is
//    HitTestInvisible.
// Handlers may change the tree (even remove themselves); the viewport holds the widgets it calls
// alive for the duration of the call. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ui/Widget.h"

namespace eng::ui {

class UserWidget;

class Viewport {
 public:
  explicit Viewport(Vec2 size = {1344.f, 642.f});
  ~Viewport();
  Viewport(const Viewport&) = delete;
  Viewport& operator=(const Viewport&) = delete;

  // The process's game viewport (set by the backend that owns it; may be null).
  static Viewport* gameViewport();
  static void setGameViewport(Viewport* v);

  Vec2 size() const { return size_; }
  void setSize(Vec2 s) { size_ = s; }

  // Adds (or moves) a top-level widget. A widget with a parent is taken out of it first.
  void addWidget(const std::shared_ptr<UserWidget>& w, int zOrder = 0);
  bool removeWidget(const Widget* w);
  void removeAll();
  bool contains(const Widget* w) const;
  // Top-level widgets, bottom first.
  std::vector<std::shared_ptr<UserWidget>> widgets() const;

  void layout();
  // Lays out first when a tick left the layout out.
  void paint(Painter& p);
  // Ticks every drawn widget of every top-level tree, then lays out. With `layOut` false (the
  // window is hidden or minimised: nobody sees it) the layout waits until it is needed: the next
  // paint, pointer input or ticking frame that lays out.
  void tick(float deltaSeconds, bool layOut = true);

  // Hit-test path at `p` (top-level first); empty when nothing is hit.
  std::vector<Widget*> hitTestPath(Vec2 p) const;
  // The deepest hit widget, or nullptr.
  Widget* hitTest(Vec2 p) const;

  // Input entry points (window pixels). Each returns true when some widget handled it.
  bool mouseDown(Vec2 p, MouseButton b = MouseButton::Left);
  bool mouseUp(Vec2 p, MouseButton b = MouseButton::Left);
  bool mouseMove(Vec2 p);
  // The pointer left the window.
  void mouseLeave();
  bool keyDown(const KeyEvent& e);
  bool keyChar(std::string_view utf8);
  // A press and release at `p`.
  bool click(Vec2 p) {
    mouseMove(p);
    bool a = mouseDown(p);
    bool b = mouseUp(p);
    return a || b;
  }

  // Keyboard focus (nullptr clears). Focus on a widget outside this viewport is refused.
  bool setKeyboardFocus(Widget* w);
  Widget* keyboardFocus() const;
  Vec2 cursorPosition() const { return cursor_; }

 private:
  struct Layer {
    std::shared_ptr<UserWidget> widget;
    int zOrder;
    uint64_t seq;
  };
  void sortLayers();
  static std::vector<std::shared_ptr<Widget>> lock(const std::vector<Widget*>& path);
  void updateHover(const std::vector<Widget*>& path, const PointerEvent& e);
  void layoutIfStale() {
    if (layoutStale_) layout();
  }

  Vec2 size_;
  Vec2 cursor_;
  std::vector<Layer> layers_;
  uint64_t nextSeq_ = 1;
  std::vector<std::weak_ptr<Widget>> hovered_;
  std::weak_ptr<Widget> captor_;
  std::weak_ptr<Widget> focus_;
  bool layoutStale_ = false;
};

}  // namespace eng::ui

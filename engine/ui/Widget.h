// Widget: base of every element of the widget model, and PanelWidget, the base of containers.
//
// Ownership: widgets are made with std::make_shared and held by std::shared_ptr (the routing
// keeps the widgets it calls alive through shared_from_this()). A panel owns its children through
// its slots; a child knows its parent by a plain pointer that the panel clears when it lets the
// child go. Top-level user widgets are owned by the Viewport they were added to (or by whoever
// created them). Event handlers should bind weakly (MulticastDelegate::addWeak) to the widget that
// owns them, so a destroyed listener is never called.
//
// Threads: the whole widget model is main-thread only.
//
// Visibility: Visible (drawn, takes hits), Collapsed (not drawn, takes no space), Hidden (not
// drawn, keeps its space), HitTestInvisible (drawn; neither it nor any descendant takes hits),
// SelfHitTestInvisible (drawn; it takes no hits, its descendants may). The enabled state is
// inherited: a widget under a disabled ancestor is disabled too. The Viewport routes clicks,
// hovers and keys by hit-testing this tree; see Viewport.h for the order.
//
// Layout: Viewport::layout() arranges every top-level widget over the whole viewport; each panel
// places its children in arrangeChildren() from their slots and desired sizes. geometry() is the
// widget's rectangle in window pixels from the last layout.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Geometry.h"

namespace eng::ui {

class Painter;
class PanelWidget;
class PanelSlot;
class UserWidget;
class Viewport;

enum class Visibility {
  Visible,               // drawn and hit-testable
  Collapsed,             // not drawn, no space, no hits in its subtree
  Hidden,                // not drawn, keeps its space, no hits in its subtree
  HitTestInvisible,      // drawn; no hits for it and its whole subtree
  SelfHitTestInvisible,  // drawn; no hits for itself, its children are tested
};

const char* toString(Visibility v);

enum class MouseButton { Left, Right, Middle };

enum class Key {
  Unknown,
  Enter,
  Escape,
  Tab,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
};

struct PointerEvent {
  Vec2 position;  // window pixels
  MouseButton button = MouseButton::Left;
};

struct KeyEvent {
  Key key = Key::Unknown;
  bool shift = false;
  bool ctrl = false;
};

class Widget : public std::enable_shared_from_this<Widget> {
 public:
  static constexpr const char* kStaticKind = "Widget";

  explicit Widget(std::string name = {});
  virtual ~Widget();
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  // Kind name used in messages ("Button", "TextBlock", ...).
  virtual const char* kind() const { return kStaticKind; }
  const std::string& name() const { return name_; }

  Visibility visibility() const { return visibility_; }
  void setVisibility(Visibility v) { visibility_ = v; }
  // Drawn: Visible, HitTestInvisible or SelfHitTestInvisible.
  bool isVisible() const;
  // Drawn itself and every ancestor drawn.
  bool isVisibleInTree() const;

  bool isEnabled() const { return enabled_; }
  void setIsEnabled(bool enabled) { enabled_ = enabled; }
  // Enabled itself and every ancestor enabled.
  bool isEnabledInTree() const;

  Widget* parent() const { return parent_; }
  PanelSlot* slot() const { return slot_; }
  // The user widget whose tree holds this widget (nullptr for a free widget).
  UserWidget* owningUserWidget() const;
  // The viewport that shows the tree of this widget, or nullptr.
  Viewport* viewport() const;
  // Takes the widget out of its panel (a top-level user widget: out of its viewport).
  virtual void removeFromParent();

  // Layout.
  virtual Vec2 desiredSize() const { return {}; }
  void arrange(const Rect& r);
  const Rect& geometry() const { return geometry_; }

  // Every child (for searches), and the children that take part in layout, paint and hit-tests,
  // bottom first. A switcher, for example, arranges only its active child.
  virtual std::size_t childCount() const { return 0; }
  virtual Widget* childAt(std::size_t) const { return nullptr; }
  virtual void arrangedChildren(std::vector<Widget*>& out) const;

  // Painting: paintTree() skips widgets that are not drawn; paint() draws this widget only.
  void paintTree(Painter& p) const;
  virtual void paint(Painter&) const {}
  // Children are clipped to this widget's geometry when true.
  virtual bool clipsChildren() const { return false; }

  // Per-frame work; the Viewport ticks drawn widgets only.
  virtual void tick(float deltaSeconds) {}

  // Input, delivered by the Viewport. Mouse handlers return true when they handled the event
  // (bubbling stops); a widget that handles a button press receives the matching release.
  virtual bool onMouseButtonDown(const PointerEvent&) { return false; }
  virtual bool onMouseButtonUp(const PointerEvent&) { return false; }
  virtual bool onMouseMove(const PointerEvent&) { return false; }
  virtual void onMouseEnter(const PointerEvent&) {}
  virtual void onMouseLeave() {}
  virtual bool onKeyDown(const KeyEvent&) { return false; }
  virtual bool onKeyChar(std::string_view utf8) { return false; }
  virtual bool supportsKeyboardFocus() const { return false; }
  virtual void onFocusReceived() {}
  virtual void onFocusLost() {}
  bool hasKeyboardFocus() const;

 protected:
  virtual void arrangeChildren(const Rect&) {}

 private:
  friend class PanelWidget;
  friend class UserWidget;
  friend class Viewport;
  friend class ListView;

  std::string name_;
  Visibility visibility_ = Visibility::Visible;
  bool enabled_ = true;
  Widget* parent_ = nullptr;
  PanelSlot* slot_ = nullptr;
  Viewport* viewport_ = nullptr;  // set on top-level widgets only
  Rect geometry_;
};

// The place of one child in a panel. Panels derive their own slot kinds.
class PanelSlot {
 public:
  virtual ~PanelSlot() = default;
  Widget* content() const { return content_.get(); }
  const std::shared_ptr<Widget>& contentPtr() const { return content_; }
  PanelWidget* parent() const { return parent_; }

 private:
  friend class PanelWidget;
  std::shared_ptr<Widget> content_;
  PanelWidget* parent_ = nullptr;
};

class PanelWidget : public Widget {
 public:
  static constexpr const char* kStaticKind = "PanelWidget";
  using Widget::Widget;
  ~PanelWidget() override;

  const char* kind() const override { return kStaticKind; }

  // Adds a child at the end; nullptr when the child is null, this panel is full (a content
  // widget holds one child) or the child would become its own ancestor. A child that has a parent
  // is taken out of it first.
  PanelSlot* addChild(std::shared_ptr<Widget> child);
  bool removeChild(Widget* child);
  void clearChildren();
  int childIndex(const Widget* child) const;
  std::size_t childrenCount() const { return slots_.size(); }
  Widget* getChildAt(std::size_t i) const {
    return i < slots_.size() ? slots_[i]->content() : nullptr;
  }
  PanelSlot* slotAt(std::size_t i) const { return i < slots_.size() ? slots_[i].get() : nullptr; }

  std::size_t childCount() const override { return slots_.size(); }
  Widget* childAt(std::size_t i) const override { return getChildAt(i); }
  void arrangedChildren(std::vector<Widget*>& out) const override;

 protected:
  virtual std::unique_ptr<PanelSlot> makeSlot() { return std::make_unique<PanelSlot>(); }
  // Largest number of children (content widgets: 1).
  virtual std::size_t maxChildren() const { return static_cast<std::size_t>(-1); }
  virtual void onChildRemoved(std::size_t index) {}

  std::vector<std::unique_ptr<PanelSlot>> slots_;
};

// Every widget of the tree below `root` (root included), depth first, entering nested user
// widgets only when `enterUserWidgets`.
// A nested user widget itself is visited; its own tree only when `enterUserWidgets`.
void forEachWidget(Widget& root, bool enterUserWidgets, const std::function<void(Widget&)>& f);

}  // namespace eng::ui

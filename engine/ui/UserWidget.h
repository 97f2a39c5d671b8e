// UserWidget: a widget made from a registered class, with its own tree of named sub-widgets.
//
// Creation (createWidget, WidgetClass.h) runs, in this order: the class's factory (the C++
// constructor, where native classes declare their bound sub-widgets with bindWidget()); then
// buildTree(), where the content class lays out its tree (nested user widgets are created there
// and so are complete and constructed before their parent); then the bindings are resolved by
// name and kind (every missing or mistyped name is reported in one message and the creation
// fails); then nativeConstruct() runs once. So construction runs children before parents, and
// never again, also not when the widget is removed from and added to the viewport again.
//
// A user widget is SelfHitTestInvisible by default: it takes no hits itself, but the input
// handlers it overrides still see the events that bubble up from its tree.
//
// Overridable events ("implemented by content") are virtual functions whose default does nothing
// and returns false / empty; content classes override them. Input handlers are those of Widget.
//
// Ownership: the tree's root is owned by the user widget; a user widget in the viewport is owned
// by the viewport until removeFromParent(). Every created user widget is listed (weakly) in a
// process-wide register of live widgets, searchable by class (findFirstLiveWidget). Main thread.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/ContentWidget.h"

namespace eng {
class GameInstance;
}

namespace eng::ui {

class WidgetClass;

class UserWidget : public ContentWidget {
 public:
  static constexpr const char* kStaticKind = "UserWidget";
  UserWidget();
  ~UserWidget() override;
  const char* kind() const override { return kStaticKind; }

  const WidgetClass* widgetClass() const { return class_; }
  eng::GameInstance* getGameInstance() const { return gameInstance_; }
  Widget* rootWidget() const { return getContent(); }
  bool isConstructed() const { return constructed_; }

  // A widget of this user widget's own tree (nested user widgets' trees are not searched).
  Widget* getWidgetFromName(std::string_view name) const;

  // Shows the widget in the process's game viewport (see Viewport::gameViewport) at `zOrder`.
  // False when there is no game viewport.
  bool addToViewport(int zOrder = 0);
  bool isInViewport() const;
  void removeFromParent() override;

  void tick(float deltaSeconds) override;

  // A list view entry: told the item it shows. Default: nothing.
  virtual void onListItemObjectSet(const std::shared_ptr<void>& item) {}

 protected:
  // Content: builds the designed tree and returns its root (default: none).
  virtual std::shared_ptr<Widget> buildTree() { return nullptr; }
  // Runs once after creation, after the nested user widgets' own construction.
  virtual void nativeConstruct() {}
  // Every frame while drawn.
  virtual void nativeTick(float deltaSeconds) {}

  // Declares a required sub-widget: after buildTree(), `member` is set to the widget of that name
  // and kind T, or the creation fails naming it.
  template <class T>
  void bindWidget(std::shared_ptr<T>& member, std::string name) {
    addBinding(std::move(name), T::kStaticKind, false, [&member](const std::shared_ptr<Widget>& w) {
      auto typed = std::dynamic_pointer_cast<T>(w);
      if (!typed) return false;
      member = std::move(typed);
      return true;
    });
  }
  // Like bindWidget, but a missing widget leaves `member` null (a mistyped one still fails).
  template <class T>
  void bindWidgetOptional(std::shared_ptr<T>& member, std::string name) {
    addBinding(std::move(name), T::kStaticKind, true, [&member](const std::shared_ptr<Widget>& w) {
      auto typed = std::dynamic_pointer_cast<T>(w);
      if (!typed) return false;
      member = std::move(typed);
      return true;
    });
  }

  // Creates a nested user widget with this widget's game instance (for buildTree()).
  std::shared_ptr<UserWidget> createChildWidget(const WidgetClass& cls);

 private:
  friend std::shared_ptr<UserWidget> createWidgetImpl(const WidgetClass&, eng::GameInstance*,
                                                      std::string*);
  struct Binding {
    std::string name;
    const char* kind;
    bool optional;
    std::function<bool(const std::shared_ptr<Widget>&)> assign;
  };
  void addBinding(std::string name, const char* kind, bool optional,
                  std::function<bool(const std::shared_ptr<Widget>&)> assign);
  // Builds the tree and resolves the bindings; false with `error` listing every missing name.
  bool initializeTree(std::string& error);
  void construct();

  const WidgetClass* class_ = nullptr;
  eng::GameInstance* gameInstance_ = nullptr;
  std::vector<Binding> bindings_;
  bool constructed_ = false;
  bool classDefault_ = false;
};

}  // namespace eng::ui

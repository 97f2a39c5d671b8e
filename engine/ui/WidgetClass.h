// WidgetClass: a creatable user widget class, and the register of classes by asset path.
//
// Content registers the concrete class of each native widget class under the asset path that
// the code loads ("WidgetBlueprint'/Game/Blueprints/UI/MainUI/WBP_MainUI.WBP_MainUI_C'"), so
// the code never names content classes. Paths are matched ignoring ASCII case, with or without
// the "Type'...'" wrapper. Registration normally happens once at start-up; the register is
// guarded by a mutex, classes are never removed (a new registration of a path replaces the old
// one for later look-ups; earlier WidgetClass references stay valid).
//
// createWidget() makes an instance as UserWidget.h describes; it logs and returns nullptr when
// the class's bindings are not satisfied. Live widgets are listed in creation order; the finders
// skip class default objects and destroyed widgets. Creation and finders: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/UserWidget.h"

namespace eng::ui {

class Viewport;

class WidgetClass {
 public:
  using Factory = std::function<std::shared_ptr<UserWidget>()>;
  WidgetClass(std::string name, std::string path, Factory factory);

  // The class name ("WBP_MainUI_C") and its normalised asset path.
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }

  // True when instances are a T (or derive from it). Uses the class default object.
  template <class T>
  bool isChildOf() const {
    return dynamic_cast<const T*>(&classDefault()) != nullptr;
  }
  // The class default object: constructed, never built, bound or constructed as a widget, and
  // not listed among the live widgets.
  const UserWidget& classDefault() const;

  std::shared_ptr<UserWidget> instantiate() const { return factory_(); }

 private:
  std::string name_;
  std::string path_;
  Factory factory_;
  mutable std::shared_ptr<UserWidget> classDefault_;
};

// "WidgetBlueprint'/Game/X/Y.Y_C'" -> "/Game/X/Y.Y_C"; other text is trimmed and kept.
std::string normalizeAssetPath(std::string_view path);

// Registers T under `assetPath`; the class name is the text after the path's last '.'.
template <class T>
const WidgetClass& registerWidgetClass(std::string_view assetPath);
const WidgetClass& registerWidgetClass(std::string_view assetPath, WidgetClass::Factory factory);

// The class registered under `assetPath`, or nullptr (logged as a warning).
const WidgetClass* loadWidgetClass(std::string_view assetPath);

// Creates a user widget of `cls` for `gameInstance` (may be null). nullptr when creation fails;
// `error` (optional) receives the message that is also logged.
std::shared_ptr<UserWidget> createWidget(const WidgetClass& cls,
                                         eng::GameInstance* gameInstance = nullptr,
                                         std::string* error = nullptr);
template <class T>
std::shared_ptr<T> createWidget(const WidgetClass& cls, eng::GameInstance* gameInstance = nullptr,
                                std::string* error = nullptr) {
  return std::dynamic_pointer_cast<T>(createWidget(cls, gameInstance, error));
}

// Every live user widget, in creation order.
std::vector<std::shared_ptr<UserWidget>> liveUserWidgets();

// The first live widget that is a T (subclasses included), or nullptr.
template <class T>
std::shared_ptr<T> findFirstLiveWidget() {
  for (auto& w : liveUserWidgets()) {
    if (auto t = std::dynamic_pointer_cast<T>(w)) return t;
  }
  return nullptr;
}

// The user widgets of class T shown in `viewport`: only its top-level widgets when
// `topLevelOnly`, else also the user widgets nested anywhere in their trees (depth first,
// parents before their nested widgets).
std::vector<std::shared_ptr<UserWidget>> getAllWidgetsOfClassImpl(
    const Viewport& viewport, bool topLevelOnly,
    const std::function<bool(const UserWidget&)>& match);
template <class T>
std::vector<std::shared_ptr<T>> getAllWidgetsOfClass(const Viewport& viewport, bool topLevelOnly) {
  std::vector<std::shared_ptr<T>> out;
  for (auto& w : getAllWidgetsOfClassImpl(viewport, topLevelOnly, [](const UserWidget& u) {
         return dynamic_cast<const T*>(&u) != nullptr;
       })) {
    out.push_back(std::dynamic_pointer_cast<T>(w));
  }
  return out;
}

template <class T>
const WidgetClass& registerWidgetClass(std::string_view assetPath) {
  return registerWidgetClass(assetPath, [] { return std::make_shared<T>(); });
}

}  // namespace eng::ui

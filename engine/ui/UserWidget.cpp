/*
 * Creates user widgets and ties them to their tree, their viewport and a register of live widgets.
 * createWidgetImpl() drives the creation: it instantiates the class, lets initializeTree() build
 * the tree and fill the bound members, registers the widget and then constructs it. A failure
 * before registration drops the widget and reports the error. The register holds weak pointers, so
 * being listed does not keep a widget alive.
 */
#include "engine/ui/UserWidget.h"

#include "engine/core/Log.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WidgetClass.h"

namespace eng::ui {

namespace {
std::vector<std::weak_ptr<UserWidget>>& liveList() {
  static std::vector<std::weak_ptr<UserWidget>> list;
  return list;
}
}  // namespace

UserWidget::UserWidget() {
  setVisibility(Visibility::SelfHitTestInvisible);
}

UserWidget::~UserWidget() = default;

Widget* UserWidget::getWidgetFromName(std::string_view name) const {
  Widget* root = rootWidget();
  if (!root || name.empty()) return nullptr;
  Widget* found = nullptr;
  forEachWidget(*root, false, [&](Widget& w) {
    // The visit goes on after a match, so the test on `found` makes the first widget visited win
    // when names repeat.
    if (!found && w.name() == name) found = &w;
  });
  return found;
}

bool UserWidget::addToViewport(int zOrder) {
  Viewport* v = Viewport::gameViewport();
  if (!v) return false;
  v->addWidget(std::static_pointer_cast<UserWidget>(shared_from_this()), zOrder);
  return true;
}

bool UserWidget::isInViewport() const {
  return viewport_ != nullptr && viewport_->contains(this);
}

void UserWidget::removeFromParent() {
  // A widget shown directly in a viewport is held by a layer and not by a parent widget, so it has
  // to leave through the viewport.
  if (viewport_) {
    viewport_->removeWidget(this);
    return;
  }
  Widget::removeFromParent();
}

void UserWidget::tick(float deltaSeconds) {
  nativeTick(deltaSeconds);
}

std::shared_ptr<UserWidget> UserWidget::createChildWidget(const WidgetClass& cls) {
  return createWidget(cls, gameInstance_);
}

void UserWidget::addBinding(std::string name, const char* kind, bool optional,
                            std::function<bool(const std::shared_ptr<Widget>&)> assign) {
  bindings_.push_back(Binding{std::move(name), kind, optional, std::move(assign)});
}

bool UserWidget::initializeTree(std::string& error) {
  // The tree must be in place before the bindings are resolved, because getWidgetFromName()
  // searches from the root content.
  if (auto root = buildTree()) setContent(std::move(root));
  std::vector<std::string> missing;
  for (auto& b : bindings_) {
    Widget* w = getWidgetFromName(b.name);
    if (!w) {
      if (!b.optional) missing.push_back(b.name + " (" + b.kind + ")");
      continue;
    }
    // assign() fails when the widget is not of the bound type. That counts as an error for
    // optional bindings too; they are excused only when the name is absent.
    if (!b.assign(w->shared_from_this())) {
      missing.push_back(b.name + " (" + b.kind + ", found " + w->kind() + ")");
    }
  }
  // The binding functions refer to members of this object; they are not needed any more.
  bindings_.clear();
  if (missing.empty()) return true;
  error = "Widget class " + (class_ ? class_->name() : std::string("?")) + " lacks bound widgets: ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i) error += ", ";
    error += missing[i];
  }
  return false;
}

void UserWidget::construct() {
  if (constructed_) return;
  // Set before the call, so that a nested construct() from within nativeConstruct() returns at
  // once.
  constructed_ = true;
  nativeConstruct();
}

std::shared_ptr<UserWidget> createWidgetImpl(const WidgetClass& cls, eng::GameInstance* gi,
                                             std::string* errorOut) {
  std::shared_ptr<UserWidget> w = cls.instantiate();
  std::string error;
  if (!w) {
    error = "Widget class " + cls.name() + " made no widget";
  } else {
    // Both are needed before initializeTree(): buildTree() may call createChildWidget(), which
    // passes gameInstance_ on, and the error text takes the class name from class_.
    w->class_ = &cls;
    w->gameInstance_ = gi;
    if (!w->initializeTree(error)) w.reset();
  }
  if (!w) {
    ZL_LOG(LogEngine, Error, "%s", error);
    if (errorOut) *errorOut = error;
    return nullptr;
  }
  auto& list = liveList();
  std::erase_if(list, [](const std::weak_ptr<UserWidget>& p) { return p.expired(); });
  // Listed before construct(), so nativeConstruct() can already find this widget among the live
  // ones. Nested widgets created in buildTree() were listed earlier.
  list.push_back(w);
  w->construct();
  return w;
}

std::shared_ptr<UserWidget> createWidget(const WidgetClass& cls, eng::GameInstance* gameInstance,
                                         std::string* error) {
  return createWidgetImpl(cls, gameInstance, error);
}

std::vector<std::shared_ptr<UserWidget>> liveUserWidgets() {
  std::vector<std::shared_ptr<UserWidget>> out;
  auto& list = liveList();
  std::erase_if(list, [](const std::weak_ptr<UserWidget>& p) { return p.expired(); });
  for (auto& p : list) {
    if (auto w = p.lock()) out.push_back(std::move(w));
  }
  return out;
}

}  // namespace eng::ui

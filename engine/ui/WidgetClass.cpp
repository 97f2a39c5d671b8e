/*
 * Stores widget classes in one process-wide register and looks them up by normalised path,
 * ignoring case. Registration and look-up both normalise the path first, then search byPath under
 * the mutex. The finder at the end does not use the register: it walks the trees of a viewport and
 * tests each user widget with a predicate.
 */
#include "engine/ui/WidgetClass.h"

#include <deque>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Strings.h"
#include "engine/ui/Viewport.h"

namespace eng::ui {

namespace {
// byPath points into the deque, whose emplace_back leaves existing elements in place; a vector
// could move them and break references handed out earlier.
struct Registry {
  std::mutex mutex;
  std::deque<WidgetClass> classes;  // stable addresses
  std::vector<std::pair<std::string, const WidgetClass*>> byPath;
};

Registry& registry() {
  static Registry r;
  return r;
}

// A dot counts only after the last slash: "/Game/X/Y.Y_C" gives "Y_C", but "/Game/v1.2/Y" gives
// "Y".
std::string classNameOf(const std::string& path) {
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    return path.substr(dot + 1);
  }
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

WidgetClass::WidgetClass(std::string name, std::string path, Factory factory)
    : name_(std::move(name)), path_(std::move(path)), factory_(std::move(factory)) {}

// Made at the first call and then kept. A factory that is empty or returns null leaves a plain
// UserWidget as the default.
const UserWidget& WidgetClass::classDefault() const {
  if (!classDefault_) {
    classDefault_ = factory_ ? factory_() : nullptr;
    if (!classDefault_) classDefault_ = std::make_shared<UserWidget>();
  }
  return *classDefault_;
}

std::string normalizeAssetPath(std::string_view path) {
  std::string p = eng::trim(std::string(path));
  auto q = p.find('\'');
  // The first quote must not also be the last character: "T'/A'" gives "/A", while "A'" stays as
  // it is.
  if (q != std::string::npos && !p.empty() && p.back() == '\'' && q + 1 < p.size()) {
    p = p.substr(q + 1, p.size() - q - 2);
  }
  return p;
}

const WidgetClass& registerWidgetClass(std::string_view assetPath, WidgetClass::Factory factory) {
  std::string path = normalizeAssetPath(assetPath);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.classes.emplace_back(classNameOf(path), path, std::move(factory));
  const WidgetClass* cls = &r.classes.back();
  for (auto& [p, c] : r.byPath) {
    if (eng::iequals(p, path)) {
      c = cls;
      return *cls;
    }
  }
  r.byPath.emplace_back(path, cls);
  return *cls;
}

const WidgetClass* loadWidgetClass(std::string_view assetPath) {
  std::string path = normalizeAssetPath(assetPath);
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& [p, c] : r.byPath) {
      if (eng::iequals(p, path)) return c;
    }
  }
  // The lock's block has ended, so the mutex is not held while logging.
  ZL_LOG(LogEngine, Warning, "Widget class not found: %s", path);
  return nullptr;
}

std::vector<std::shared_ptr<UserWidget>> getAllWidgetsOfClassImpl(
    const Viewport& viewport, bool topLevelOnly,
    const std::function<bool(const UserWidget&)>& match) {
  std::vector<std::shared_ptr<UserWidget>> out;
  for (auto& top : viewport.widgets()) {
    if (topLevelOnly) {
      if (match(*top)) out.push_back(top);
      continue;
    }
    forEachWidget(*top, true, [&](Widget& w) {
      auto* u = dynamic_cast<UserWidget*>(&w);
      if (u && match(*u))
        out.push_back(std::static_pointer_cast<UserWidget>(u->shared_from_this()));
    });
  }
  return out;
}

}  // namespace eng::ui

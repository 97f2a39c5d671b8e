/*
 * Keeps a process-wide table from module name to platform pointer, with one mutex held around each
 * change and lookup.
 */
#include "engine/ui/DesktopPlatform.h"

#include <mutex>

#include "engine/core/OrderedMap.h"

namespace eng::ui {

namespace {
std::mutex gMutex;
eng::CiMap<DesktopPlatform*>& modules() {
  static eng::CiMap<DesktopPlatform*> m;
  return m;
}
}  // namespace

void registerDesktopPlatformModule(std::string_view moduleName, DesktopPlatform* platform) {
  std::lock_guard lock(gMutex);
  if (platform) {
    modules().put(std::string(moduleName), platform);
  } else {
    modules().erase(std::string(moduleName));
  }
}

DesktopPlatform* loadDesktopPlatformModule(std::string_view moduleName) {
  std::lock_guard lock(gMutex);
  DesktopPlatform** p = modules().find(std::string(moduleName));
  // The entry is read while the lock is held, before another thread can erase it.
  return p ? *p : nullptr;
}

}  // namespace eng::ui

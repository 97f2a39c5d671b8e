#include "engine/app/Tickable.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace eng {
namespace {

// The process-wide tick list. Never destroyed, so objects that die during static destruction
// (process-wide services) can still unregister.
struct TickList {
  std::mutex mutex;
  std::vector<Tickable*> items;  // nullptr: removed while a tick pass walked the list
  int passes = 0;                // tick passes running (nested passes are allowed)
  bool holes = false;
};

TickList& list() {
  static TickList* l = new TickList;
  return *l;
}

}  // namespace

Tickable::Tickable() {
  TickList& l = list();
  std::lock_guard lock(l.mutex);
  l.items.push_back(this);
}

Tickable::~Tickable() {
  TickList& l = list();
  std::lock_guard lock(l.mutex);
  auto it = std::find(l.items.begin(), l.items.end(), this);
  if (it == l.items.end()) return;
  if (l.passes > 0) {
    *it = nullptr;
    l.holes = true;
  } else {
    l.items.erase(it);
  }
}

void tickAllTickables(float deltaSeconds) {
  TickList& l = list();
  size_t count;
  {
    std::lock_guard lock(l.mutex);
    ++l.passes;
    count = l.items.size();  // objects added during the pass wait for the next one
  }
  for (size_t i = 0; i < count; ++i) {
    Tickable* t;
    {
      std::lock_guard lock(l.mutex);
      t = l.items[i];
    }
    // Removal during the pass only blanks entries, so indices stay valid. An object's tick may
    // destroy other objects (they become nullptr) or itself (it is not touched afterwards).
    if (t && t->isTickable()) t->tick(deltaSeconds);
  }
  std::lock_guard lock(l.mutex);
  if (--l.passes == 0 && l.holes) {
    std::erase(l.items, nullptr);
    l.holes = false;
  }
}

size_t tickableCount() {
  TickList& l = list();
  std::lock_guard lock(l.mutex);
  return size_t(std::count_if(l.items.begin(), l.items.end(), [](Tickable* t) { return t; }));
}

}  // namespace eng

/*
 * Keeps items_ and entries_ at the same length, so one index serves both: adding an item appends
 * an entry or a null placeholder, and clearing empties both. Layout stacks the entries downwards
 * at the list's full width. A left-button release is matched against the geometry from that layout
 * to find the item to broadcast.
 */
#include "engine/ui/ListView.h"

#include <algorithm>

#include "engine/ui/UserWidget.h"
#include "engine/ui/WidgetClass.h"

namespace eng::ui {

ListView::~ListView() {
  for (auto& e : entries_) {
    // Entries are shared and may outlive the list, so their raw back pointer is cleared.
    if (e) e->parent_ = nullptr;
  }
}

void ListView::makeEntry(const std::shared_ptr<void>& item) {
  std::shared_ptr<UserWidget> entry;
  // The class is read as each item is added; setting it later makes no entries for items already
  // in the list.
  if (entryClass_) {
    UserWidget* owner = owningUserWidget();
    entry = createWidget(*entryClass_, owner ? owner->getGameInstance() : nullptr);
    if (entry) {
      // Set before the item is handed over, so the entry already knows its parent in
      // onListItemObjectSet().
      entry->parent_ = this;
      entry->onListItemObjectSet(item);
    }
  }
  // Pushed even when null, which keeps the indices in step with items_.
  entries_.push_back(std::move(entry));
}

void ListView::addItem(std::shared_ptr<void> item) {
  items_.push_back(item);
  makeEntry(items_.back());
}

void ListView::setListItems(std::vector<std::shared_ptr<void>> items) {
  clearListItems();
  for (auto& i : items) addItem(std::move(i));
}

void ListView::clearListItems() {
  for (auto& e : entries_) {
    if (e) e->parent_ = nullptr;
  }
  entries_.clear();
  items_.clear();
}

UserWidget* ListView::getEntryWidget(int i) const {
  return i >= 0 && i < static_cast<int>(entries_.size()) ? entries_[i].get() : nullptr;
}

std::size_t ListView::childCount() const {
  return entries_.size();
}

Widget* ListView::childAt(std::size_t i) const {
  return i < entries_.size() ? entries_[i].get() : nullptr;
}

// Leaves out the null placeholders, which childCount() does count and childAt() returns as
// nullptr.
void ListView::arrangedChildren(std::vector<Widget*>& out) const {
  for (auto& e : entries_) {
    if (e) out.push_back(e.get());
  }
}

Vec2 ListView::desiredSize() const {
  Vec2 d;
  for (auto& e : entries_) {
    if (!e || e->visibility() == Visibility::Collapsed) continue;
    Vec2 c = e->desiredSize();
    // Widest entry by summed heights: 100x20 and 80x30 give 100x50.
    d.x = std::max(d.x, c.x);
    d.y += c.y;
  }
  return d;
}

void ListView::arrangeChildren(const Rect& r) {
  float y = r.y;
  for (auto& e : entries_) {
    if (!e) continue;
    // A collapsed entry gets zero height, so the next one starts at the same y.
    float h = e->visibility() == Visibility::Collapsed ? 0.f : e->desiredSize().y;
    e->arrange(Rect{r.x, y, r.w, h});
    y += h;
  }
}

bool ListView::onMouseButtonUp(const PointerEvent& e) {
  if (e.button != MouseButton::Left) return false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i] && entries_[i]->isVisible() && entries_[i]->geometry().contains(e.position)) {
      // The copy keeps the item alive if a handler clears the list during the broadcast.
      auto item = items_[i];
      OnItemClicked.broadcast(item);
      return true;
    }
  }
  return false;
}

}  // namespace eng::ui

// ListView: a vertical list of items, each shown by an entry widget made from the entry class.
//
// Items are opaque shared values of the content (std::shared_ptr<void>). Each added item gets an
// entry widget created from the entry class (with the game instance of the user widget that holds
// the list) and told its item through UserWidget::onListItemObjectSet(). Without an entry class
// the items are kept but nothing is shown. A click on an entry raises OnItemClicked with its item.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/ui/Widget.h"

namespace eng::ui {

class WidgetClass;

class ListView : public Widget {
 public:
  static constexpr const char* kStaticKind = "ListView";
  using Widget::Widget;
  ~ListView() override;
  const char* kind() const override { return kStaticKind; }

  eng::MulticastDelegate<const std::shared_ptr<void>&> OnItemClicked;

  void setEntryWidgetClass(const WidgetClass* cls) { entryClass_ = cls; }
  void addItem(std::shared_ptr<void> item);
  void setListItems(std::vector<std::shared_ptr<void>> items);
  void clearListItems();
  int getNumItems() const { return static_cast<int>(items_.size()); }
  const std::shared_ptr<void>& getItemAt(int i) const { return items_.at(i); }
  // The entry widget of item i, or nullptr.
  UserWidget* getEntryWidget(int i) const;

  std::size_t childCount() const override;
  Widget* childAt(std::size_t i) const override;
  void arrangedChildren(std::vector<Widget*>& out) const override;
  Vec2 desiredSize() const override;
  bool clipsChildren() const override { return true; }
  bool onMouseButtonUp(const PointerEvent& e) override;

 protected:
  void arrangeChildren(const Rect& r) override;

 private:
  void makeEntry(const std::shared_ptr<void>& item);

  const WidgetClass* entryClass_ = nullptr;
  std::vector<std::shared_ptr<void>> items_;
  std::vector<std::shared_ptr<UserWidget>> entries_;  // parallel to items_, may hold nullptr
};

}  // namespace eng::ui

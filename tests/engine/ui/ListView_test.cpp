// List views make one entry widget per item from the entry class, stack them and report clicks.
#include "engine/ui/ListView.h"

#include <gtest/gtest.h>

#include "engine/ui/CanvasPanel.h"
#include "engine/ui/SizeBox.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WidgetClass.h"

namespace eng::ui {
namespace {

// Feeds strings to a list view inside a holder widget and follows them through entry creation,
// layout and clicks. The list creates an Entry for an item and passes the item to it as an untyped
// pointer, which Entry casts back to a string. The same pointer comes back through OnItemClicked,
// so the test can tell which row was hit.
class Entry : public UserWidget {
 public:
  std::string shown;
  void onListItemObjectSet(const std::shared_ptr<void>& item) override {
    shown = *std::static_pointer_cast<std::string>(item);
  }

 protected:
  std::shared_ptr<Widget> buildTree() override {
    auto box = std::make_shared<SizeBox>("Box");
    box->setWidthOverride(100);
    box->setHeightOverride(20);
    box->setVisibility(Visibility::Visible);
    return box;
  }
};

class Holder : public UserWidget {
 public:
  // The bound name has to match the one given to the ListView in buildTree.
  Holder() { bindWidget(List_SNS, "List_SNS"); }
  std::shared_ptr<ListView> List_SNS;

 protected:
  std::shared_ptr<Widget> buildTree() override {
    auto root = std::make_shared<CanvasPanel>("Root");
    // At 50 px high, the list shows two and a half rows of 20 px: they start at y 10, 30 and 50,
    // and the third runs to 70 while the list ends at 60.
    root->addChildAt(std::make_shared<ListView>("List_SNS"), Rect{10, 10, 200, 50});
    return root;
  }
};

TEST(ListViewEntries, EachItemGetsAnEntryStackedInOrderAndClicksNameTheItem) {
  static const WidgetClass& entryClass =
      registerWidgetClass<Entry>("/Game/Tests/WBP_SnsEntry.WBP_SnsEntry_C");
  static const WidgetClass& holderClass =
      registerWidgetClass<Holder>("/Game/Tests/WBP_SnsHolder.WBP_SnsHolder_C");
  Viewport vp;
  auto holder = createWidget<Holder>(holderClass);
  ASSERT_TRUE(holder);
  vp.addWidget(holder);
  ListView& list = *holder->List_SNS;

  list.addItem(std::make_shared<std::string>("ignored: no entry class yet"));
  EXPECT_EQ(list.getEntryWidget(0), nullptr);
  list.setEntryWidgetClass(&entryClass);
  list.setListItems({std::make_shared<std::string>("discord"),
                     std::make_shared<std::string>("twitter"),
                     std::make_shared<std::string>("youtube")});
  // Three, not four: setListItems replaces the item added earlier.
  ASSERT_EQ(list.getNumItems(), 3);
  EXPECT_EQ(static_cast<Entry*>(list.getEntryWidget(1))->shown, "twitter");

  std::vector<std::string> clicked;
  list.OnItemClicked.add([&](const std::shared_ptr<void>& item) {
    clicked.push_back(*std::static_pointer_cast<std::string>(item));
  });
  vp.layout();
  // The row takes the list's width of 200 instead of the box's 100, but keeps the box's height of
  // 20.
  EXPECT_EQ(list.getEntryWidget(2)->geometry(), (Rect{10, 50, 200, 20}));
  vp.click({50, 35});  // second entry
  vp.click({50, 55});  // third entry, partly outside the list: clipped to the list's rectangle
  vp.click({50, 65});  // beyond the list
  EXPECT_EQ(clicked, (std::vector<std::string>{"twitter", "youtube"}));

  list.clearListItems();
  EXPECT_EQ(list.getNumItems(), 0);
  EXPECT_EQ(list.childCount(), 0u);
}

}  // namespace
}  // namespace eng::ui

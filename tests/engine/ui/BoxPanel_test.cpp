// Boxes stack their children: auto slots by desired size, fill slots share what is left;
// collapsed children take no space, hidden ones keep theirs.
#include "engine/ui/BoxPanel.h"

#include <gtest/gtest.h>

#include "engine/ui/HorizontalBox.h"
#include "engine/ui/SizeBox.h"
#include "engine/ui/VerticalBox.h"

namespace eng::ui {
namespace {

// Both overrides fix the desired size, so the box needs no content to be measured.
std::shared_ptr<SizeBox> sized(float w, float h) {
  auto s = std::make_shared<SizeBox>();
  s->setWidthOverride(w);
  s->setHeightOverride(h);
  return s;
}

TEST(BoxPanelLayout, VerticalBoxStacksAutoAndFillSlots) {
  auto box = std::make_shared<VerticalBox>();
  auto a = sized(50, 20);
  auto hidden = sized(50, 10);
  auto collapsed = sized(50, 500);
  auto fill1 = sized(10, 10);
  auto fill3 = sized(10, 10);
  BoxSlot* sa = box->addChildToVerticalBox(a);
  sa->padding = Margin{0, 5, 0, 5};
  sa->hAlign = HAlign::Center;
  box->addChildToVerticalBox(hidden);
  box->addChildToVerticalBox(collapsed);
  BoxSlot* s1 = box->addChildToVerticalBox(fill1);
  s1->sizeRule = SizeRule::Fill;
  BoxSlot* s3 = box->addChildToVerticalBox(fill3);
  s3->sizeRule = SizeRule::Fill;
  // The other fill slot keeps its default weight, which the expected 1:3 split shows to be 1.
  s3->fillValue = 3;
  hidden->setVisibility(Visibility::Hidden);
  collapsed->setVisibility(Visibility::Collapsed);

  box->arrange(Rect{0, 0, 200, 200});
  // Centred across: (200 - 50) / 2 = 75. The top padding moves it down by 5, and 5 + 20 + 5 makes
  // the slot 30 high.
  EXPECT_EQ(a->geometry(), (Rect{75, 5, 50, 20}));
  // Without an alignment set, a child is stretched across the box, here from 50 to 200.
  EXPECT_EQ(hidden->geometry(), (Rect{0, 30, 200, 10}));
  EXPECT_EQ(collapsed->geometry().h, 0.f);
  // 200 - 30 - 10 = 160 left: shared 1:3.
  EXPECT_EQ(fill1->geometry(), (Rect{0, 40, 200, 40}));
  // Starts at 40 + 40 = 80 and gets 160 * 3 / 4 = 120.
  EXPECT_EQ(fill3->geometry(), (Rect{0, 80, 200, 120}));
  // The width is that of the widest child. Fill slots count with their own desired height, and the
  // collapsed child's 500 is left out.
  EXPECT_EQ(box->desiredSize(), (Vec2{50, 30 + 10 + 10 + 10}));
}

TEST(BoxPanelLayout, HorizontalBoxStacksLeftToRight) {
  auto box = std::make_shared<HorizontalBox>();
  auto a = sized(30, 10);
  auto b = sized(40, 12);
  box->addChildToHorizontalBox(a)->vAlign = VAlign::Bottom;
  box->addChildToHorizontalBox(b)->padding = Margin{4, 0, 0, 0};
  box->arrange(Rect{100, 100, 300, 20});
  // Bottom alignment gives 100 + 20 - 10 = 110.
  EXPECT_EQ(a->geometry(), (Rect{100, 110, 30, 10}));
  // Starts after the first child and the left padding: 100 + 30 + 4 = 134.
  EXPECT_EQ(b->geometry(), (Rect{134, 100, 40, 20}));
  // 30 + 4 + 40 = 74 along the row, and the taller child's 12 across it.
  EXPECT_EQ(box->desiredSize(), (Vec2{74, 12}));
}

}  // namespace
}  // namespace eng::ui

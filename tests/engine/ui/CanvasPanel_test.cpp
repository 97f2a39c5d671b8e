// Canvas slots place children by anchors, offsets, alignment and z-order.
#include "engine/ui/CanvasPanel.h"

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/SizeBox.h"

namespace eng::ui {
namespace {

// Arranges canvas panels in memory and checks where their children end up. A table of slot
// settings is applied to one fixed-size child at a time, and the resulting geometry is compared
// with a hand-computed rectangle. Two further tests cover the drawing order that arrangedChildren
// reports and how the parent links change when a child is added elsewhere or removed.
struct SlotCase {
  const char* what;
  Anchors anchors;
  Margin offsets;
  Vec2 alignment;
  bool autoSize;
  Rect expected;
};

TEST(CanvasPanelLayout, SlotsPlaceChildrenInsideTheParent) {
  // The parent fills a 1344x642 window with a 10 px inset.
  const Rect parent{10, 10, 1324, 622};
  // Where both anchors meet in a point, the offsets read as x, y, width, height: the centre case
  // starts at 10 + 1324/2 = 672 and 10 + 622/2 = 321, then the pivot takes off half of 100x40,
  // giving 622, 301. On a stretched axis they are insets from both sides, so 5 and 5 leave 1324 -
  // 10 = 1314.
  const SlotCase cases[] = {
      {"point at top-left", {{0, 0}, {0, 0}}, {20, 30, 100, 40}, {0, 0}, false, {30, 40, 100, 40}},
      {"point at the centre, centred pivot",
       {{.5f, .5f}, {.5f, .5f}},
       {0, 0, 100, 40},
       {.5f, .5f},
       false,
       {622, 301, 100, 40}},
      {"bottom-right corner",
       {{1, 1}, {1, 1}},
       {-110, -50, 100, 40},
       {0, 0},
       false,
       {1224, 582, 100, 40}},
      {"stretched across the top",
       {{0, 0}, {1, 0}},
       {5, 0, 5, 32},
       {0, 0},
       false,
       {15, 10, 1314, 32}},
      {"stretched both ways", {{0, 0}, {1, 1}}, {1, 2, 3, 4}, {0, 0}, false, {11, 12, 1320, 616}},
      {"auto size from the child",
       {{0, 0}, {0, 0}},
       {0, 0, 999, 999},
       {0, 0},
       true,
       {10, 10, 64, 24}},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto canvas = std::make_shared<CanvasPanel>();
    auto child = std::make_shared<SizeBox>();
    // Only the auto-size row uses this 64x24; there the 999s in the offsets are ignored.
    child->setWidthOverride(64);
    child->setHeightOverride(24);
    CanvasPanelSlot* s = canvas->addChildToCanvas(child);
    s->anchors = c.anchors;
    s->offsets = c.offsets;
    s->alignment = c.alignment;
    s->autoSize = c.autoSize;
    canvas->arrange(parent);
    EXPECT_EQ(child->geometry(), c.expected);
  }
}

TEST(CanvasPanelLayout, HigherZOrderIsOnTopAndEqualOrdersKeepInsertionOrder) {
  auto canvas = std::make_shared<CanvasPanel>();
  auto a = std::make_shared<Button>("a");
  auto b = std::make_shared<Button>("b");
  auto c = std::make_shared<Button>("c");
  canvas->addChildToCanvas(a)->zOrder = 2;
  // b and c keep the default order, which is equal for both and below a's 2.
  canvas->addChildToCanvas(b);
  canvas->addChildToCanvas(c);
  std::vector<Widget*> order;
  canvas->arrangedChildren(order);
  EXPECT_EQ(order, (std::vector<Widget*>{b.get(), c.get(), a.get()}));
}

TEST(CanvasPanelLayout, PanelsRefuseCyclesAndMoveChildrenBetweenParents) {
  auto outer = std::make_shared<CanvasPanel>("outer");
  auto inner = std::make_shared<CanvasPanel>("inner");
  auto leaf = std::make_shared<Button>("leaf");
  ASSERT_TRUE(outer->addChild(inner));
  EXPECT_EQ(inner->addChild(outer), nullptr);  // would contain itself
  EXPECT_EQ(inner->addChild(inner), nullptr);
  outer->addChild(leaf);
  inner->addChild(leaf);  // moves
  // Only inner is left, because adding leaf to inner took it out of outer.
  EXPECT_EQ(outer->childrenCount(), 1u);
  EXPECT_EQ(leaf->parent(), inner.get());
  leaf->removeFromParent();
  EXPECT_EQ(leaf->parent(), nullptr);
  EXPECT_EQ(inner->childrenCount(), 0u);
}

}  // namespace
}  // namespace eng::ui

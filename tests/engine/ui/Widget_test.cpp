// Painting walks the drawn part of the tree only: collapsed and hidden subtrees, inactive
// switcher pages and clipped lists are honoured.
#include "engine/ui/Widget.h"

#include <gtest/gtest.h>

#include "engine/ui/CanvasPanel.h"
#include "engine/ui/Image.h"
#include "engine/ui/Painter.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/WidgetSwitcher.h"

namespace eng::ui {
namespace {

// Turns paint calls into lines of text, so that a test can compare the whole sequence, order
// included. Rectangles are kept, while colours and line thickness are dropped. A text entry holds
// only its string, so it tells which text was painted but not where.
class RecordingPainter : public Painter {
 public:
  std::vector<std::string> ops;
  void fillRect(const Rect& r, Color) override { ops.push_back("fill " + str(r)); }
  void drawRect(const Rect& r, Color, float) override { ops.push_back("rect " + str(r)); }
  void drawLine(Vec2, Vec2, Color, float) override { ops.push_back("line"); }
  void drawText(const Rect&, std::string_view t, Color, float, HAlign, VAlign) override {
    ops.push_back("text " + std::string(t));
  }
  void drawImage(const Rect& r, const Texture2D&, Color) override {
    ops.push_back("image " + str(r));
  }
  void pushClip(const Rect& r) override { ops.push_back("clip " + str(r)); }
  void popClip() override { ops.push_back("unclip"); }

 private:
  static std::string str(const Rect& r) {
    char b[64];
    // %g drops trailing zeros, so Rect{0, 40, 80, 10} becomes "0,40 80x10".
    snprintf(b, sizeof(b), "%g,%g %gx%g", r.x, r.y, r.w, r.h);
    return b;
  }
};

std::shared_ptr<TextBlock> text(const char* name, const char* s) {
  auto t = std::make_shared<TextBlock>(name);
  t->setText(Text::fromString(s));
  return t;
}

TEST(WidgetPaint, OnlyDrawnWidgetsPaintInZOrder) {
  auto root = std::make_shared<CanvasPanel>("Root");
  auto group = std::make_shared<CanvasPanel>("Group");
  auto pages = std::make_shared<WidgetSwitcher>("Pages");
  root->addChildAt(group, Rect{0, 0, 100, 100});
  root->addChildAt(pages, Rect{0, 100, 100, 20});
  // The z-order is set on what addChildAt returns, after the widget is in the tree. 9 puts Top
  // above its siblings, so its text is expected last.
  root->addChildAt(text("Top", "top"), Rect{0, 0, 50, 20})->zOrder = 9;
  group->addChildAt(text("A", "a"), Rect{0, 0, 50, 20});
  auto hidden = text("B", "b");
  hidden->setVisibility(Visibility::Hidden);
  group->addChildAt(hidden, Rect{0, 20, 50, 20});
  auto bar = std::make_shared<ProgressBar>("Bar");
  bar->setPercent(2.f);  // clamped
  group->addChildAt(bar, Rect{0, 40, 80, 10});
  pages->addChild(text("P0", "page0"));
  pages->addChild(text("P1", "page1"));
  pages->setActiveWidgetIndex(1);
  // Gives the widgets the rectangles that the fills report. Group sits at 0,0, so the bar's local
  // 0,40 is also its painted position.
  root->arrange(Rect{0, 0, 1344, 642});

  RecordingPainter p;
  root->paintTree(p);
  // The two equal fills are the bar's track and its filled part: 2 is held at 1, so both are 80
  // wide. "b" is absent because it is hidden, "page0" because page 1 is active.
  EXPECT_EQ(p.ops, (std::vector<std::string>{"text a", "fill 0,40 80x10", "fill 0,40 80x10",
                                             "text page1", "text top"}));

  // A and the bar disappear with their parent although their own visibility is unchanged. There is
  // no second arrange, so painting has to honour the visibility of the moment.
  group->setVisibility(Visibility::Collapsed);
  p.ops.clear();
  root->paintTree(p);
  EXPECT_EQ(p.ops, (std::vector<std::string>{"text page1", "text top"}));

  // Hit-test-invisible widgets are still drawn.
  group->setVisibility(Visibility::HitTestInvisible);
  p.ops.clear();
  root->paintTree(p);
  EXPECT_EQ(p.ops.size(), 5u);
}

}  // namespace
}  // namespace eng::ui

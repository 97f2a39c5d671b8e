// Input routing through hit-testing: visibility states, enabled state, z-order, capture, focus.
#include "engine/ui/Viewport.h"

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/EditableText.h"
#include "engine/ui/UserWidget.h"
#include "engine/ui/WidgetClass.h"
#include "engine/ui/WidgetSwitcher.h"

namespace eng::ui {
namespace {

// A top-level widget whose root canvas holds a group canvas with one button inside.
class GroupWidget : public UserWidget {
 public:
  std::shared_ptr<CanvasPanel> root = std::make_shared<CanvasPanel>("Root");
  std::shared_ptr<CanvasPanel> group = std::make_shared<CanvasPanel>("Group");
  std::shared_ptr<Button> button = std::make_shared<Button>("Button");
  int clicks = 0;
  int hovers = 0;
  int unhovers = 0;

 protected:
  // Hands out the members as the tree, so tests can reach root, group and button directly and add
  // further children to them after creation.
  std::shared_ptr<Widget> buildTree() override {
    root->addChildAt(group, Rect{100, 100, 300, 200});
    group->addChildAt(button, Rect{10, 10, 80, 30});  // window 110..190 x 110..140
    // The handlers may hold a bare this because the button is a member of the same widget; the
    // counters are what the tests read.
    button->OnClicked.add([this] { ++clicks; });
    button->OnHovered.add([this] { ++hovers; });
    button->OnUnhovered.add([this] { ++unhovers; });
    return root;
  }
};

const WidgetClass& groupClass() {
  // The static registers the class on the first call only, however many tests ask for it.
  static const WidgetClass& c =
      registerWidgetClass<GroupWidget>("WidgetBlueprint'/Game/Tests/WBP_Group.WBP_Group_C'");
  return c;
}

// Lies inside the button's 110..190 x 110..140, for any GroupWidget laid out from the window's
// origin.
constexpr Vec2 kOnButton{150, 125};

// One row sets the state of the group and of the button in it; clicked is the expected result for
// the click, the hover and the unhover alike.
struct HitCase {
  Visibility parentVis;
  bool parentEnabled;
  Visibility buttonVis;
  bool buttonEnabled;
  bool clicked;
};

TEST(ViewportRouting, VisibilityAndEnabledStatesDecideWhetherANestedButtonIsClickedAndHovered) {
  using V = Visibility;
  // SelfHitTestInvisible on the group still lets its button take hits, while HitTestInvisible
  // shuts out everything below it. Set on the button itself, either one stops the click. Disabling
  // works downwards too: an enabled button in a disabled group gets nothing.
  const HitCase cases[] = {
      {V::Visible, true, V::Visible, true, true},
      {V::SelfHitTestInvisible, true, V::Visible, true, true},
      {V::HitTestInvisible, true, V::Visible, true, false},
      {V::Collapsed, true, V::Visible, true, false},
      {V::Hidden, true, V::Visible, true, false},
      {V::Visible, false, V::Visible, true, false},
      {V::SelfHitTestInvisible, false, V::Visible, true, false},
      {V::Visible, true, V::Visible, false, false},
      {V::Visible, true, V::HitTestInvisible, true, false},
      {V::Visible, true, V::SelfHitTestInvisible, true, false},
      {V::Visible, true, V::Collapsed, true, false},
      {V::Visible, true, V::Hidden, true, false},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(std::string("parent ") + toString(c.parentVis) +
                 (c.parentEnabled ? "" : " disabled") + ", button " + toString(c.buttonVis) +
                 (c.buttonEnabled ? "" : " disabled"));
    // A new viewport and widget for each row start the counters at zero and leave no hover or
    // press behind.
    Viewport vp;
    auto w = createWidget<GroupWidget>(groupClass());
    ASSERT_TRUE(w);
    vp.addWidget(w);
    w->group->setVisibility(c.parentVis);
    w->group->setIsEnabled(c.parentEnabled);
    w->button->setVisibility(c.buttonVis);
    w->button->setIsEnabled(c.buttonEnabled);
    // Collapsing changes what is arranged, so the layout follows the state changes and precedes
    // the pointer.
    vp.layout();

    vp.mouseMove(kOnButton);
    vp.mouseDown(kOnButton);
    vp.mouseUp(kOnButton);
    // Moving to a point outside the group ends the hover, which is what raises OnUnhovered.
    vp.mouseMove({5, 5});
    EXPECT_EQ(w->clicks, c.clicked ? 1 : 0);
    EXPECT_EQ(w->hovers, c.clicked ? 1 : 0);
    EXPECT_EQ(w->unhovers, c.clicked ? 1 : 0);
  }
}

TEST(ViewportRouting, ClickCountsOnlyWhenReleasedOverThePressedButton) {
  Viewport vp;
  auto w = createWidget<GroupWidget>(groupClass());
  vp.addWidget(w);
  vp.layout();

  vp.mouseDown(kOnButton);
  vp.mouseUp({600, 600});  // dragged off: released elsewhere, the press is cancelled
  EXPECT_EQ(w->clicks, 0);
  // The release reached the button although the pointer was far from it; otherwise it would still
  // count as pressed.
  EXPECT_FALSE(w->button->isPressed());

  vp.mouseDown({600, 600});  // pressed elsewhere, released over the button
  vp.mouseUp(kOnButton);
  EXPECT_EQ(w->clicks, 0);

  EXPECT_TRUE(vp.click(kOnButton));
  EXPECT_EQ(w->clicks, 1);
}

TEST(ViewportRouting, HigherZOrderCoversLowerAndRemovalUncoversIt) {
  Viewport vp;
  auto below = createWidget<GroupWidget>(groupClass());
  auto above = createWidget<GroupWidget>(groupClass());
  // Both widgets have the same layout, so the point lies on both buttons and only the z-order
  // decides.
  vp.addWidget(above, 5);
  vp.addWidget(below, 0);  // added later, but lower
  vp.layout();

  vp.click(kOnButton);
  EXPECT_EQ(above->clicks, 1);
  EXPECT_EQ(below->clicks, 0);

  // A covering widget lets clicks through where nothing of it takes hits; a full-window root
  // that is made Visible blocks them.
  above->group->setVisibility(Visibility::HitTestInvisible);
  // With its group out of hit-testing, the upper root takes the click itself: neither button
  // counts it.
  above->root->setVisibility(Visibility::Visible);
  vp.click(kOnButton);
  EXPECT_EQ(below->clicks, 0);
  above->root->setVisibility(Visibility::SelfHitTestInvisible);
  vp.click(kOnButton);
  EXPECT_EQ(above->clicks, 1);
  EXPECT_EQ(below->clicks, 1);

  above->removeFromParent();
  EXPECT_FALSE(above->isInViewport());
  // Makes the upper button clickable again, so the next click can reach the lower one only because
  // the upper widget has left the viewport.
  above->group->setVisibility(Visibility::Visible);
  vp.layout();
  vp.click(kOnButton);
  EXPECT_EQ(below->clicks, 2);
  EXPECT_EQ(above->clicks, 1);
}

TEST(ViewportRouting, AClickHandlerThatRemovesItsWidgetIsSafe) {
  Viewport vp;
  auto w = createWidget<GroupWidget>(groupClass());
  vp.addWidget(w);
  vp.layout();
  std::weak_ptr<GroupWidget> weak = w;
  // A strong pointer here would form a cycle, widget to button to handler and back, and the widget
  // would never expire.
  w->button->OnClicked.add([weak] {
    if (auto s = weak.lock()) s->removeFromParent();
  });
  w.reset();  // only the viewport holds it now
  EXPECT_TRUE(vp.click(kOnButton));
  // The viewport's reference went during the click, and nothing may hold the widget once click has
  // returned.
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(vp.widgets().empty());
}

TEST(ViewportRouting, OnlyTheActivePageOfASwitcherTakesClicks) {
  Viewport vp;
  auto w = createWidget<GroupWidget>(groupClass());
  auto sw = std::make_shared<WidgetSwitcher>("Pages");
  auto page0 = std::make_shared<Button>("Page0");
  auto page1 = std::make_shared<Button>("Page1");
  sw->addChild(page0);
  sw->addChild(page1);
  // The click point 550, 320 is the middle of this 100x40 area, which the pages share.
  w->root->addChildAt(sw, Rect{500, 300, 100, 40});
  vp.addWidget(w);
  int c0 = 0, c1 = 0;
  page0->OnClicked.add([&] { ++c0; });
  page1->OnClicked.add([&] { ++c1; });

  sw->setActiveWidgetIndex(1);
  vp.layout();
  vp.click({550, 320});
  EXPECT_EQ(c0, 0);
  EXPECT_EQ(c1, 1);

  sw->setActiveWidgetIndex(5);  // beyond the pages: nothing shown
  vp.layout();
  vp.click({550, 320});
  // The sum is still the 1 from before, so neither page took the second click.
  EXPECT_EQ(c0 + c1, 1);
  // The index is kept as given and not clamped to the last page.
  EXPECT_EQ(sw->getActiveWidgetIndex(), 5);
}

TEST(ViewportRouting, CheckBoxFiresForUserClicksButNotWhenSetFromCode) {
  Viewport vp;
  auto w = createWidget<GroupWidget>(groupClass());
  auto minimize = std::make_shared<CheckBox>("CheckBox_Minimize");
  auto exit = std::make_shared<CheckBox>("CheckBox_Exit");
  w->root->addChildAt(minimize, Rect{500, 100, 20, 20});
  w->root->addChildAt(exit, Rect{500, 140, 20, 20});
  vp.addWidget(w);
  vp.layout();
  std::vector<std::string> events;
  // A radio pair whose handlers set the other box from code.
  minimize->OnCheckStateChanged.add([&](bool b) {
    events.push_back(std::string("minimize ") + (b ? "on" : "off"));
    // Ticking one box clears the other. Unticking is undone by ticking the same box again, so one
    // of the pair stays on. This does not recurse, because setIsChecked raises no event.
    if (b)
      exit->setIsChecked(false);
    else
      minimize->setIsChecked(true);
  });
  exit->OnCheckStateChanged.add([&](bool b) {
    events.push_back(std::string("exit ") + (b ? "on" : "off"));
    if (b)
      minimize->setIsChecked(false);
    else
      exit->setIsChecked(true);
  });

  minimize->setIsChecked(true);  // from code: silent
  EXPECT_TRUE(events.empty());

  vp.click({510, 150});  // the user ticks "exit"
  // The handler also cleared "minimize", but from code, so there is no "minimize off" event.
  EXPECT_EQ(events, (std::vector<std::string>{"exit on"}));
  EXPECT_TRUE(exit->isChecked());
  EXPECT_FALSE(minimize->isChecked());

  vp.click({510, 150});  // unticking the ticked box ticks it again
  // The event reports the unticked state first; the handler then ticks the box again without a
  // second event.
  EXPECT_EQ(events.back(), "exit off");
  EXPECT_TRUE(exit->isChecked());
  EXPECT_EQ(events.size(), 2u);

  exit->setIsEnabled(false);
  vp.click({510, 150});
  EXPECT_EQ(events.size(), 2u);
}

TEST(ViewportRouting, KeysReachTheFocusedFieldOnlyWhileItIsDrawnAndEnabled) {
  Viewport vp;
  auto w = createWidget<GroupWidget>(groupClass());
  auto field = std::make_shared<EditableText>("EditableText_Limit");
  w->group->addChildAt(field, Rect{10, 100, 200, 24});  // window 110..310 x 200..224
  vp.addWidget(w);
  vp.layout();
  std::vector<std::string> changes;
  std::vector<std::pair<std::string, TextCommitType>> commits;
  field->OnTextChanged.add([&](const Text& t) { changes.push_back(t.toString()); });
  field->OnTextCommitted.add(
      [&](const Text& t, TextCommitType how) { commits.emplace_back(t.toString(), how); });

  field->setText(Text::fromString("25"));  // from code: no event
  EXPECT_FALSE(vp.keyChar("x"));           // nothing focused yet
  // The point is inside the field, 110..310 x 200..224, but well to the right of the two
  // characters.
  vp.click({300, 210});                    // focus, caret at the end
  ASSERT_EQ(vp.keyboardFocus(), field.get());
  EXPECT_TRUE(vp.keyChar("0"));
  EXPECT_TRUE(vp.keyChar("\xC3\xA9"));  // é, two bytes
  vp.keyDown({Key::Backspace});         // removes the whole code point
  vp.keyDown({Key::Home});
  vp.keyChar("-");
  EXPECT_EQ(field->textString(), "-250");
  // One event for each edit: typing 0, typing é, deleting it, and typing the minus at the start.
  // Neither setText nor the Home key adds one.
  EXPECT_EQ(changes, (std::vector<std::string>{"250", "250\xC3\xA9", "250", "-250"}));
  EXPECT_TRUE(field->isCaretShown());

  vp.keyDown({Key::Enter});
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0].second, TextCommitType::OnEnter);

  w->group->setIsEnabled(false);  // a disabled parent blocks keys to the focused field
  EXPECT_FALSE(vp.keyChar("9"));
  w->group->setIsEnabled(true);
  // Blocked keys do not cost the field its focus: once the group is back, a key arrives without
  // another click.
  for (Visibility v : {Visibility::Collapsed, Visibility::HitTestInvisible}) {
    w->group->setVisibility(v);
    EXPECT_FALSE(vp.keyChar("9")) << toString(v);
  }
  w->group->setVisibility(Visibility::SelfHitTestInvisible);  // the field itself still takes hits
  EXPECT_TRUE(vp.keyChar("9"));
  // Takes the 9 out again, so the read-only check starts from "-250".
  vp.keyDown({Key::Backspace});

  field->setIsReadOnly(true);
  vp.keyChar("9");
  EXPECT_EQ(field->textString(), "-250");

  vp.click({5, 5});  // clicking elsewhere moves the focus away and commits
  EXPECT_EQ(vp.keyboardFocus(), nullptr);
  // The first commit came from Enter. Leaving the field commits again, though the text is the same
  // and the field is read-only.
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[1].second, TextCommitType::OnUserMovedFocus);
  EXPECT_FALSE(field->isCaretShown());
}

}  // namespace
}  // namespace eng::ui

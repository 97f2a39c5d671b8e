// Widget classes: registration by asset path, creation with bound sub-widgets, construction
// order, and the finders of live widgets.
#include "engine/ui/WidgetClass.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/Viewport.h"

namespace eng::ui {
namespace {

// Registers small widget classes by asset path and checks look-up, binding, construction order and
// the search for live widgets. Constructors declare the names they need, buildTree supplies the
// content, and creating a widget matches the two before nativeConstruct runs. The construct hooks
// write class names to one shared log, which shows the order across nested widgets. The fixture
// has to register the classes and clear that log before each test.
std::vector<std::string>& constructLog() {
  static std::vector<std::string> log;
  return log;
}

// A native class: declares what the content must provide.
class NativePanel : public UserWidget {
 public:
  NativePanel() {
    bindWidget(Button_Start, "Button_Start");
    bindWidget(Text_Path, "Text_Path");
    bindWidget(CheckBox_DX11, "CheckBox_DX11");
    // An optional name that the content lacks leaves the pointer null and does not fail creation.
    bindWidgetOptional(Btn_Extra, "Btn_Extra");
  }
  std::shared_ptr<Button> Button_Start;
  std::shared_ptr<TextBlock> Text_Path;
  std::shared_ptr<CheckBox> CheckBox_DX11;
  std::shared_ptr<Button> Btn_Extra;
  int constructs = 0;

 protected:
  void nativeConstruct() override {
    ++constructs;
    // Logs the name of the registered class and not the C++ type, which tells apart two classes
    // built on the same type.
    constructLog().push_back(widgetClass()->name());
  }
};

// Content that provides everything.
class CompletePanel : public NativePanel {
 protected:
  // Names and kinds have to match the bindings of NativePanel; Btn_Extra is left out on purpose.
  std::shared_ptr<Widget> buildTree() override {
    auto root = std::make_shared<CanvasPanel>("Root");
    root->addChildAt(std::make_shared<Button>("Button_Start"), Rect{0, 0, 100, 40});
    root->addChildAt(std::make_shared<TextBlock>("Text_Path"), Rect{0, 50, 100, 20});
    root->addChildAt(std::make_shared<CheckBox>("CheckBox_DX11"), Rect{0, 80, 20, 20});
    return root;
  }
};

// Content that lacks two names and gives a third the wrong kind.
class BrokenPanel : public NativePanel {
 protected:
  std::shared_ptr<Widget> buildTree() override {
    auto root = std::make_shared<CanvasPanel>("Root");
    // Right name, wrong kind: the binding asks for a Button. Text_Path and CheckBox_DX11 are not
    // there at all.
    root->addChildAt(std::make_shared<TextBlock>("Button_Start"), Rect{0, 0, 100, 40});
    return root;
  }
};

// One C++ type registered under two paths, so the log can show which of the two was constructed.
class Leaf : public UserWidget {
 protected:
  void nativeConstruct() override { constructLog().push_back(widgetClass()->name()); }
};

// A parent whose tree nests two leaves, one of them inside a nested panel.
class Parent : public UserWidget {
 public:
  Parent() { bindWidget(Inner, "Inner"); }
  std::shared_ptr<CanvasPanel> Inner;

 protected:
  std::shared_ptr<Widget> buildTree() override {
    // Both leaf classes must be registered before a Parent is created, because the results are
    // dereferenced below.
    const WidgetClass* leafA = loadWidgetClass("/Game/Tests/WBP_LeafA.WBP_LeafA_C");
    const WidgetClass* leafB = loadWidgetClass("/Game/Tests/WBP_LeafB.WBP_LeafB_C");
    auto root = std::make_shared<CanvasPanel>("Root");
    auto inner = std::make_shared<CanvasPanel>("Inner");
    root->addChild(createChildWidget(*leafA));
    root->addChild(inner);
    // This leaf sits one level deeper than the first, so construction and the finders have to
    // reach through a plain panel.
    inner->addChild(createChildWidget(*leafB));
    return root;
  }
  void nativeConstruct() override { constructLog().push_back(widgetClass()->name()); }
};

void registerTestClasses() {
  static bool done = false;
  // SetUp calls this before each test, but the registrations last for the whole process.
  if (done) return;
  done = true;
  registerWidgetClass<CompletePanel>("WidgetBlueprint'/Game/Tests/WBP_Complete.WBP_Complete_C'");
  registerWidgetClass<BrokenPanel>("WidgetBlueprint'/Game/Tests/WBP_Broken.WBP_Broken_C'");
  registerWidgetClass<Leaf>("WidgetBlueprint'/Game/Tests/WBP_LeafA.WBP_LeafA_C'");
  registerWidgetClass<Leaf>("WidgetBlueprint'/Game/Tests/WBP_LeafB.WBP_LeafB_C'");
  registerWidgetClass<Parent>("WidgetBlueprint'/Game/Tests/WBP_Parent.WBP_Parent_C'");
}

class WidgetClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestClasses();
    constructLog().clear();
  }
};

TEST_F(WidgetClassTest, ClassesAreFoundByTheirAssetPathInEitherSpellingAndCase) {
  const WidgetClass* a =
      loadWidgetClass("WidgetBlueprint'/Game/Tests/WBP_Complete.WBP_Complete_C'");
  // Neither the WidgetBlueprint'...' wrapper nor the letter case matters: the same class object
  // comes back, and its name keeps the spelling used at registration.
  const WidgetClass* b = loadWidgetClass("/game/tests/wbp_complete.WBP_COMPLETE_C");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->name(), "WBP_Complete_C");
  EXPECT_TRUE(a->isChildOf<NativePanel>());
  EXPECT_TRUE(a->isChildOf<UserWidget>());
  EXPECT_FALSE(a->isChildOf<Parent>());

  LogCapture cap;
  EXPECT_EQ(loadWidgetClass("/Game/Tests/WBP_Missing.WBP_Missing_C"), nullptr);
  EXPECT_TRUE(cap.contains("WBP_Missing"));
}

TEST_F(WidgetClassTest, CreationBindsSubWidgetsByNameAndKind) {
  auto w = createWidget<CompletePanel>(*loadWidgetClass("/Game/Tests/WBP_Complete.WBP_Complete_C"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->Button_Start);
  EXPECT_EQ(w->Button_Start->name(), "Button_Start");
  // The bound member and the look-up by name give the same object, not a copy.
  EXPECT_EQ(w->Text_Path.get(), w->getWidgetFromName("Text_Path"));
  EXPECT_TRUE(w->CheckBox_DX11);
  EXPECT_EQ(w->Btn_Extra, nullptr);  // optional and absent
  EXPECT_EQ(w->constructs, 1);
}

TEST_F(WidgetClassTest, AMissingBindingFailsCreationNamingEveryMissingWidget) {
  LogCapture cap;
  std::string error;
  auto w = createWidget(*loadWidgetClass("/Game/Tests/WBP_Broken.WBP_Broken_C"), nullptr, &error);
  EXPECT_EQ(w, nullptr);
  EXPECT_NE(error.find("WBP_Broken_C"), std::string::npos) << error;
  // A wrong kind is reported with the wanted and the found type, a missing name with the wanted
  // type only.
  EXPECT_NE(error.find("Button_Start (Button, found TextBlock)"), std::string::npos) << error;
  EXPECT_NE(error.find("Text_Path (TextBlock)"), std::string::npos) << error;
  EXPECT_NE(error.find("CheckBox_DX11 (CheckBox)"), std::string::npos) << error;
  EXPECT_EQ(error.find("Btn_Extra"), std::string::npos) << error;
  EXPECT_TRUE(cap.contains(error));
  EXPECT_TRUE(constructLog().empty());  // nothing of a failed widget is constructed
  // The half-built widget is gone as well, so the finder cannot return it.
  EXPECT_EQ(findFirstLiveWidget<BrokenPanel>(), nullptr);
}

TEST_F(WidgetClassTest, ConstructionRunsOnceChildrenBeforeParents) {
  Viewport vp;
  auto p = createWidget<Parent>(*loadWidgetClass("/Game/Tests/WBP_Parent.WBP_Parent_C"));
  ASSERT_TRUE(p);
  // Leaves come in the order in which buildTree created them, and the parent only after both.
  EXPECT_EQ(constructLog(),
            (std::vector<std::string>{"WBP_LeafA_C", "WBP_LeafB_C", "WBP_Parent_C"}));

  vp.addWidget(p);
  p->removeFromParent();
  vp.addWidget(p, 3);
  // Still the three entries from creation: entering, leaving and re-entering a viewport constructs
  // nothing again.
  EXPECT_EQ(constructLog().size(), 3u);
}

TEST_F(WidgetClassTest, FindersSeeLiveWidgetsTopLevelOrNested) {
  Viewport vp;
  auto p = createWidget<Parent>(*loadWidgetClass("/Game/Tests/WBP_Parent.WBP_Parent_C"));
  auto lone = createWidget(*loadWidgetClass("/Game/Tests/WBP_LeafA.WBP_LeafA_C"));
  vp.addWidget(p);

  EXPECT_EQ(getAllWidgetsOfClass<Leaf>(vp, true).size(), 0u);   // not shown at top level
  // The lone leaf is alive but not yet in the viewport, so it is not counted here.
  EXPECT_EQ(getAllWidgetsOfClass<Leaf>(vp, false).size(), 2u);  // the two nested leaves
  EXPECT_EQ(getAllWidgetsOfClass<Parent>(vp, true).size(), 1u);
  vp.addWidget(std::static_pointer_cast<UserWidget>(lone), 1);
  EXPECT_EQ(getAllWidgetsOfClass<Leaf>(vp, true).size(), 1u);

  // Live objects include widgets outside any viewport, never class defaults or dead widgets.
  EXPECT_EQ(findFirstLiveWidget<Parent>(), p);
  vp.removeAll();
  // The viewport and p each own the widget, so both must let go before it counts as dead.
  p.reset();
  EXPECT_EQ(findFirstLiveWidget<Parent>(), nullptr);
  EXPECT_TRUE(loadWidgetClass("/Game/Tests/WBP_Parent.WBP_Parent_C")->isChildOf<Parent>());
  // Looking up the class again creates no widget that the finder would see.
  EXPECT_EQ(findFirstLiveWidget<Parent>(), nullptr);
}

}  // namespace
}  // namespace eng::ui

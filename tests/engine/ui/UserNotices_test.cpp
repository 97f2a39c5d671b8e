/*
 * Checks how user notices travel from the code that posts them to one listener. Without a listener
 * they are held, and attaching one delivers them in order and empties the store. A key is told
 * once, whether its notice was held or delivered. This state belongs to the process, so each test
 * resets it at its start and end.
 */
#include "engine/ui/UserNotices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using eng::ui::UserNotice;

TEST(UserNotices, NoticesBeforeTheTipsPanelExistsAreShownWhenItAttachesOncePerKey) {
  eng::ui::resetUserNotices();
  eng::ui::postUserNotice("SavedNotWritable", "cannot write /x/Saved");
  eng::ui::postUserNotice("SavedNotWritable", "the same again");
  eng::ui::postUserNotice("LogNotOpened", "no log");
  ASSERT_EQ(eng::ui::heldUserNotices().size(), 2u);

  std::vector<std::string> shown;
  eng::ui::setUserNoticeListener([&](const UserNotice& n) { shown.push_back(n.text); });
  EXPECT_EQ(shown, (std::vector<std::string>{"cannot write /x/Saved", "no log"}));
  EXPECT_TRUE(eng::ui::heldUserNotices().empty());

  eng::ui::postUserNotice("GameFolderNotWritable", "later");
  // This key was delivered on attaching and still counts as told, so shown grows only by "later",
  // from 2 to 3.
  eng::ui::postUserNotice("LogNotOpened", "told already");
  EXPECT_EQ(shown.back(), "later");
  EXPECT_EQ(shown.size(), 3u);

  // Without a listener notices wait again; only the newest ones are kept.
  eng::ui::setUserNoticeListener({});
  for (std::size_t i = 0; i < eng::ui::kMaxHeldNotices + 3; ++i) {
    eng::ui::postUserNotice("k" + std::to_string(i), std::to_string(i));
  }
  const auto held = eng::ui::heldUserNotices();
  ASSERT_EQ(held.size(), eng::ui::kMaxHeldNotices);
  // Notices 0 to kMaxHeldNotices + 2 were posted, three too many, so 0, 1 and 2 were dropped.
  EXPECT_EQ(held.front().text, "3");
  eng::ui::resetUserNotices();
}

TEST(UserNotices, AListenerMayPostAndRemoveItselfWhileItRuns) {
  eng::ui::resetUserNotices();
  std::vector<std::string> shown;
  eng::ui::setUserNoticeListener([&](const UserNotice& n) {
    shown.push_back(n.key);
    if (n.key == "first") eng::ui::postUserNotice("second", "from the listener");
    // The listener is replaced during its own call, so "third" finds none and is held.
    if (n.key == "second") eng::ui::setUserNoticeListener({});
  });
  eng::ui::postUserNotice("first", "x");
  eng::ui::postUserNotice("third", "held");
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(eng::ui::heldUserNotices().size(), 1u);
  eng::ui::resetUserNotices();
}

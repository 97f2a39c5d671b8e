// The launcher's build of the SDK carries every function of the facade.
#include "analytics/QuillProfile.h"
#include "tests/analytics/support/FacadeMembers.h"

#include <gtest/gtest.h>

static_assert(ZL_QUILL_LISTENER == 0, "this test belongs to the launcher's build");

namespace {

TEST(QuillLauncherProfile, FacadeHasEveryFunctionIncludingTheLauncherOnlyOnes) {
  for (const quilltest::MemberRow& row : quilltest::kFacadeMembers<UNewQuillSubsystem>) {
    EXPECT_TRUE(row.present) << row.name;
  }
  EXPECT_STREQ(quill::kSdkVersion, "1.4.1");
  QuillAsyncTrackConfig config;
  EXPECT_EQ(config.ThreadPoolSize, 1);
  EXPECT_EQ(config.QueueCapacity, 1000);
}

}  // namespace

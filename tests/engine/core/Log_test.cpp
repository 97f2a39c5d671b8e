/*
 * Captures log lines in memory and checks their formatted text, category and level.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>

TEST(Log, FormatsArgumentsOfEveryKind) {
  eng::LogCapture cap;
  const std::string url = "Packages/A.7z";
  std::string_view view = "view-not-terminated-xyz";
  // The four-character view has no terminator after "view", so formatting must respect its length.
  ZL_LOG(LogTemp, Log, "RequestUrl: %s %s %d %lld", url, view.substr(0, 4), 7, 8LL);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].text, "RequestUrl: Packages/A.7z view 7 8");
  EXPECT_EQ(cap.lines()[0].category, "LogTemp");
}

TEST(Log, CutsOverlongTextArgumentWithMarker) {
  eng::LogCapture cap;
  const std::string big(10000, 'x');
  ZL_LOG(LogTemp, Warning, "Body %s end", big);
  const std::string text = cap.lines().at(0).text;
  // 4096 characters are kept; the marker reports the full size.
  EXPECT_EQ(text, "Body " + std::string(4096, 'x') + " ...(10000 bytes) end");
  EXPECT_EQ(cap.lines()[0].level, eng::LogLevel::Warning);
}

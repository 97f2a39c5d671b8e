#include "launcher/update/GameVersionText.h"

#include <gtest/gtest.h>

namespace {

TEST(GameVersionText, SwapsTheFirstTwoPartsOfTextsLongEnough) {
  struct Case {
    const char* version;
    std::size_t parts;
    const char* expected;
  };
  const Case cases[] = {
      {"1.2.3.4", 4, "2.1.3.4"},
      {"1.2.3.4", 3, "2.1.3"},
      {"1..2.3", 3, "2.1.3"},
      {"1.2", 3, "1.2"},
      {"", 3, ""},
      {"7", 1, "7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SwapFirstTwoVersionParts(c.version, c.parts), c.expected)
        << c.version << " " << c.parts;
  }
}

TEST(GameVersionText, FullVersionTextNamesAllFourParts) {
  EXPECT_EQ(FullVersionText(FVersionInfo{1, 2, 3, 4, 99, true}), "1.2.3.4");
}

}  // namespace

/*
 * Feeds raw response bodies to the version reader and checks both its verdict and the text it
 * extracts.
 */
#include "launcher/update/PackageBaseVersion.h"

#include <gtest/gtest.h>

namespace {

TEST(PackageBaseVersion, AcceptsOnlyAPlainVersionText) {
  struct Case {
    std::string body;
    bool ok;
    const char* text;
  };
  // The explicit length 11 keeps the NUL and the seven characters after it; reading ends at the
  // NUL and gives 7.0.
  const Case cases[] = {
      {"1.2.3.4", true, "1.2.3.4"},
      {"1.2.3.4\r\n", true, "1.2.3.4"},
      {"\xEF\xBB\xBF 100002\n", true, "100002"},
      {std::string("7.0\0garbage", 11), true, "7.0"},
      {"", false, ""},
      {" \r\n", false, ""},
      {"../../etc", false, ""},
      {"1.2/3", false, ""},
      {"1.2\\3", false, ""},
      {"1.2 3", false, ""},
      {"1.2\t3", false, ""},
      {"1.\x01", false, ""},
  };
  for (const Case& c : cases) {
    // A preset value shows that a refused body leaves the output untouched.
    FString out = "before";
    EXPECT_EQ(ReadPackageBaseVersion(c.body, out), c.ok) << c.body;
    EXPECT_EQ(out, c.ok ? c.text : "before") << c.body;
  }
}

}  // namespace

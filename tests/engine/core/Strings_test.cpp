/*
 * Checks the small text helpers: number and truth-value parsing, comparison and replacement
 * without regard to case, splitting, and repair of invalid UTF-8.
 */
#include "engine/core/Strings.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(Strings, ParseDoubleIgnoresCommaDecimalLocale) {
  // A GUI toolkit may switch LC_NUMERIC to the user's locale; numbers in files must still parse.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The text is copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // ignored when the locale is not installed
  double v = 0;
  EXPECT_TRUE(eng::parseDouble(" 21600.5 ", v));
  EXPECT_DOUBLE_EQ(v, 21600.5);
  EXPECT_TRUE(eng::parseDouble("+1e3", v));
  EXPECT_DOUBLE_EQ(v, 1000.0);
  EXPECT_FALSE(eng::parseDouble("12abc", v));
  EXPECT_FALSE(eng::parseDouble("", v));
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Strings, CaseInsensitiveHelpers) {
  EXPECT_TRUE(eng::iequals("A.7z", "a.7Z"));
  // Keys that compare equal without regard to case must also hash equal, or a hash table would
  // miss them.
  EXPECT_EQ(eng::CiHash{}("Zelan.EXE"), eng::CiHash{}("zelan.exe"));
  EXPECT_EQ(eng::ireplaceAll("x/%LANGUAGE%/%language%", "%Language%", "en"), "x/en/en");
  EXPECT_EQ(eng::split("a,,b", ",", false), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(eng::split("a,,b", ",", true), (std::vector<std::string>{"a", "", "b"}));
  // The stray byte FF becomes U+FFFD, while the valid pair C3 A9 is kept.
  EXPECT_EQ(eng::sanitizeUtf8("ok\xff\xc3\xa9"), "ok\xEF\xBF\xBD\xC3\xA9");
}

namespace eng {
namespace {

TEST(Strings, BoolTextKnowsTrueFalseOneAndZeroOnly) {
  const std::pair<const char*, int> cases[] = {
      {"true", 1}, {" TRUE ", 1}, {"1", 1},   {"False", 0}, {"0", 0},
      {"yes", -1}, {"", -1},      {"01", -1}, {"2", -1},
  };
  for (const auto& [text, expected] : cases) {
    // The value starts as the opposite of what is expected, so a parser that reports success
    // without writing it fails. An expected -1 means that the text is refused.
    bool value = expected != 1;
    EXPECT_EQ(parseBoolText(text, value), expected != -1) << text;
    if (expected != -1) {
      EXPECT_EQ(value, expected == 1) << text;
    }
  }
}

}  // namespace
}  // namespace eng

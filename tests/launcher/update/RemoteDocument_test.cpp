// The shared pieces of the remote readers: why a body is not a JSON object, names shown in log
// lines, and numbers read as 64-bit integers.
#include "launcher/update/RemoteDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An accepted body leaves the reason empty. A UTF-8 byte order mark in front of the object is
// skipped, and valid JSON of another kind is reported by its type.
TEST(RemoteDocument, SaysWhyABodyIsNotAJsonObject) {
  const struct {
    std::string body;
    const char* why;  // nullptr: accepted
  } cases[] = {
      {"", "empty, not JSON"},
      {"{", "not JSON"},
      {"\xEF\xBB\xBF{}", nullptr},
      {"[]", "not a JSON object but an array"},
      {"\"x\"", "not a JSON object but a string"},
      {"1", "not a JSON object but a number"},
      {"true", "not a JSON object but true or false"},
      {"null", "not a JSON object but null"},
      {R"({"a":1})", nullptr},
  };
  for (const auto& c : cases) {
    eng::Json json;
    FString why;
    EXPECT_EQ(ParseRemoteObject(c.body, json, why), c.why == nullptr) << c.body;
    EXPECT_EQ(why, c.why ? c.why : "") << c.body;
  }
}

TEST(RemoteDocument, QuotedNamesAreCutAndCannotForgeLines) {
  EXPECT_EQ(QuotedName("a.7z"), "\"a.7z\"");
  // The line feed and the DEL byte come out as the visible texts \x0A and \x7F, so a name cannot
  // start a new log line.
  EXPECT_EQ(QuotedName("a\nb\x7f"), "\"a\\x0Ab\\x7F\"");
  // The limit is 80 bytes: 81 letters are cut to 80 plus "...", while exactly 80 stay whole
  // without the dots.
  EXPECT_EQ(QuotedName(std::string(81, 'a')), "\"" + std::string(80, 'a') + "...\"");
  EXPECT_EQ(QuotedName(std::string(80, 'a')), "\"" + std::string(80, 'a') + "\"");
  // Invalid UTF-8 (here a character cut by the limit) never reaches the line as is.
  const std::string cutInside = std::string(79, 'a') + "\xC3\xA9";
  // 79 letters plus a two-byte character make 81 bytes, so the cut falls between its bytes and
  // would leave a lone 0xC3.
  EXPECT_EQ(QuotedName(cutInside).find("\xC3\""), std::string::npos);
}

TEST(RemoteDocument, Int64TakesWholeNumbersInRangeAndTruncatesFractions) {
  // The limits are uneven: 2^63 is one above INT64_MAX and is refused, while -2^63 is exactly
  // INT64_MIN and is accepted. In floating point, 9223372036854774784 is the largest double below
  // 2^63, so the next one up already fails.
  const struct {
    const char* json;
    bool ok;
    int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"-7", true, -7},
      {"7.99", true, 7},
      {"-7.99", true, -7},
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"18446744073709551615", false, 0},
      {"-9223372036854775808", true, INT64_MIN},
      {"9.2233720368547748e18", true, 9223372036854774784},
      {"9.2233720368547758e18", false, 0},
      {"-9.2233720368547758e18", true, INT64_MIN},
      {"-9.3e18", false, 0},
      {"1e308", false, 0},
      {"\"1\"", false, 0},
      {"true", false, 0},
      {"null", false, 0},
      {"[1]", false, 0},
  };
  for (const auto& c : cases) {
    eng::Json json;
    ASSERT_TRUE(eng::parseJson(c.json, json)) << c.json;
    int64_t value = 0;
    EXPECT_EQ(ReadRemoteInt64(json, value), c.ok) << c.json;
    // The output is compared only on success; for refused numbers the table's 0 is just a filler.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.json;
    }
  }
}

}  // namespace

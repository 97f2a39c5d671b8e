/*
 * Feeds literal JSON texts to ParseUpdateLogs and checks the list it fills. Readable text replaces
 * the list, with the last log in the text placed first; unreadable text returns false and leaves
 * the list alone. Times arrive in milliseconds, as numbers or digit strings, and are stored in
 * whole seconds.
 */
#include "launcher/update/UpdateLogs.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace {

std::vector<FString> Versions(const std::vector<FUpdateInfo>& logs) {
  std::vector<FString> out;
  for (const FUpdateInfo& log : logs) out.push_back(log.UpdateLogVersion);
  return out;
}

// Position in the text decides the order, not names or ids. Members zz, aa, mm come out as mm, aa,
// zz; sorting by name or by id (3, 1, 2) would give another order. The member that is not an
// object is skipped.
TEST(UpdateLogs, FileOrderComesOutNewestFirstWhateverTheMemberNames) {
  std::vector<FUpdateInfo> logs;
  ASSERT_TRUE(ParseUpdateLogs(R"({
    "zz": {"_incrementId": 3, "updateLogVersion": "first", "updateTime": "5123",
           "content": [{"language": "en", "updateLog": "one"}]},
    "aa": {"_incrementId": 1.9, "updateLogVersion": "second", "updateTime": "999"},
    "skipped": "not a log",
    "mm": {"_incrementId": 2, "updateLogVersion": "third", "updateTime": 1700000000123}
  })",
                              logs));
  EXPECT_EQ(Versions(logs), (std::vector<FString>{"third", "second", "first"}));
  EXPECT_EQ(logs[2].IncrementId, 3);
  // The text "5123" is converted and divided by 1000, dropping the remainder.
  EXPECT_EQ(logs[2].UpdateTime, 5);
  EXPECT_EQ(*logs[2].UpdateLog.find("en"), "one");
  EXPECT_EQ(logs[1].IncrementId, 1);  // truncated
  EXPECT_EQ(logs[1].UpdateTime, 0);   // 999 ms
  EXPECT_TRUE(logs[1].UpdateLog.empty());
  EXPECT_EQ(logs[0].UpdateTime, 1700000000);
}

TEST(UpdateLogs, ALaterEntryOfTheSameLanguageReplacesTheEarlier) {
  std::vector<FUpdateInfo> logs;
  ASSERT_TRUE(ParseUpdateLogs(R"({"log": {"content": [
    {"language": "en", "updateLog": "old english"},
    {"language": "zh-Hans", "updateLog": "chinese"},
    "not an object",
    {"language": "EN", "updateLog": "new english"}
  ]}})",
                              logs));
  ASSERT_EQ(logs.size(), 1u);
  const auto& byLanguage = logs[0].UpdateLog;
  // Two entries from four items: the string is skipped, and "EN" replaces "en" because language
  // keys ignore case.
  EXPECT_EQ(byLanguage.size(), 2u);
  EXPECT_EQ(*byLanguage.find("en"), "new english");
  EXPECT_EQ(*byLanguage.find("zh-Hans"), "chinese");
  // Missing keys read as 0 or empty text.
  EXPECT_EQ(logs[0].IncrementId, 0);
  EXPECT_EQ(logs[0].UpdateTime, 0);
  EXPECT_EQ(logs[0].UpdateLogVersion, "");
}

TEST(UpdateLogs, UnreadableTextKeepsTheOldListAndLogsTheError) {
  std::vector<FUpdateInfo> logs;
  ASSERT_TRUE(ParseUpdateLogs(R"({"a": {"updateLogVersion": "kept"}})", logs));
  for (const char* body : {"", "{\"a\": ", "[{\"updateLogVersion\": \"x\"}]", "<html>"}) {
    // A new capture in each round makes the count of one line apply to this body alone.
    eng::LogCapture cap;
    EXPECT_FALSE(ParseUpdateLogs(body, logs)) << body;
    EXPECT_EQ(Versions(logs), (std::vector<FString>{"kept"})) << body;
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].level, eng::LogLevel::Error);
    EXPECT_EQ(cap.lines()[0].text, "所有更新日志 JSON deserialization failed.");
  }
  // A readable but empty object replaces the list with nothing.
  EXPECT_TRUE(ParseUpdateLogs("{}", logs));
  EXPECT_TRUE(logs.empty());
}

}  // namespace

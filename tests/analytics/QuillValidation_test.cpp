// Name rules and the reserved properties "#amount" and "#unit".
#include "analytics/QuillValidation.h"

#include <gtest/gtest.h>

namespace {

using quill::Json;

// Checks the name rules, the property filter and the currency list, comparing posted messages as
// whole texts. Posted collects what a validator reports: the callback from fn() captures the
// object's address, so the object must stay in place and outlive the validator call. The tests
// make a new one for each row, which keeps the messages of one row out of the next.
struct Posted {
  std::vector<std::string> texts;
  quill::PostFn fn() {
    return [this](const std::string& t) { texts.push_back(t); };
  }
};

// A valid name has 2 to 50 characters: "a" plus 49 more passes, plus 50 fails. The last row fails
// on the UTF-8 bytes of a letter outside a to z.
TEST(QuillValidation, EventNamesFollowTheWholeNameRule) {
  struct Row {
    std::string name;
    bool valid;
  } rows[] = {
      {"a", false},
      {"ab", true},
      {"a" + std::string(49, 'b'), true},
      {"a" + std::string(50, 'b'), false},
      {"game_start_2", true},
      {"Game", false},
      {"gAme", false},
      {"2game", false},
      {"_game", false},
      {"game-start", false},
      {"game start", false},
      {"#game", false},
      {"jeu\xC3\xA9", false},
  };
  for (const Row& row : rows) {
    Posted posted;
    EXPECT_EQ(quill::ValidateEventName(row.name, posted.fn()), row.valid) << row.name;
    EXPECT_TRUE(posted.texts.empty()) << row.name;
  }
  // Only the empty name posts a message; the other refused names return false silently, as the
  // loop above checks.
  Posted posted;
  EXPECT_FALSE(quill::ValidateEventName("", posted.fn()));
  EXPECT_EQ(posted.texts, std::vector<std::string>{"日志校验不合法--传入QuillSDK的 <event_name> "
                                                   "的值不合法，请勿传入空值。\n非法内容值：)"});
}

// The sign does not count towards the minimum length, so "#ab" passes and "#a" fails. A second
// sign is treated as part of the name and refused.
TEST(QuillValidation, PropertyNamesMayCarryOneLeadingNumberSign) {
  struct Row {
    const char* name;
    bool valid;
  } rows[] = {{"#amount", true},  {"amount", true}, {"#", false},  {"##amount", false},
              {"#Amount", false}, {"", false},      {"#a", false}, {"#ab", true}};
  for (const Row& row : rows)
    EXPECT_EQ(quill::ValidatePropertyName(row.name), row.valid) << row.name;
}

// A "#amount" of 0 is refused with the same text as "abc", while -3 and the text "12.5" pass. The
// plain name "amount" keeps its 0, because the value rule belongs to the name with the sign.
TEST(QuillValidation, RefusedPropertiesAreRemovedWithTheirTextAndTheRestKeptInOrder) {
  const std::string prefix = "日志校验不合法---传入Quill-SDK的当前事件中参数名称 ";
  struct Row {
    const char* input;
    const char* kept;
    std::vector<std::string> texts;
  } rows[] = {
      {R"({"#amount":0,"level":1})",
       R"({"level":1})",
       {prefix + "\"#amount\" 的值必须为数值类型，已将该属性删除：0"}},
      {R"({"#amount":"12.5"})", R"({"#amount":"12.5"})", {}},
      {R"({"#amount":-3})", R"({"#amount":-3})", {}},
      {R"({"#amount":"abc"})",
       "{}",
       {prefix + "\"#amount\" 的值必须为数值类型，已将该属性删除：abc"}},
      {R"({"#amount":"1e5"})",
       "{}",
       {prefix + "\"#amount\" 的值必须为数值类型，已将该属性删除：1e5"}},
      {R"({"#amount":null})", "{}", {prefix + "\"#amount\" 的值不允许为null"}},
      {R"({"amount":0})", R"({"amount":0})", {}},
      {R"({"#unit":"usd"})", R"({"#unit":"usd"})", {}},
      {R"({"#unit":"XAU"})",
       "{}",
       {prefix +
        "\"#unit\" 的值必须为指定类型，已将该属性：XAU删除。指定类型详情请联系Quill对接人。"}},
      {R"({"#unit":"VED"})",
       "{}",
       {prefix +
        "\"#unit\" 的值必须为指定类型，已将该属性：VED删除。指定类型详情请联系Quill对接人。"}},
      {R"({"#unit":null})", "{}", {prefix + "\"#unit\" 的值不允许为null"}},
      {R"({"Level":1,"ok_name":2})",
       R"({"ok_name":2})",
       {"日志校验不合法---传入Quill-SDK的当前事件中参数名称不合法，字段名称校验规则《小写字母开头、"
        "仅允许包含小写字母 数字 下划线、最大长度50位》\n非法参数名称：Level\n已将该属性删除。"}},
  };
  for (const Row& row : rows) {
    Posted posted;
    Json input = Json::parse(row.input);
    Json kept = quill::ValidateProperties(input, posted.fn());
    EXPECT_EQ(quill::writeCondensed(kept), row.kept) << row.input;
    EXPECT_EQ(posted.texts, row.texts) << row.input;
    // Parsing the row again gives a fresh object to compare with, so a filter that erased members
    // from its argument would fail here even if its result were right.
    EXPECT_EQ(input, Json::parse(row.input)) << "input unchanged";
  }
}

TEST(QuillValidation, CurrencyCodesAreExactlyTheListedOnesIgnoringCase) {
  for (const char* code : {"USD", "usd", "Cny", "STD", "TVD", "ZWL", "AED", "KID"}) {
    EXPECT_TRUE(quill::isCurrencyCode(code)) << code;
  }
  // The whole code has to match: "US" and "USDD" miss although "USD" is listed.
  for (const char* code : {"XAU", "XAG", "XXX", "VED", "ZWG", "US", "USDD", ""}) {
    EXPECT_FALSE(quill::isCurrencyCode(code)) << code;
  }
}

}  // namespace

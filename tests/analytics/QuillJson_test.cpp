// Reading property objects and writing documents.
#include "analytics/QuillJson.h"

#include <gtest/gtest.h>

namespace {

using quill::Json;

// Pins the JSON helpers by comparing whole output texts, so number format, escaping and member
// order are all checked at once. Tables of rows drive the value-to-text checks, while the parse
// and member tests keep one object through successive calls, so their later expectations depend on
// the earlier steps.
TEST(QuillJson, CondensedTextWritesNumbersTheDocumentWay) {
  struct Row {
    Json value;
    const char* text;
  } rows[] = {
      {Json(1700000000000LL), "1700000000000"},
      {Json(5), "5"},
      {Json(0.1), "0.10000000000000001"},
      {Json(1.5), "1.5"},
      {Json(1e21), "1e+21"},
      {Json(2.0), "2"},
      {Json::parse(R"({"b":[true,null,"x\"y\n"],"a":{}})"), R"({"b":[true,null,"x\"y\n"],"a":{}})"},
      {Json("\xE4\xB8\xAD"), "\"\xE4\xB8\xAD\""},
      {Json("bad\xFF"), "\"bad\xEF\xBF\xBD\""},
  };
  // Doubles keep 17 significant digits, so 0.1 shows its binary rounding, while 2.0 loses its
  // fraction and prints as 2.
  for (const Row& row : rows) EXPECT_EQ(quill::writeCondensed(row.value), row.text);
}

TEST(QuillJson, ParseObjectAcceptsOnlyObjects) {
  Json out;
  EXPECT_TRUE(quill::parseObject(R"({"a":1})", out));
  EXPECT_TRUE(quill::parseObject("{\"s\":\"bad\xFF\"}", out));
  EXPECT_EQ(out["s"], "bad\xEF\xBF\xBD");
  for (const char* text : {"", "[]", "[1]", "3", "\"x\"", "{", "{} x", "null"}) {
    EXPECT_FALSE(quill::parseObject(text, out)) << text;
  }
}

TEST(QuillJson, MembersAreFoundAndReplacedIgnoringCaseInPlace) {
  Json o = Json::parse(R"({"First":1,"second":2})");
  // Only the value changes here: the stored spelling "First" and its position stay, whereas
  // "third" matches nothing and is appended.
  quill::setMember(o, "first", 10);
  quill::setMember(o, "third", 3);
  EXPECT_EQ(quill::writeCondensed(o), R"({"First":10,"second":2,"third":3})");
  EXPECT_TRUE(quill::hasMember(o, "SECOND"));
  EXPECT_TRUE(quill::eraseMember(o, "Second"));
  EXPECT_FALSE(quill::eraseMember(o, "second"));
  EXPECT_EQ(quill::writeCondensed(o), R"({"First":10,"third":3})");
}

TEST(QuillJson, NumericReadingAndTextOfValues) {
  struct Row {
    Json value;
    double number;
    const char* text;
  } rows[] = {
      {Json(3), 3, "3"},      {Json(0.25), 0.25, "0.25"}, {Json("-2.5"), -2.5, "-2.5"},
      {Json("+7"), 7, "+7"},  {Json("1e3"), 0, "1e3"},    {Json("1.2.3"), 0, "1.2.3"},
      {Json(""), 0, ""},      {Json(true), 0, "true"},    {Json(nullptr), 0, ""},
      {Json::array(), 0, ""},
  };
  // Text reads as a number only in plain form: "1e3" and "1.2.3" give 0, yet textOf still returns
  // them unchanged.
  for (const Row& row : rows) {
    EXPECT_EQ(quill::numericReading(row.value), row.number) << row.value.dump();
    EXPECT_EQ(quill::textOf(row.value), row.text) << row.value.dump();
  }
}

}  // namespace

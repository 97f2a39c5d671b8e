/*
 * Checks the operations helpers in three stages: reading members from a JSON object, reading times
 * and comparing them with a window, and opening links. The readers never fail on a wrong shape but
 * fall back to zero, false or an empty value, so the tests compare plain results. The link test
 * swaps in a recording shell script as opener program, which shows the arguments a started program
 * receives.
 */
#include "launcher/ui/OperationsDocument.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <string>

#include "engine/core/Log.h"
#include "engine/os/Shell.h"
#include "tests/support/TempDir.h"

namespace {

// A parse failure is reported with the text but does not stop the test; the caller then goes on
// with whatever ParseObject left in the result.
eng::Json Parse(const std::string& text) {
  eng::Json out;
  EXPECT_TRUE(operations::ParseObject(text, out)) << text;
  return out;
}

TEST(OperationsDocument, NumbersAreClampedAndOtherShapesReadAsZeroOrEmpty) {
  const eng::Json doc = Parse(R"({"big":1e300,"small":-1e300,"frac":2.9,"neg":-2.9,
      "i64":9223372036854775807,"u64":18446744073709551615,"text":"7","bool":true,
      "obj":{"a":1},"arr":[1],"str":"s","null":null})");
  struct Row {
    const char* key;
    int32_t value;
  };
  // Fractions are cut toward zero (-2.9 gives -2, not -3) and values beyond 32 bits stop at the
  // nearest limit. Text is not converted: "7" reads as 0.
  const Row rows[] = {{"big", INT32_MAX}, {"small", INT32_MIN}, {"frac", 2},   {"neg", -2},
                      {"i64", INT32_MAX}, {"u64", INT32_MAX},   {"text", 0},   {"bool", 0},
                      {"obj", 0},         {"null", 0},          {"missing", 0}};
  for (const Row& r : rows) EXPECT_EQ(operations::Int32Member(doc, r.key), r.value) << r.key;
  EXPECT_EQ(operations::StringMember(doc, "str"), "s");
  EXPECT_EQ(operations::StringMember(doc, "big"), "");
  EXPECT_TRUE(operations::ObjectMember(doc, "arr").is_object());
  EXPECT_TRUE(operations::ObjectMember(doc, "arr").empty());
  EXPECT_TRUE(operations::ArrayMember(doc, "obj").empty());
  EXPECT_EQ(operations::ArrayMember(doc, "arr").size(), 1u);
  EXPECT_TRUE(operations::BoolMember(doc, "bool"));
  EXPECT_FALSE(operations::BoolMember(doc, "text"));
  EXPECT_FALSE(operations::ObjectMember(eng::Json(3), "a").is_null());

  eng::Json notObject;
  // An array is valid JSON but still refused, because the root must be an object. The output is
  // then an empty object, so readers can use it.
  EXPECT_FALSE(operations::ParseObject("[1]", notObject));
  EXPECT_TRUE(notObject.is_object() && notObject.empty());
  EXPECT_FALSE(operations::ParseObject("", notObject));
  EXPECT_FALSE(operations::ParseObject("{\"a\":", notObject));
}

TEST(OperationsDocument, TimesAreReadAsSixtyFourBitDecimalsAndTheirBoundsBelongToTheWindow) {
  struct Row {
    std::string text;
    int64_t value;
  };
  // Leading spaces and a sign are accepted, reading stops at the first other character (12abc
  // gives 12), and overflow stays at the 64-bit limit.
  const Row rows[] = {{"1780272000000", 1780272000000},
                      {"  42", 42},
                      {"-5", -5},
                      {"+6", 6},
                      {"12abc", 12},
                      {"abc", 0},
                      {"", 0},
                      {"9223372036854775807", INT64_MAX},
                      {"99999999999999999999999", INT64_MAX},
                      {"-9223372036854775808", INT64_MIN},
                      {"-99999999999999999999999", INT64_MIN}};
  for (const Row& r : rows) EXPECT_EQ(operations::ParseInt64Text(r.text), r.value) << r.text;
  const eng::Json doc = Parse(R"({"t":"100","n":200,"f":1e30,"b":false})");
  EXPECT_EQ(operations::MillisMember(doc, "t"), 100);
  EXPECT_EQ(operations::MillisMember(doc, "n"), 200);
  EXPECT_EQ(operations::MillisMember(doc, "f"), INT64_MAX);
  EXPECT_EQ(operations::MillisMember(doc, "b"), 0);

  EXPECT_TRUE(operations::IsWithinWindow(10, 10, 20));
  EXPECT_TRUE(operations::IsWithinWindow(20, 10, 20));
  EXPECT_FALSE(operations::IsWithinWindow(9, 10, 20));
  EXPECT_FALSE(operations::IsWithinWindow(21, 10, 20));
}

TEST(OperationsDocument, OnlyWebAddressesAreOpenedAndThenAsOneArgument) {
  struct Row {
    const char* url;
    bool web;
  };
  // The scheme matches in either case, a host is required, and a space or line break refuses the
  // address. Shell characters such as $(x) are allowed, as no shell expands them later.
  const Row rows[] = {{"https://ops.example.test/a?b=1&c=$(x)", true},
                      {"HTTP://ops.example.test", true},
                      {"https://", false},
                      {"https:///path", false},
                      {"file:///etc/passwd", false},
                      {"javascript:alert(1)", false},
                      {"-h", false},
                      {"ftp://ops.example.test", false},
                      {"https://ops.example.test/a b", false},
                      {"https://ops.example.test/\n--x", false},
                      {"", false}};
  for (const Row& r : rows) EXPECT_EQ(operations::IsWebUrl(r.url), r.web) << r.url;

  test::TempDir dir;
  const std::string record = dir.file("opened.txt");
  // The script appends its argument count and then each argument on its own line, so a split or
  // expanded address would change the record.
  const std::string script =
      dir.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> \"" + record + "\"\n");
  ::chmod(script.c_str(), 0700);
  eng::os::setOpenerProgram(script);
  eng::LogCapture log;
  EXPECT_FALSE(operations::OpenWebLink("file:///etc/passwd", "test"));
  EXPECT_TRUE(log.contains("Ignored test link: not an http or https address: file:///etc/passwd"));
  EXPECT_TRUE(operations::OpenWebLink("https://ops.example.test/a?b=1&c=$(x)", "test"));
  // The opener runs separately, so wait for its file for up to 500 x 10 ms, or 5 seconds.
  for (int i = 0; i < 500 && !dir.exists("opened.txt"); ++i) {
    ::usleep(10000);
  }
  EXPECT_EQ(test::readFile(record), "1\nhttps://ops.example.test/a?b=1&c=$(x)\n");
  eng::os::setOpenerProgram("");
}

}  // namespace

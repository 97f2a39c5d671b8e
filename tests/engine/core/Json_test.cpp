/*
 * Checks the mapping between structs and JSON text, and the parser and writers beneath it. The
 * structs list their fields through a macro; toJson and fromJson then use those lists, while
 * parseJson and the two writers handle plain text. Most mapping tests parse text, convert it and
 * look at the fields or at the text written back. Failed conversions are also checked for what
 * stays in the struct and what is logged.
 */
#include "engine/core/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/OrderedMap.h"

namespace jt {

// Innermost record of the nested lists below; the pretty-print test fills it by position, so the
// order of its fields matters there.
struct AssetInfo {
  int32_t ZipGameVersion = 0;
  std::string ZipMd5;
  int64_t ZipSize = 0;
  bool bIsSDK = false;
};
// Members are written in the order listed here; a field left out of the list is neither read nor
// written.
ZL_JSON_FIELDS(AssetInfo, ZipGameVersion, ZipMd5, ZipSize, bIsSDK)

struct AssetList {
  // Keys are found regardless of letter case but written with the spelling they were added with.
  eng::CiMap<AssetInfo> GameVersionList;
};
ZL_JSON_FIELDS(AssetList, GameVersionList)

struct PatchKeyList {
  eng::CiMap<AssetList> GameVersionList;
};
ZL_JSON_FIELDS(PatchKeyList, GameVersionList)

struct VersionInfo {
  int32_t Major = 0;
  int32_t Minor = 0;
  int32_t PatchVersion = 0;
  bool bBaseVersion = false;
};
ZL_JSON_FIELDS(VersionInfo, Major, Minor, PatchVersion, bBaseVersion)

struct VersionList {
  // Integer keys become JSON member names as decimal text, and entries keep the order in which
  // they were inserted. The field may share the struct's name because the struct declares no
  // constructor.
  eng::OrderedMap<int32_t, VersionInfo> VersionList;
};
ZL_JSON_FIELDS(VersionList, VersionList)

struct Scalars {
  // Defaults of 7 and "keep" differ from zero and empty, so a field that was left alone can be
  // told from one that was cleared.
  int32_t I32 = 7;
  int64_t I64 = 7;
  uint64_t U64 = 7;
  float F = 7;
  double D = 7;
  bool B = false;
  std::string S = "keep";
  std::vector<std::string> Names;
  std::string DeviceID;
};
ZL_JSON_FIELDS(Scalars, I32, I64, U64, F, D, B, S, Names, DeviceID)

}  // namespace jt

using eng::Json;

namespace {
// Uses EXPECT because a fatal ASSERT needs a function returning void. When parsing fails, the
// caller goes on with a null value.
Json parsed(const std::string& text) {
  Json j;
  EXPECT_TRUE(eng::parseJson(text, j)) << text;
  return j;
}
}  // namespace

TEST(JsonMapping, WritesRecordWithLowerCasedMembersPretty) {
  jt::PatchKeyList list;
  list.GameVersionList["0"].GameVersionList["A.7z"] = {100001, "abc", 5, false};
  const std::string text = eng::writeJsonPretty(eng::toJson(list));
  EXPECT_EQ(text,
            "{\r\n"
            "\t\"gameVersionList\": {\r\n"
            "\t\t\"0\": {\r\n"
            "\t\t\t\"gameVersionList\": {\r\n"
            "\t\t\t\t\"A.7z\": {\r\n"
            "\t\t\t\t\t\"zipGameVersion\": 100001,\r\n"
            "\t\t\t\t\t\"zipMd5\": \"abc\",\r\n"
            "\t\t\t\t\t\"zipSize\": 5,\r\n"
            "\t\t\t\t\t\"bIsSDK\": false\r\n"
            "\t\t\t\t}\r\n"
            "\t\t\t}\r\n"
            "\t\t}\r\n"
            "\t}\r\n"
            "}");
  jt::PatchKeyList back;
  ASSERT_TRUE(eng::fromJson(parsed(text), back));
  // The key was stored as "A.7z"; this differently cased spelling must find the same entry after
  // the round trip.
  const jt::AssetInfo* a = back.GameVersionList["0"].GameVersionList.find("a.7Z");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ZipGameVersion, 100001);
  EXPECT_EQ(a->ZipMd5, "abc");
  EXPECT_EQ(a->ZipSize, 5);
}

TEST(JsonMapping, MemberNamesOfFields) {
  // The first letter is lowered, and a trailing "ID" becomes "Id", or "id" when it is the whole
  // name. "bIsSDK" already starts in lower case and keeps its capitals.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"GameVersionList", "gameVersionList"},
      {"ZipMd5", "zipMd5"},
      {"bIsSDK", "bIsSDK"},
      {"DeviceID", "deviceId"},
      {"ID", "id"},
      {"already", "already"},
      {"", ""},
  };
  for (const auto& [field, member] : cases) EXPECT_EQ(eng::jsonMemberName(field), member);
}

TEST(JsonMapping, ReadsMembersInAnyCaseAndIgnoresUnknownOnes) {
  const std::string text = R"({
    "VERSIONLIST": {
      "3": {"major": 1, "MINOR": 2, "PatchVersion": 30, "bBaseVersion": true, "LauncherMD5": "x"},
      "-1": {"Major": 9}
    },
    "Extra": [1, 2, {"deep": null}]
  })";
  jt::VersionList v;
  ASSERT_TRUE(eng::fromJson(parsed(text), v));
  ASSERT_EQ(v.VersionList.size(), 2u);
  // File order is kept; sorting would put -1 first.
  EXPECT_EQ(v.VersionList.keys(), (std::vector<int32_t>{3, -1}));
  const jt::VersionInfo& e = v.VersionList[3];
  EXPECT_EQ(e.Major, 1);
  EXPECT_EQ(e.Minor, 2);
  EXPECT_EQ(e.PatchVersion, 30);
  EXPECT_TRUE(e.bBaseVersion);
  EXPECT_EQ(v.VersionList[-1].Minor, 0);  // missing member leaves the default
  // Writing uses the mapped spelling whatever the input used, and the unknown members
  // "LauncherMD5" and "Extra" do not come back.
  EXPECT_EQ(eng::writeJsonCondensed(eng::toJson(v)),
            R"({"versionList":{"3":{"major":1,"minor":2,"patchVersion":30,"bBaseVersion":true},)"
            R"("-1":{"major":9,"minor":0,"patchVersion":0,"bBaseVersion":false}}})");
}

TEST(JsonMapping, NullAndMissingMembersKeepValues) {
  jt::Scalars s;
  s.Names = {"a"};
  // A null member acts like a missing one and does not stop the read: "u64" after the nulls is
  // still converted.
  ASSERT_TRUE(eng::fromJson(parsed(R"({"i32": null, "S": null, "names": null, "u64": 9})"), s));
  EXPECT_EQ(s.I32, 7);
  EXPECT_EQ(s.S, "keep");
  EXPECT_EQ(s.Names, std::vector<std::string>{"a"});
  EXPECT_EQ(s.U64, 9u);
}

TEST(JsonMapping, ScalarConversions) {
  // Each row sets one member; the value is checked on the written form of the result.
  const std::vector<std::pair<std::string, std::string>> good = {
      {R"({"I32": 2147483647})", R"("i32":2147483647)"},
      {R"({"I32": -5.0})", R"("i32":-5)"},
      {R"({"I32": " 42 "})", R"("i32":42)"},
      {R"({"I32": "1e3"})", R"("i32":1000)"},
      {R"({"I64": 9007199254740993})", R"("i64":9007199254740993)"},
      {R"({"U64": 18446744073709551615})", R"("u64":18446744073709551615)"},
      {R"({"U64": "18446744073709551615"})", R"("u64":18446744073709551615)"},
      {R"({"F": 0.5})", R"("f":0.5)"},
      {R"({"D": 3})", R"("d":3)"},
      {R"({"D": "2.25"})", R"("d":2.25)"},
      {R"({"D": 0.1})", R"("d":0.10000000000000001)"},
      {R"({"B": true})", R"("b":true)"},
      {R"({"B": 2})", R"("b":true)"},
      {R"({"B": "FALSE"})", R"("b":false)"},
      {R"({"B": "1"})", R"("b":true)"},
      {R"({"S": 12})", R"("s":"12")"},
      {R"({"S": 1.5})", R"("s":"1.5")"},
      {R"({"S": true})", R"("s":"true")"},
      {R"({"Names": ["x", 3, null]})", R"("names":["x","3",""])"},
  };
  for (const auto& [json, expected] : good) {
    SCOPED_TRACE(json);
    jt::Scalars s;
    ASSERT_TRUE(eng::fromJson(parsed(json), s));
    EXPECT_NE(eng::writeJsonCondensed(eng::toJson(s)).find(expected), std::string::npos)
        << eng::writeJsonCondensed(eng::toJson(s));
  }
  // Refused are values out of range (2147483648 is one above the int32 maximum), fractions for
  // integers, trailing text, and objects or arrays where a scalar is expected. Booleans do not
  // become numbers, although numbers do become booleans.
  const std::vector<std::string> bad = {
      R"({"I32": 2147483648})", R"({"I32": 1.5})",   R"({"I32": "12abc"})", R"({"I32": true})",
      R"({"I32": {}})",         R"({"I32": [1]})",   R"({"U64": -1})",      R"({"U64": "-1"})",
      R"({"F": 1e300})",        R"({"D": "fast"})",  R"({"B": "yes"})",     R"({"B": []})",
      R"({"S": {"a": 1}})",     R"({"Names": "x"})", R"({"Names": [[1]]})",
  };
  for (const auto& json : bad) {
    SCOPED_TRACE(json);
    eng::LogCapture cap;
    jt::Scalars s;
    EXPECT_FALSE(eng::fromJson(parsed(json), s));
    // One line per failure, even for [[1]], where the bad value sits inside an array inside the
    // record.
    EXPECT_EQ(cap.count("Cannot convert JSON value"), 1u);
  }
}

TEST(JsonMapping, FailedValueStopsReadButKeepsEarlierFields) {
  // "Major" holds an object: the read fails; the entry's earlier members stay converted.
  jt::VersionList v;
  EXPECT_FALSE(eng::fromJson(
      parsed(R"({"VersionList": {"1": {"Minor": 4}, "2": {"PatchVersion": 5, "Major": {}}}})"), v));
  // Indexing a missing key would give a default entry with Minor 0, so 4 proves that entry "1"
  // survived the failure in entry "2".
  EXPECT_EQ(v.VersionList[1].Minor, 4);

  jt::Scalars s;
  EXPECT_FALSE(eng::fromJson(parsed(R"({"I64": 3, "U64": "x", "D": 9})"), s));
  EXPECT_EQ(s.I64, 3);  // converted before the failing field
  EXPECT_EQ(s.D, 7);    // after it: untouched

  EXPECT_FALSE(eng::fromJson(parsed(R"({"VersionList": {"one": {}}})"), v));  // key not a number
  EXPECT_FALSE(eng::fromJson(parsed(R"([1, 2])"), v));                        // not an object
}

TEST(JsonParse, RefusesGarbageAndHostileNesting) {
  Json j;
  for (const std::string text : {"", "{", "{\"a\":1} x", "[1,]", "{\"a\":\"\xFF\"}", "nul"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(eng::parseJson(text, j));
    EXPECT_TRUE(j.is_null());
  }
  // Builds balanced arrays: a depth of 3 gives [[[]]]. The two checks that follow sit exactly on
  // the limit and one past it.
  const auto nested = [](int depth) {
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
  };
  EXPECT_TRUE(eng::parseJson(nested(eng::kMaxJsonDepth), j));
  EXPECT_FALSE(eng::parseJson(nested(eng::kMaxJsonDepth + 1), j));
  // A parser that recursed without a limit could exhaust the stack here; the required outcome is a
  // plain false.
  EXPECT_FALSE(eng::parseJson(std::string(1000000, '['), j));
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  EXPECT_FALSE(eng::parseJson(objects, j));
  // A leading UTF-8 byte order mark is skipped.
  EXPECT_TRUE(eng::parseJson("\xEF\xBB\xBF{\"a\":[1,2.5,\"x\"]}", j));
  EXPECT_EQ(eng::writeJsonCondensed(j), "{\"a\":[1,2.5,\"x\"]}");
}

TEST(JsonWrite, PrettyAndCondensedForms) {
  Json j = Json::object();
  j["s"] = "q\"\\\n\x01 \xC3\xA9";
  // A double with a whole value is written without a decimal point, while 1e20 keeps its exponent
  // form.
  j["n"] = 21600.0;
  j["big"] = 1e20;
  j["neg"] = -3;
  j["empty"] = Json::object();
  j["list"] = Json::array({1, true, nullptr, Json::array()});
  EXPECT_EQ(eng::writeJsonCondensed(j),
            "{\"s\":\"q\\\"\\\\\\n\\u0001 \xC3\xA9\",\"n\":21600,\"big\":1e+20,\"neg\":-3,"
            "\"empty\":{},\"list\":[1,true,null,[]]}");
  EXPECT_EQ(eng::writeJsonPretty(Json::array({1, Json::object({{"k", "v"}})})),
            "[\r\n\t1,\r\n\t{\r\n\t\t\"k\": \"v\"\r\n\t}\r\n]");
  // The writer replaces an invalid UTF-8 byte with U+FFFD, whereas the parser refuses text that
  // contains one.
  EXPECT_EQ(eng::writeJsonCondensed(Json("bad\xFF")), "\"bad\xEF\xBF\xBD\"");
}

TEST(JsonParse, LargeObjectsKeepFileOrderAndARepeatedMemberReplacesInPlace) {
  // A hash list of a large game holds tens of thousands of members in one object.
  std::string text = "{";
  // With this many members, a linear search for duplicates on each insert would need about 1.25
  // billion key comparisons.
  for (int i = 0; i < 50000; ++i) {
    if (i) text += ",";
    text += "\"Game/File" + std::to_string(i) + ".pak\":" + std::to_string(i);
  }
  text += ",\"Game/File7.pak\":\"again\",\"nested\":{\"a\":[1,{\"b\":null}],\"a\":true}}";
  eng::Json j;
  ASSERT_TRUE(eng::parseJson(text, j));
  // The 50000 files plus "nested"; the second "Game/File7.pak" overwrites the first one's value
  // and keeps its position, index 7.
  ASSERT_EQ(j.size(), 50001u);
  auto it = j.begin();
  EXPECT_EQ(it.key(), "Game/File0.pak");
  std::advance(it, 7);
  EXPECT_EQ(it.key(), "Game/File7.pak");
  EXPECT_EQ(it.value(), "again");
  EXPECT_EQ(j["Game/File49999.pak"], 49999);
  EXPECT_EQ(eng::writeJsonCondensed(j["nested"]), R"({"a":true})");
}

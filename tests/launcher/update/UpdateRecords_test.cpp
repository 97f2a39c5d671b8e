/*
 * Checks the JSON readers of the base-version record, the version list and the pak list, and the
 * writer of the first. Literal texts go in, and the results are compared with hand-built structs
 * or key lists, so most expectations do not rest on the writer. One value of the wrong type fails
 * the whole read, whereas a missing number reads as 0. Archive and pak names face an extra check
 * because they later become file names.
 */
#include "launcher/update/UpdateRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Indexing by patch key creates the inner list on first use, so a test can add further archives to
// the returned record in the same way.
FGameAssetVersionPatchKeyList OneArchiveRecord(const std::string& patchKey, const std::string& name,
                                               int32_t version, const std::string& md5,
                                               int64_t size, bool sdk) {
  FGameAssetVersionPatchKeyList record;
  record.GameVersionList[patchKey].GameVersionList.put(
      name, FGameAssetVersionInfo{version, md5, size, sdk});
  return record;
}

}  // namespace

// Case is ignored in member names but kept in values: the md5 text stays "AbC".
TEST(UpdateRecords, BaseVersionReadsUpperAndLowerCaseMembersAlike) {
  const char* lower = R"({"gameVersionList":{"7":{"gameVersionList":{"A.7z":
      {"zipGameVersion":100001,"zipMd5":"AbC","zipSize":5,"bIsSDK":true}}}}})";
  const char* upper = R"({"GameVersionList":{"7":{"GameVersionList":{"A.7z":
      {"ZipGameVersion":100001,"ZIPMD5":"AbC","ZipSize":5,"BISSDK":true}}}}})";
  FGameAssetVersionPatchKeyList a, b;
  ASSERT_TRUE(ReadGameAssetVersionJson(lower, a));
  ASSERT_TRUE(ReadGameAssetVersionJson(upper, b));
  EXPECT_EQ(a, b);
  // Needed beside the comparison above, which would also hold if both reads had produced empty
  // records.
  EXPECT_EQ(a, OneArchiveRecord("7", "A.7z", 100001, "AbC", 5, true));
  // Archive names are case-insensitive keys.
  EXPECT_NE(a.GameVersionList.find("7")->GameVersionList.find("a.7Z"), nullptr);
}

TEST(UpdateRecords, WriterPrintsTheLauncherLayoutWithTabsAndCrLf) {
  FString text;
  ASSERT_TRUE(WriteGameAssetVersionJson(OneArchiveRecord("1", "A.7z", 100001, "", 5, false), text));
  // The text is compared as a whole, so indentation, member order and the missing line break at
  // the end are all fixed. An empty md5 and a false flag are still written out.
  const std::string expected =
      "{\r\n"
      "\t\"gameVersionList\": {\r\n"
      "\t\t\"1\": {\r\n"
      "\t\t\t\"gameVersionList\": {\r\n"
      "\t\t\t\t\"A.7z\": {\r\n"
      "\t\t\t\t\t\"zipGameVersion\": 100001,\r\n"
      "\t\t\t\t\t\"zipMd5\": \"\",\r\n"
      "\t\t\t\t\t\"zipSize\": 5,\r\n"
      "\t\t\t\t\t\"bIsSDK\": false\r\n"
      "\t\t\t\t}\r\n"
      "\t\t\t}\r\n"
      "\t\t}\r\n"
      "\t}\r\n"
      "}";
  EXPECT_EQ(text, expected);
}

TEST(UpdateRecords, WrittenRecordReadsBackEqual) {
  FGameAssetVersionPatchKeyList record = OneArchiveRecord("1", "A.7z", 100001, "ff", 5, false);
  // 1ll << 40 is 1099511627776, too large for 32 bits, so a size narrowed on either the way out or
  // the way back would break equality.
  record.GameVersionList["1"].GameVersionList.put(
      "B.7z", FGameAssetVersionInfo{200002, "ee", 1ll << 40, true});
  record.GameVersionList["-1"].GameVersionList.put("Sdk.7z", FGameAssetVersionInfo{3, "", 0, true});
  FString text;
  ASSERT_TRUE(WriteGameAssetVersionJson(record, text));
  FGameAssetVersionPatchKeyList back;
  ASSERT_TRUE(ReadGameAssetVersionJson(text, back));
  EXPECT_EQ(back, record);
  // Insertion order survives the round trip; sorting the keys, as text or as numbers, would put
  // "-1" first.
  EXPECT_EQ(back.GameVersionList.keys(), (std::vector<std::string>{"1", "-1"}));
}

TEST(UpdateRecords, BaseVersionThatIsNotAnObjectOrHoldsWrongTypesFails) {
  // Covers empty and non-JSON text, a top level that is not an object, text or an object in place
  // of a number, and an array in place of a map.
  const char* bad[] = {
      "",
      "not json",
      "[]",
      "5",
      R"({"gameVersionList":{"1":{"gameVersionList":{"A.7z":{"zipSize":"big"}}}}})",
      R"({"gameVersionList":{"1":{"gameVersionList":{"A.7z":{"zipGameVersion":{}}}}}})",
      R"({"gameVersionList":[]})",
  };
  for (const char* text : bad) {
    FGameAssetVersionPatchKeyList out;
    EXPECT_FALSE(ReadGameAssetVersionJson(text, out)) << text;
  }
}

TEST(UpdateRecords, VersionListKeepsFileOrderAndDropsUnknownMembers) {
  const char* text = R"({"VersionList":{
      "300":{"Major":1,"Minor":2,"Revamp":3,"PatchKey":4,"PatchVersion":300,"bBaseVersion":true,
             "LauncherMD5":"0123456789abcdef"},
      "-5":{"Major":9},
      "100":{"major":7,"patchversion":100}},
    "Other":1})";
  FVersionList list;
  ASSERT_TRUE(ReadVersionListJson(text, list));
  // File order again: 300, -5, 100 is sorted in neither direction, and a negative key is accepted.
  EXPECT_EQ(list.VersionList.keys(), (std::vector<int32_t>{300, -5, 100}));
  EXPECT_EQ(*list.VersionList.find(300), (FVersionInfo{1, 2, 3, 4, 300, true}));
  // Only Major is given for this entry, so the other numbers stay 0 and the flag stays false.
  EXPECT_EQ(*list.VersionList.find(-5), (FVersionInfo{9, 0, 0, 0, 0, false}));
  EXPECT_EQ(*list.VersionList.find(100), (FVersionInfo{7, 0, 0, 0, 100, false}));
}

TEST(UpdateRecords, VersionListWithUnconvertibleValuesFails) {
  // Keys must convert to integers too, so "one" fails. 99999999999 fails because it exceeds the
  // 32-bit maximum of 2147483647 and is not cut down to fit.
  const char* bad[] = {
      R"({"VersionList":{"1":{"Major":{"x":1}}}})",
      R"({"VersionList":{"1":{"PatchVersion":"abc"}}})",
      R"({"VersionList":{"one":{"Major":1}}})",
      R"({"VersionList":{"1":{"Major":99999999999}}})",
      "[1,2]",
  };
  for (const char* text : bad) {
    FVersionList list;
    EXPECT_FALSE(ReadVersionListJson(text, list)) << text;
  }
}

TEST(UpdateRecords, PakListReadsEveryPlatform) {
  const char* text = R"({"PakFilesMap":{
      "WindowsNoEditor":{"PakFileInfos":[
        {"FileName":"Launcher_0_P.pak","Hash":"aa","FileSize":10,"Extra":1},
        {"FileName":"Launcher_1_P.pak","Hash":"bb","FileSize":20}]},
      "Other":{"PakFileInfos":[]}}})";
  FPakFilesMap map;
  ASSERT_TRUE(ReadPakFilesMapJson(text, map));
  // Platform names are found whatever their letter case: the text says WindowsNoEditor.
  const FPakFileArray* win = map.PakFilesMap.find("windowsnoeditor");
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->PakFileInfos, (std::vector<FPakFileInfo>{{"Launcher_0_P.pak", "aa", 10},
                                                          {"Launcher_1_P.pak", "bb", 20}}));
  // A platform with an empty pak list still counts as an entry.
  EXPECT_EQ(map.PakFilesMap.size(), 2u);
}

// Names from remote records become file names below the staging and pak folders.
TEST(UpdateRecords, HostileRemoteNamesFailTheReadAndLeaveNothingBehind) {
  // These are JSON string bodies, so escapes are decoded twice. The seventh-last backslash case
  // reaches the reader as ..\A.7z, the quoted one as A"B.7z, and the last holds the control
  // character 1.
  const char* names[] = {"..",         ".",      "",          "../../Zelan.exe", "sub/A.7z",
                         "..\\\\A.7z", "C:A.7z", "A\\\"B.7z", "A\\u0001.7z"};
  for (const char* name : names) {
    // The acceptable Good.7z comes first, so a reader that filled the output while parsing would
    // leave it behind and fail the emptiness check.
    const std::string record = std::string(R"({"gameVersionList":{"1":{"gameVersionList":{)") +
                               R"("Good.7z":{"zipSize":1},")" + name + R"(":{"zipSize":2}}}}})";
    FGameAssetVersionPatchKeyList out;
    EXPECT_FALSE(ReadGameAssetVersionJson(record, out)) << record;
    EXPECT_TRUE(out.GameVersionList.empty()) << record;

    const std::string pak = std::string(R"({"PakFilesMap":{"WindowsNoEditor":{"PakFileInfos":[)") +
                            R"({"FileName":"Good.pak"},{"FileName":")" + name + R"("}]}}})";
    FPakFilesMap map;
    EXPECT_FALSE(ReadPakFilesMapJson(pak, map)) << pak;
    EXPECT_TRUE(map.PakFilesMap.empty()) << pak;
  }
}

// Unlike a missing number, a missing file name is not replaced by a default: it counts as an empty
// name, which the reader refuses.
TEST(UpdateRecords, PakEntryWithoutFileNameIsRefused) {
  FPakFilesMap map;
  EXPECT_FALSE(ReadPakFilesMapJson(
      R"({"PakFilesMap":{"WindowsNoEditor":{"PakFileInfos":[{"Hash":"aa"}]}}})", map));
}

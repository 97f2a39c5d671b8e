/*
 * Checks that the CDN weight file is read into its tables, that a bad or absent file leaves
 * nothing usable behind, and that the shipped file loads.
 */
#include "launcher/update/CDNWeightTables.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

TEST(CDNWeightTables, ReadsTheFiveTablesIgnoringCase) {
  test::TempDir dir;
  // Keys are matched in any case, a missing IsGlobal reads as false, a missing table stays empty
  // and unknown keys are skipped.
  const std::string path = dir.write("CDNWeight.json", R"({
    "externalcdndata": [{"cdnpath": "http://ext/", "isGlobal": true, "weight": 4}],
    "InternalCDNData": [{"CDNPath": "http://int1/", "IsGlobal": false, "Weight": 1},
                        {"CDNPath": "http://int2/", "Weight": 2}],
    "ExamineCDNData": [{"CDNPath": "http://exam/", "IsGlobal": true, "Weight": 3}],
    "_about": "ignored"
  })");
  FCDNWeightTables tables;
  ASSERT_TRUE(LoadCDNWeightTables(path, tables));
  EXPECT_EQ(tables.ExternalCDNData, (std::vector<FCDNWeightInfo>{{"http://ext/", true, 4}}));
  EXPECT_EQ(tables.InternalCDNData,
            (std::vector<FCDNWeightInfo>{{"http://int1/", false, 1}, {"http://int2/", false, 2}}));
  EXPECT_TRUE(tables.ExternalGameCDNData.empty());
  EXPECT_EQ(tables.ExamineCDNData.size(), 1u);
}

TEST(CDNWeightTables, BadFilesGiveEmptyTables) {
  test::TempDir dir;
  // Broken syntax, a root that isn't an object, and a weight of the wrong type.
  const char* bodies[] = {"not json", R"([1])", R"({"InternalCDNData": [{"Weight": "heavy"}]})"};
  for (const char* body : bodies) {
    FCDNWeightTables tables;
    // A leftover entry shows that a failed load also empties the table instead of keeping old
    // data.
    tables.InternalCDNData.push_back({"stale", false, 1});
    EXPECT_FALSE(LoadCDNWeightTables(dir.write("CDNWeight.json", body), tables)) << body;
    EXPECT_TRUE(tables.InternalCDNData.empty()) << body;
  }
  FCDNWeightTables tables;
  EXPECT_FALSE(LoadCDNWeightTables(dir.file("missing.json"), tables));
}

TEST(CDNWeightTables, ShippedFileIsReadable) {
  FCDNWeightTables tables;
  EXPECT_TRUE(
      LoadCDNWeightTables(std::string(ZL_SOURCE_DIR) + "/content/Config/CDNWeight.json", tables));
}

}  // namespace

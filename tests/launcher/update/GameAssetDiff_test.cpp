/*
 * Runs the archive diff, the version choice and the staging plan on small hand-made lists. Record
 * turns flat rows into the nested lists that the diff and the plan read, and FCounters collects
 * the byte figures the diff reports beside the names it returns. The staging tests also write
 * files of chosen sizes into a temporary folder, because there the sizes on disk decide the
 * result.
 */
#include "launcher/update/GameAssetDiff.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

struct FArchive {
  const char* key;
  const char* name;
  int32_t version;
  const char* md5;
  int64_t size;
  bool sdk = false;
};

// Rows with the same key land in one inner list, since operator[] creates the outer entry on first
// use. Rows that leave out sdk count as false.
FGameAssetVersionPatchKeyList Record(std::initializer_list<FArchive> archives) {
  FGameAssetVersionPatchKeyList r;
  for (const FArchive& a : archives) {
    r.GameVersionList[a.key].GameVersionList.put(
        FString(a.name), FGameAssetVersionInfo{a.version, a.md5, a.size, a.sdk});
  }
  return r;
}

// Each counter starts at -7, a value no sum of sizes can give, so a test can tell a counter that
// was set to 0 from one that was not written. refs() ties the result to this object, which must
// outlive the call.
struct FCounters {
  int64_t total = -7, current = -7, downloaded = -7;
  FDiffCounters refs() { return FDiffCounters{total, current, downloaded}; }
};

TEST(DiffGameAssetVersionList, NamesWhatTheBaseLacks) {
  const auto remote = Record({{"1", "A.7z", 100002, "aa", 10},
                              {"1", "B.7z", 100002, "bb", 20},
                              {"1", "S.7z", 100001, "ss", 5, true}});
  struct Case {
    const char* what;
    FGameAssetVersionPatchKeyList base;
    std::vector<FString> expected;
    int64_t total;
  };
  // The remote sizes add up to 10 + 20 + 5 = 35. In the second case nothing is named although X.7z
  // replaces B.7z and the md5s differ, because the highest versions and the number of archives
  // agree. The third base has only two archives, so names and md5s are compared: B.7z differs and
  // S.7z is absent, 20 + 5 = 25. The fourth holds older version numbers, yet equal md5s are
  // enough.
  const std::vector<Case> cases = {
      {"empty base needs everything", {}, {"A.7z", "B.7z", "S.7z"}, 35},
      {"same maxima and count: current without looking at names",
       Record({{"1", "A.7z", 100002, "xx", 1},
               {"1", "X.7z", 100002, "xx", 1},
               {"1", "S.7z", 100001, "zz", 1, true}}),
       {},
       0},
      {"older B with another md5",
       Record({{"1", "A.7z", 100002, "aa", 10}, {"1", "B.7z", 100001, "b0", 20}}),
       {"B.7z", "S.7z"},
       25},
      {"same md5 in other case counts as held",
       Record({{"1", "a.7Z", 100001, "AA", 10}, {"1", "B.7z", 100001, "BB", 20}}),
       {"S.7z"},
       5},
      {"extra local archive, every remote one held",
       Record({{"1", "A.7z", 100002, "aa", 10},
               {"1", "B.7z", 100002, "bb", 20},
               {"1", "S.7z", 100001, "ss", 5, true},
               {"1", "Old.7z", 100001, "oo", 1}}),
       {},
       0},
  };
  for (const Case& c : cases) {
    FCounters counters;
    EXPECT_EQ(
        DiffGameAssetVersionList(c.base, remote, false, true, "/nonexistent", counters.refs()),
        c.expected)
        << c.what;
    EXPECT_EQ(counters.total, c.total) << c.what;
    EXPECT_EQ(counters.current, -7) << c.what;  // untouched outside the staging measurement
  }
}

TEST(DiffGameAssetVersionList, NamesEachArchiveOnceAcrossPatchKeys) {
  // The base has two keys the remote lacks; each compares against every remote archive.
  const auto base = Record({{"7", "Z.7z", 1, "zz", 1}, {"8", "Y.7z", 1, "yy", 1}});
  const auto remote = Record({{"1", "A.7z", 100002, "aa", 10}, {"1", "b.7z", 100002, "bb", 20}});
  FCounters counters;
  const auto names = DiffGameAssetVersionList(base, remote, false, true, "", counters.refs());
  EXPECT_EQ(names, (std::vector<FString>{"A.7z", "b.7z"}));
  // 10 + 20, counted once. Adding the sizes again for the second base key would give 60.
  EXPECT_EQ(counters.total, 30);
}

TEST(DiffGameAssetVersionList, MeasuresTheStagedFilesOfTheSameTarget) {
  test::TempDir staging;
  const auto remote = Record({{"1", "A.7z", 2, "aa", 100}, {"1", "B.7z", 2, "bb", 300}});
  staging.writeRandom("A.7z", 100);
  staging.writeRandom("B.7z", 120);
  FCounters counters;
  EXPECT_TRUE(DiffGameAssetVersionList(remote, remote, true, false, staging.path(), counters.refs())
                  .empty());
  // A.7z is staged in full (100 of 100) and counts as downloaded. B.7z is partial (120 of 300), so
  // it adds only to current: 100 + 120 = 220.
  EXPECT_EQ(counters.downloaded, 100);
  EXPECT_EQ(counters.current, 220);
  EXPECT_EQ(counters.total, -7);

  // Another target: stale, nothing measured, both counters reset.
  const auto other = Record({{"1", "A.7z", 3, "a3", 100}});
  EXPECT_EQ(DiffGameAssetVersionList(remote, other, true, false, staging.path(), counters.refs()),
            (std::vector<FString>{"A.7z"}));
  // The counters still held 100 and 220 from the first call, so these zeros were written by the
  // second one.
  EXPECT_EQ(counters.downloaded, 0);
  EXPECT_EQ(counters.current, 0);
}

TEST(ChooseGameVersion, PicksTheFirstGreatestPatchVersionOfTheKey) {
  FVersionList list;
  list.VersionList.put(10, FVersionInfo{1, 0, 0, 1, 5, false});
  list.VersionList.put(11, FVersionInfo{1, 1, 0, 2, 7, false});
  list.VersionList.put(12, FVersionInfo{1, 2, 0, 2, 7, false});
  struct Case {
    int32_t key;
    bool found;
    int32_t minor;
  };
  // The key is compared with the fourth field, and the fifth ranks the matches. Key 2 matches
  // entries 11 and 12, both ranked 7, and the earlier one wins (Minor 1). Key -1 accepts every
  // entry and reaches the same one.
  for (const Case& c : {Case{-1, true, 1}, Case{1, true, 0}, Case{2, true, 1}, Case{3, false, 0}}) {
    FVersionInfo out{9, 9, 9, 9, 9, true};
    EXPECT_EQ(ChooseGameVersion(list, c.key, out), c.found) << c.key;
    if (c.found) {
      EXPECT_EQ(out.Minor, c.minor) << c.key;
    } else {
      // With no match the output keeps what the caller had put in it.
      EXPECT_EQ(out.Major, 9);
    }
  }
}

TEST(PlanStagedArchives, SortsStagedFilesBySize) {
  test::TempDir staging;
  const auto remote = Record({{"1", "Whole.7z", 1, "", 50},
                              {"1", "Big.7z", 1, "", 50},
                              {"1", "Part.7z", 1, "", 50},
                              {"1", "Missing.7z", 1, "", 50},
                              {"1", "Later.7z", 1, "", 80},
                              {"2", "Later.7z", 1, "", 30}});
  staging.writeRandom("Whole.7z", 50);
  staging.writeRandom("Big.7z", 51);
  staging.writeRandom("Part.7z", 10);
  staging.writeRandom("Later.7z", 30);  // smaller under key 1, whole under key 2
  const auto plan = PlanStagedArchives({"Whole.7z", "Big.7z", "Part.7z", "Missing.7z", "Later.7z"},
                                       remote, staging.path());
  // Whole.7z (50 of 50) and Later.7z. The latter is short of the 80 under key 1, but matching the
  // size under one key is enough.
  EXPECT_EQ(plan.Complete, 2);
  // The queue keeps the order of the names passed in.
  EXPECT_EQ(plan.Queued, (std::vector<FString>{"Big.7z", "Part.7z", "Missing.7z"}));
  EXPECT_FALSE(staging.exists("Big.7z"));  // oversized: fetched again from the start
  EXPECT_EQ(staging.size("Part.7z"), 10);  // undersized: kept for resumption
}

}  // namespace

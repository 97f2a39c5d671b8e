/*
 * Checks how the launcher chooses a CDN base and when stored speed measurements may be reused.
 * RandIndex turns a scripted draw into an index, and the weighted choices build on such picks, so
 * each expected base follows from the listed draws. Candidate lists belong to the caller and
 * shrink from call to call until they are refilled. The last tests cover the speed cache: its age,
 * matching keys, writing and reading back, and the speed formula.
 */
#include "launcher/update/CdnChoice.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/launcher/update/ScriptedRandom.h"

namespace {

TEST(RandIndex, MapsDrawsOntoTheRange) {
  struct Case {
    int32_t n;
    int draw;
    int32_t expected;
  };
  // The results fit draw * n / 32767, cut to a whole number and held to n - 1. For n = 10, 3276
  // gives 0.9998 and so 0, 3277 gives 1.0001 and so 1, and 32767 gives 10, which is held to 9. A
  // range of zero or less yields 0.
  const Case cases[] = {
      {0, 12345, 0},  {-3, 12345, 0},  {1, 32767, 0},          {2, 0, 0},     {2, 16383, 0},
      {2, 16384, 1},  {2, 32767, 1},   {3, 32766, 2},          {10, 3276, 0}, {10, 3277, 1},
      {10, 32767, 9}, {21, 32767, 20}, {100000, 32767, 99999},
  };
  for (const Case& c : cases) {
    FScriptedRandom random({c.draw});
    EXPECT_EQ(RandIndex(c.n, random), c.expected) << "n=" << c.n << " draw=" << c.draw;
  }
}

TEST(RandIndex, TakesNoDrawForAnEmptyRange) {
  FScriptedRandom random;
  EXPECT_EQ(RandIndex(0, random), 0);
  // An unneeded draw would shift all later ones, so the count matters as well as the result.
  EXPECT_EQ(random.used(), 0u);
}

TEST(PickDefaultCDN, ChoosesAmongTheHeaviestQualifyingEntries) {
  const std::vector<FCDNWeightInfo> table = {{"http://a", false, 5},
                                             {"http://b", true, 9},
                                             {"http://c", false, 3},
                                             {"http://d", false, 5},
                                             {"http://e", false, -1}};
  struct Case {
    bool filter;
    bool global;
    int draw;
    const char* expected;
  };
  // Only entries sharing the top weight among those that pass the filter are drawn from. For a and
  // d, draw 0 gives index 0 and draw 32767 gives index 1.
  const Case cases[] = {
      {false, false, 0, "http://b"},  // unfiltered: b alone has 9
      {true, false, 0, "http://a"},   // domestic only: a and d share 5
      {true, false, 32767, "http://d"},
      {true, true, 32767, "http://b"},  // overseas only: b
  };
  for (const Case& c : cases) {
    FScriptedRandom random({c.draw});
    FString out = "unchanged";
    ASSERT_TRUE(PickDefaultCDN(table, c.filter, c.global, random, out));
    EXPECT_EQ(out, c.expected);
  }
}

// A zero weight is a last resort: such entries are candidates only while nothing heavier is there.
TEST(PickDefaultCDN, ZeroWeightsCountOnlyWithoutPositiveOnes) {
  EXPECT_EQ(BestWeightCandidates({{"x", false, 0}, {"y", false, 0}}, false, false),
            (std::vector<FString>{"x", "y"}));
  EXPECT_EQ(BestWeightCandidates({{"x", false, 0}, {"y", false, 2}, {"z", false, 0}}, false, false),
            (std::vector<FString>{"y"}));
}

TEST(PickDefaultCDN, KeepsTheSettingWhenNothingQualifies) {
  // No entries, a negative weight, and an overseas entry under a domestic filter: each leaves no
  // candidate, so neither the setting nor the random source is touched.
  const std::vector<std::vector<FCDNWeightInfo>> tables = {
      {}, {{"neg", false, -4}}, {{"overseas", true, 7}}};
  for (const auto& table : tables) {
    FScriptedRandom random;
    FString out = "current";
    EXPECT_FALSE(PickDefaultCDN(table, true, false, random, out));
    EXPECT_EQ(out, "current");
    EXPECT_EQ(random.used(), 0u);
  }
}

TEST(PickExamineCDN, DrawsEveryBaseOnceThenStartsOver) {
  const eng::CiMap<int32_t> weights{{"e1", 1}, {"e2", 1}, {"e3", 2}};
  std::vector<FString> candidates;
  // Each draw takes the first candidate whose running weight sum reaches pick + 1.
  FScriptedRandom random({0, 32767, 0, 32767});
  std::vector<FString> drawn;
  FString out;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(PickExamineCDN(weights, candidates, random, out));
    drawn.push_back(out);
  }
  std::vector<FString> sorted = drawn;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<FString>{"e1", "e2", "e3"}));
  EXPECT_EQ(drawn[0], "e1");  // pick 0 of total 4
  EXPECT_EQ(drawn[1], "e3");  // pick 2 of e2(1)+e3(2)
  EXPECT_TRUE(candidates.empty());
  ASSERT_TRUE(PickExamineCDN(weights, candidates, random, out));  // refilled
  EXPECT_EQ(out, "e3");
  EXPECT_EQ(candidates.size(), 2u);
}

TEST(PickExamineCDN, ChoosesNothingWhenAllWeightsAreZero) {
  const eng::CiMap<int32_t> weights{{"e1", 0}, {"e2", 0}};
  std::vector<FString> candidates;
  FScriptedRandom random({32767});
  FString out = "kept";
  // The weights add up to 0, so no running sum can reach pick + 1.
  EXPECT_FALSE(PickExamineCDN(weights, candidates, random, out));
  EXPECT_EQ(out, "kept");
}

TEST(SwitchCDNChoice, CyclesThroughTheMeasuredBasesByWeight) {
  // X is fastest, then Y, then Z; X and Y weigh 10, Z weighs 1.
  const eng::CiMap<float> speeds{{"Z", 1000000.f}, {"X", 3000000.f}, {"Y", 2000000.f}};
  const eng::CiMap<int32_t> weights{{"X", 10}, {"Y", 10}, {"Z", 1}};
  struct Step {
    int draw;  // -1: no draw expected
    const char* expected;
    std::size_t listLeft;
  };
  // 1: X vs Y, equal weights -> Y. 2: X vs Z, pick < 1 -> Z. 3: X alone. 4: refilled, X vs Y.
  const std::vector<Step> steps = {{32767, "Y", 2}, {0, "Z", 1}, {-1, "X", 0}, {0, "Y", 2}};
  std::vector<FString> list;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::vector<int> draws;
    if (steps[i].draw >= 0) draws.push_back(steps[i].draw);
    FScriptedRandom random(draws);
    FString out;
    ASSERT_TRUE(SwitchCDNChoice(list, speeds, weights, random, out)) << "step " << i;
    EXPECT_EQ(out, steps[i].expected) << "step " << i;
    EXPECT_EQ(list.size(), steps[i].listLeft) << "step " << i;
    EXPECT_EQ(random.used(), draws.size()) << "step " << i;
  }
}

TEST(SwitchCDNChoice, LighterOfTheTwoFastestWinsOnlyBelowItsWeight) {
  const eng::CiMap<float> speeds{{"fast", 9.f}, {"slow", 1.f}};
  struct Case {
    int32_t wFast, wSlow;
    int draw;
    const char* expected;
  };
  // The pick runs from 0 to one below the heavier weight, and the lighter base wins if the pick is
  // below its own weight. With 10 and 1, draw 3277 gives pick 1, which isn't below 1, so the
  // heavier one wins. With two zeros no pick can be below 0.
  const Case cases[] = {
      {10, 1, 0, "slow"},      // pick 0 < 1
      {10, 1, 3277, "fast"},   // pick 1
      {1, 10, 0, "fast"},      // pick 0 < wFast
      {1, 10, 32767, "slow"},  // pick 9
      {0, 0, 32767, "fast"},   // no weights at all: the fastest
  };
  for (const Case& c : cases) {
    const eng::CiMap<int32_t> weights{{"fast", c.wFast}, {"slow", c.wSlow}};
    std::vector<FString> list;
    FScriptedRandom random({c.draw});
    FString out;
    ASSERT_TRUE(SwitchCDNChoice(list, speeds, weights, random, out));
    EXPECT_EQ(out, c.expected) << c.wFast << "/" << c.wSlow << " draw " << c.draw;
  }
}

TEST(SwitchCDNChoice, OneBaseAndNoBase) {
  const eng::CiMap<int32_t> weights{{"only", 3}};
  FScriptedRandom random;
  std::vector<FString> list;
  FString out = "current";
  // No list and no measured speeds leave nothing to choose from, so the current base is kept.
  EXPECT_FALSE(SwitchCDNChoice(list, {}, weights, random, out));
  EXPECT_EQ(out, "current");

  // A single measured base is taken and stays in the list.
  ASSERT_TRUE(SwitchCDNChoice(list, eng::CiMap<float>{{"only", 1.f}}, weights, random, out));
  EXPECT_EQ(out, "only");
  EXPECT_EQ(list, (std::vector<FString>{"only"}));
  // The next switch empties the list with the log line of the last base.
  eng::LogCapture cap;
  ASSERT_TRUE(SwitchCDNChoice(list, eng::CiMap<float>{{"only", 1.f}}, weights, random, out));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(cap.contains("Launcher切换CDN为: only"));
  EXPECT_EQ(random.used(), 0u);
}

TEST(SwitchCDNChoice, RemovesTheChosenBaseIgnoringCase) {
  std::vector<FString> list = {"http://A", "http://b", "HTTP://a"};
  const eng::CiMap<int32_t> weights{{"http://a", 5}, {"http://b", 5}};
  FScriptedRandom random({0, 0});
  FString out;
  ASSERT_TRUE(SwitchCDNChoice(list, {}, weights, random, out));
  EXPECT_EQ(out, "http://b");
  ASSERT_TRUE(SwitchCDNChoice(list, {}, weights, random, out));
  EXPECT_EQ(out, "HTTP://a");
  EXPECT_TRUE(list.empty());  // both spellings of the chosen base left the list
}

TEST(SpeedCache, FreshnessRules) {
  const eng::DateTime now = eng::DateTime::fromParts(2024, 3, 10, 12, 0, 0);
  const eng::DateTime sixDays = now - eng::Timespan{6 * eng::Timespan::kTicksPerDay};
  const eng::DateTime sevenDays = now - eng::Timespan{7 * eng::Timespan::kTicksPerDay};
  struct Case {
    bool exists;
    int32_t cleanupPatch;
    eng::DateTime last;
    bool fresh;
  };
  // Fresh means that the file exists, the cleanup patch equals the current 312345 and the age is
  // under seven days; exactly seven is too old. A default date lies far in the past and counts as
  // stale.
  const Case cases[] = {
      {true, 312345, sixDays, true},    {true, 312345, now, true},
      {true, 312345, sevenDays, false}, {true, 312344, sixDays, false},
      {false, 312345, now, false},      {true, 312345, eng::DateTime{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSpeedCacheFresh(c.exists, c.cleanupPatch, 312345, c.last, now), c.fresh);
  }
}

TEST(SpeedCache, KeySetsMustMatchIgnoringCaseAndOrder) {
  const eng::CiMap<float> speeds{{"http://a/", 0.f}, {"http://B/", 0.f}};
  struct Case {
    const char* json;
    bool matches;
  };
  // The array has two elements, just like the table, so comparing sizes alone would not be enough.
  const Case cases[] = {
      {R"({"http://b/": 1, "HTTP://A/": 2})", true},
      {R"({"http://a/": 1})", false},
      {R"({"http://a/": 1, "http://b/": 2, "http://c/": 3})", false},
      {R"({"http://a/": 1, "http://c/": 2})", false},
      {R"([1, 2])", false},
  };
  for (const Case& c : cases) {
    eng::Json json;
    ASSERT_TRUE(eng::parseJson(c.json, json));
    EXPECT_EQ(SpeedCacheMatches(speeds, json), c.matches) << c.json;
  }
}

TEST(SpeedCache, WrittenCacheReadsBackTheSpeeds) {
  eng::CiMap<float> speeds{{"http://cdn-a/", 1048576.f}, {"http://cdn-b/", 0.f}};
  const std::string text = WriteSpeedCache(speeds);
  eng::Json json;
  ASSERT_TRUE(eng::parseJson(text, json));
  EXPECT_EQ(json.size(), 2u);
  EXPECT_EQ(json["http://cdn-a/"].get<double>(), 1048576.0);
  EXPECT_NE(text.find("\"http://cdn-a/\": 1048576"), std::string::npos) << text;

  // Starts from zeros and another spelling, so the speed found below can only have come from the
  // cache.
  eng::CiMap<float> again{{"HTTP://CDN-A/", 0.f}, {"http://cdn-b/", 0.f}};
  ASSERT_TRUE(SpeedCacheMatches(again, json));
  ApplySpeedCache(again, json);
  EXPECT_EQ(*again.find("http://cdn-a/"), 1048576.f);
  EXPECT_EQ(again.keys().front(), "HTTP://CDN-A/");  // the table's own spelling stays
}

TEST(SpeedCache, MeasuredSpeedAssumesTheTwoMebibyteFile) {
  // 2 MiB is 2097152 bytes; in half a second that makes 4194304 per second. A zero or negative
  // time gives the same result as a full second, which avoids a division by zero and negative
  // speeds.
  EXPECT_FLOAT_EQ(MeasuredSpeed(eng::Timespan::fromMilliseconds(500)), 4194304.f);
  EXPECT_FLOAT_EQ(MeasuredSpeed(eng::Timespan{0}), 2097152.f);
  EXPECT_FLOAT_EQ(MeasuredSpeed(eng::Timespan{-5}), 2097152.f);
}

}  // namespace

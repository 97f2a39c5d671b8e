// CDN choice of the running subsystem: the weighted start-up choice from the shipped tables and
// the speed test against a loopback CDN with its cache.
#include "engine/core/Log.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "tests/launcher/update/ScriptedRandom.h"
#include "tests/launcher/update/UpdateSubsystemFixture.h"

namespace {

// Starts with a slash so that it can be appended to a base URL; substr(1) turns it into a path
// relative to the server's folder.
const std::string kSpeedFilePath =
    "/Patches/FinalPatch/Global/Default/WindowsNoEditor/Trunk/NetSpeedTestFile.txt";

class UpdateSubsystemCdn : public UpdateSubsystemFixture {
 protected:
  // The subsystem already exists when a test calls this, so the tables must be written before the
  // first call that chooses or measures a base.
  void WriteTables(const std::string& json) {
    root.dir().write("ZelanLauncher/Config/CDNWeight.json", json);
  }
  std::string CachePath() { return UCommonFunctionLibrary::GetCDNSpeedFilePath(); }
  // The fast base serves the test file; the slow one answers 404 below its own prefix.
  std::string Fast() { return cdn->baseUrl(); }
  std::string Broken() { return cdn->baseUrl() + "/broken"; }
  // Both bases lead to the same server, which lets one request log show the order across them. The
  // table lists the fast base first with weight 10 and the broken one second with weight 1.
  void TwoBaseTables() {
    WriteTables(R"({"InternalCDNData":[{"CDNPath":")" + Fast() + R"(","Weight":10},{"CDNPath":")" +
                Broken() + R"(","Weight":1}]})");
    remote.writeRandom(kSpeedFilePath.substr(1), 4096);
  }
};

TEST_F(UpdateSubsystemCdn, StartUpChoiceComesFromTheShippedTables) {
  WriteTables(R"({
    "ExternalCDNData": [{"CDNPath": "http://home-a/", "IsGlobal": false, "Weight": 5},
                        {"CDNPath": "http://abroad/", "IsGlobal": true, "Weight": 9},
                        {"CDNPath": "http://home-b/", "IsGlobal": false, "Weight": 5}],
    "ExternalGameCDNData": [{"CDNPath": "http://game/", "IsGlobal": false, "Weight": 1}],
    "InternalCDNData": [{"CDNPath": "http://internal/", "Weight": 1}]
  })");
  GetDownloadSettings()->RealCDN = true;
  // With these draws the launcher base is home-b, the second of two entries of weight 5. The entry
  // marked IsGlobal is passed over although its weight of 9 is higher.
  FScriptedRandom random({32767, 0});
  sub->SetRandomSource(&random);
  sub->GetDefaultCDNUrl();
  EXPECT_EQ(GetDownloadSettings()->LauncherDownloadCDN, "http://home-b/");
  EXPECT_EQ(GetDownloadSettings()->GameDownloadCDN, "http://game/");
  // The source is a local of this test while the subsystem lives until TearDown, so the pointer
  // must be taken back first.
  sub->SetRandomSource(nullptr);
}

TEST_F(UpdateSubsystemCdn, EmptyTablesKeepTheConfiguredBaseAndRequestNothing) {
  const std::string before = GetDownloadSettings()->LauncherDownloadCDN;
  sub->GetDefaultCDNUrl();
  sub->StartCDNSpeedTest();
  // Runs extra frames so that a request sent late would still show up in the count below.
  Settle();
  sub->SwitchCDN();
  EXPECT_EQ(GetDownloadSettings()->LauncherDownloadCDN, before);
  EXPECT_EQ(cdn->requestCount(), 0u);
  EXPECT_FALSE(eng::files::exists(CachePath()));
}

TEST_F(UpdateSubsystemCdn, SpeedTestMeasuresEveryBaseRetriesFailuresAndWritesTheCache) {
  TwoBaseTables();
  FScriptedRandom random({32767});
  sub->SetRandomSource(&random);
  sub->StartCDNSpeedTest();
  ASSERT_TRUE(Pump([&] { return eng::files::exists(CachePath()); }));
  Settle();
  // Last base first; the broken one is tried four times.
  const auto lines = cdn->requestLines();
  // Five requests: four attempts at the broken base, then one at the fast base.
  ASSERT_EQ(lines.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i], "GET /broken" + kSpeedFilePath);
  EXPECT_EQ(lines[4], "GET " + kSpeedFilePath);

  eng::Json cache;
  ASSERT_TRUE(eng::parseJson(test::readFile(CachePath()), cache));
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_GT(cache[Fast()].get<double>(), 0.0);
  // A base that failed every attempt is stored with speed 0 instead of being left out, so the
  // cache still names both bases.
  EXPECT_EQ(cache[Broken()].get<double>(), 0.0);
  EXPECT_EQ(GetDownloadSettings()->CleanupPatchVersion, GetDeveloperSettings()->PatchVersion);
  // The switch at the end: of the fast (10) and the broken (1) base, pick 9 keeps the fast one.
  EXPECT_EQ(GetDownloadSettings()->LauncherDownloadCDN, Fast());
  sub->SetRandomSource(nullptr);
}

TEST_F(UpdateSubsystemCdn, CacheRules) {
  struct Case {
    const char* what;
    double ageDays;
    int32_t cleanupPatch;
    bool sameBases;
    bool measured;
  };
  // The first row meets each condition for reuse; every later row breaks just one of them. An age
  // of exactly seven days already counts as too old.
  const Case cases[] = {
      {"fresh cache of the same bases", 1, 0, true, false},
      {"cache of a week ago", 7, 0, true, true},
      {"cache of another patch version", 1, 99, true, true},
      {"cache naming other bases", 1, 0, false, true},
  };
  TwoBaseTables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new subsystem for each row, so speeds loaded or measured in the row before cannot satisfy
    // this one.
    MakeGameInstance();
    cdn->clearLog();
    eng::Json cache = eng::Json::object();
    cache[eng::toUpper(Fast())] = 5000.0;  // letter case does not matter
    // The cache has two entries either way; in the last row one of them names a base that is not
    // in the tables.
    cache[c.sameBases ? Broken() : std::string("http://elsewhere/")] = 7.0;
    // CachePath is absolute, but the writer takes a path below the root, so the root and the slash
    // after it are cut off.
    root.dir().write(CachePath().substr(root.root().size() + 1), eng::writeJsonPretty(cache));
    GetDownloadSettings()->CleanupPatchVersion = c.cleanupPatch;
    GetDownloadSettings()->LastCleanupTime =
        eng::DateTime::utcNow() - eng::Timespan::fromSeconds(c.ageDays * 86400);
    sub->StartCDNSpeedTest();
    if (c.measured) {
      // Five requests are one full measurement, four for the broken base and one for the fast one;
      // waiting for idle keeps leftovers out of the next row.
      ASSERT_TRUE(Pump([&] { return cdn->requestCount() >= 5 && service->IsIdle(); }));
    } else {
      Settle();
      EXPECT_EQ(cdn->requestCount(), 0u);
      // Exact comparison is fine, as 5000 and 7 have exact float forms. They can only come from
      // the cache, because nothing was requested.
      EXPECT_EQ(*sub->CDNSpeedMap.find(Fast()), 5000.f);
      EXPECT_EQ(*sub->CDNSpeedMap.find(Broken()), 7.f);
    }
  }
}

}  // namespace

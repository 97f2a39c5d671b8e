// Step 1: the CDN table, the measurement of every CDN (last first, four tries at most), the speed
// cache and the choice of the CDN.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "tests/updater/ListenerFixture.h"

namespace {

using listenertest::ListenerTest;
using listenertest::VersionListJson;

// Scripted draws of the CDN choice.
class ScriptedRandom : public IRandomSource {
 public:
  // A constant draw takes chance out of the choice, leaving only the measured speeds and the
  // weights to decide it.
  int Rand15() override { return 0; }
};

// Builds CDN tables whose entries all lead to the one local server, so its request log shows which
// base was asked and in what order. A table must be written before Start, because the measurement
// begins with play.
class ListenerCdn : public ListenerTest {
 protected:
  // Three bases on the one loopback server, told apart by their first folder.
  std::string BaseOf(const std::string& Name) const { return Cdn.Base() + Name + "/"; }
  void WriteTable(const std::string& Table, const std::string& Entries) {
    Root.Write("ZelanLauncherListener/ZelanLauncherListener/Config/CDNWeight.json",
               "{\"" + Table + "\":[" + Entries + "]}");
  }
  std::string Entry(const std::string& Name, bool bGlobal, int Weight) const {
    // The JSON is joined by hand without escaping, so Name must not contain quotes or backslashes.
    return "{\"CDNPath\":\"" + BaseOf(Name) + "\",\"IsGlobal\":" + (bGlobal ? "true" : "false") +
           ",\"Weight\":" + std::to_string(Weight) + "}";
  }
  void PublishSpeedFile(const std::string& Name) {
    Cdn.Write(Name + "/Patches/FinalPatch/Global/WindowsNoEditor/Trunk/NetSpeedTestFile.txt",
              test::randomBytes(2048, 3));
  }
  std::vector<std::string> SpeedRequests() const {
    std::vector<std::string> Out;
    // Requests keep the order in which the server recorded them, which the tests compare directly.
    for (const auto& R : Cdn.Server.requests()) {
      if (R.path.find("NetSpeedTestFile.txt") != std::string::npos) Out.push_back(R.path);
    }
    return Out;
  }
  ScriptedRandom Random;
};

TEST_F(ListenerCdn, EveryCdnIsMeasuredLastFirstAndTheCacheNamesThemAll) {
  // Any of the three may be chosen after the measurement, so each one also needs a version list
  // for the run to continue.
  for (const char* Name : {"x", "y", "z"}) {
    PublishSpeedFile(Name);
    Cdn.Write(std::string(Name) + "/" + listenertest::RemoteCdn::kUpdate + "VersionList.json",
              VersionListJson({{1000001, 1, 0, 1}}));
  }
  // The global flags differ on purpose: in this table they exclude nothing, and "y" is measured
  // like the others.
  WriteTable("InternalCDNData",
             Entry("x", false, 10) + "," + Entry("y", true, 10) + "," + Entry("z", false, 10));
  const std::string Cache = Root.Project() + "/Saved/PersistentDownloadDir/CDNsSpeed.json";
  Root.Write(
      "ZelanLauncherListener/ZelanLauncherListener/Saved/PersistentDownloadDir/CDNsSpeed.json",
      "{\"http://old/\":1}");
  // The game mode is made here because Start would otherwise create one and begin play before the
  // random source could be set.
  MakeGameMode().SetRandomSource(&Random);
  Start("PatchVersion=1000001 LauncherVersion=1.0.1 BaseVersion=10");
  EXPECT_FALSE(eng::files::exists(Cache));  // the leftover is gone before the measurement
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 2);
  const std::string Speed = "/Patches/FinalPatch/Global/WindowsNoEditor/Trunk/NetSpeedTestFile.txt";
  // Each base answers its first try, so there is one request for each, from the last entry to the
  // first.
  EXPECT_EQ(SpeedRequests(), (std::vector<std::string>{"/z" + Speed, "/y" + Speed, "/x" + Speed}));
  eng::Json Written;
  ASSERT_TRUE(eng::parseJson(test::readFile(Cache), Written));
  std::vector<std::string> Names;
  for (const auto& [Name, Value] : Written.items()) {
    Names.push_back(Name);
    EXPECT_GT(Value.get<double>(), 0.0);
  }
  // The cache lists the bases in table order although they were measured in reverse, and the old
  // entry has not survived.
  EXPECT_EQ(Names, (std::vector<std::string>{BaseOf("x"), BaseOf("y"), BaseOf("z")}));
  // The chosen CDN is one of the table's.
  const std::string Chosen = Settings()->CDN;
  EXPECT_TRUE(Chosen == BaseOf("x") || Chosen == BaseOf("y") || Chosen == BaseOf("z")) << Chosen;
}

TEST_F(ListenerCdn, TheExternalTableKeepsOnlyItsOwnSetAndAFailingCdnIsTriedFourTimes) {
  // With RealCDN set, the external table is read, and bGlobalPak decides which entries stay.
  // "abroad" is global, so it is dropped despite its higher weight of 50 against 5.
  Settings()->RealCDN = true;
  Settings()->bGlobalPak = false;
  WriteTable("ExternalCDNData", Entry("home", false, 5) + "," + Entry("abroad", true, 50));
  // "home" has no speed-test file: four tries, then speed 0; the run still goes on with it.
  Cdn.Write(std::string("home/") + listenertest::RemoteCdn::kUpdate + "VersionList.json",
            VersionListJson({{1000001, 1, 0, 1}}));
  MakeGameMode().SetRandomSource(&Random);
  Start("PatchVersion=1000001 LauncherVersion=1.0.1 BaseVersion=10");
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 2);
  const std::string Speed =
      "/home/Patches/FinalPatch/Global/WindowsNoEditor/Trunk/NetSpeedTestFile.txt";
  // No probe precedes a speed test, so the number of requests equals the number of tries.
  EXPECT_EQ(SpeedRequests(), std::vector<std::string>(4, Speed));
  EXPECT_EQ(GameMode->CdnSpeeds.size(), 1u);
  EXPECT_EQ(*GameMode->CdnSpeeds.find(BaseOf("home")), 0.f);
  // The only candidate is chosen even at speed 0, so a failed measurement does not leave the run
  // without a CDN.
  EXPECT_EQ(Settings()->CDN, BaseOf("home"));
}

}  // namespace

// The step machine with fake steps: dispatch, retries (at most two per code), parking, and the
// end of a run; and the reading of the command line.
#include "updater/ZelanLauncherListenerGameModeBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Localization.h"
#include "tests/updater/ListenerFixture.h"

namespace {

using listenertest::ListenerTest;

// Records every step instead of running it.
class FakeStepsGameMode : public updater::AZelanLauncherListenerGameModeBase {
 public:
  std::vector<std::string> Calls;

 protected:
  void StartUpdate() override { Calls.push_back("StartUpdate"); }
  void RealDiffVersion() override { Calls.push_back("RealDiffVersion"); }
  void DiffAssetList() override {
    Calls.push_back("DiffAssetList@" + std::to_string(AnsweredVersions));
  }
  void BuildDownloadList() override { Calls.push_back("BuildDownloadList"); }
  void BeginDownloads() override { Calls.push_back("BeginDownloads"); }
  void PersistAssets() override { Calls.push_back("PersistAssets"); }
  void PatchFinish(int32_t Code) override {
    Calls.push_back("PatchFinish(" + std::to_string(Code) + ")");
    AZelanLauncherListenerGameModeBase::PatchFinish(Code);
  }
};

class StepMachine : public ListenerTest {
 protected:
  FakeStepsGameMode& Mode() { return static_cast<FakeStepsGameMode&>(*GameMode); }
  void SetUp() override {
    ListenerTest::SetUp();
    MakeGameMode<FakeStepsGameMode>();
  }
};

TEST_F(StepMachine, CodesDispatchRetryParkAndEndAsTheTableSays) {
  struct Case {
    const char* Name;
    std::vector<int32_t> Codes;         // raised in this order, a tick after each
    std::vector<std::string> Expected;  // calls of the fake steps
    int32_t ParkedAfter;                // ParkedFailure at the end
    bool bFinished;
  };
  const std::vector<Case> Cases = {
      {"start", {1}, {"StartUpdate"}, 1, false},
      {"outdated plans from zero", {3}, {"DiffAssetList@0"}, 1, false},
      {"download", {4}, {"BeginDownloads"}, 1, false},
      {"install", {5}, {"PersistAssets"}, 1, false},
      {"installed ends with success", {6}, {"PatchFinish(7)"}, 1, true},
      {"latest version ends", {2}, {"PatchFinish(2)"}, 1, true},
      {"development mode ends", {8}, {"PatchFinish(8)"}, 1, true},
      {"lowest failure ends", {100}, {"PatchFinish(100)"}, 1, true},
      {"install failure ends at once", {104}, {"PatchFinish(104)"}, 1, true},
      {"unknown code ends", {42}, {"PatchFinish(42)"}, 1, true},
      {"101 is retried twice and ends the third time",
       {101, 101, 101},
       {"RealDiffVersion", "RealDiffVersion", "PatchFinish(101)"},
       1,
       true},
      {"102 retries plan from zero", {102, 102}, {"DiffAssetList@0", "DiffAssetList@0"}, 1, false},
      {"103 rebuilds and downloads again",
       {103, 103, 103},
       {"BuildDownloadList", "BeginDownloads", "BuildDownloadList", "BeginDownloads",
        "PatchFinish(103)"},
       1,
       true},
      {"nothing happens after the end", {2, 1, 101, 6}, {"PatchFinish(2)"}, 1, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    MakeGameMode<FakeStepsGameMode>();
    for (int32_t Code : C.Codes) {
      GameMode->UpdateStep(Code);
      GameMode->Tick(0.f);  // the service is idle: a parked failure is retried now
    }
    EXPECT_EQ(Mode().Calls, C.Expected);
    EXPECT_EQ(GameMode->ParkedFailure, C.ParkedAfter);
    EXPECT_EQ(GameMode->bRunFinished, C.bFinished);
    if (C.bFinished) {
      EXPECT_TRUE(GameMode->RetryCounts.empty());
    }
  }
}

TEST_F(StepMachine, AFailureRaisedWhileAnotherIsParkedIsDroppedButCounts) {
  GameMode->UpdateStep(102);
  GameMode->UpdateStep(103);  // dropped: 102 is parked
  EXPECT_EQ(GameMode->ParkedFailure, 102);
  EXPECT_EQ(GameMode->RetryCounts[103], 1);
  GameMode->UpdateStep(103);
  GameMode->UpdateStep(103);  // its third raising ends the run though it never was retried
  EXPECT_EQ(Mode().Calls, std::vector<std::string>{"PatchFinish(103)"});
  EXPECT_TRUE(GameMode->bRunFinished);
  EXPECT_EQ(GameMode->ParkedFailure, 1);
}

TEST_F(StepMachine, AParkedFailureWaitsUntilTheServiceIsIdle) {
  eng::LogCapture Log;
  // A request that cannot finish at once keeps the service busy.
  Cdn.Server.setFault("*", test::Fault::delay(test::Millis(300)));
  Service->AddRequest(Cdn.Base(), "slow.bin", Root.Dir.file("slow.bin"), {}, {}, 0);
  GameMode->Tick(0.f);
  GameMode->UpdateStep(101);
  GameMode->Tick(0.f);
  EXPECT_TRUE(Mode().Calls.empty());
  EXPECT_TRUE(Log.contains("TickFailedEvent waiting http request finish"));
  ASSERT_TRUE(PumpUntil([&] { return !Mode().Calls.empty(); }));
  EXPECT_EQ(Mode().Calls, std::vector<std::string>{"RealDiffVersion"});
  EXPECT_TRUE(Log.contains("TickFailedEvent 101"));
  EXPECT_GT(GameMode->CheckStartTime.ticks, 0);
}

TEST_F(StepMachine, ARunEndsOnceAndItsFailureReachesTheScreenListeners) {
  std::vector<EUpdateEvent> Shown;
  auto Owner = std::make_shared<int>(0);
  GameMode->OnUpdateFailed.addWeak(Owner, [&](EUpdateEvent E) { Shown.push_back(E); });
  GameMode->UpdateStep(2);  // the latest version: no failure panel
  EXPECT_TRUE(Shown.empty());
  MakeGameMode<FakeStepsGameMode>();
  GameMode->OnUpdateFailed.addWeak(Owner, [&](EUpdateEvent E) { Shown.push_back(E); });
  GameMode->UpdateStep(104);
  GameMode->UpdateStep(104);
  EXPECT_EQ(Shown, std::vector<EUpdateEvent>{EUpdateEvent::PersistentFailed});
}

TEST_F(StepMachine, TheCommandLineGivesTheOrdersAndAMissingRequiredOneLeavesTheRunIdle) {
  struct Case {
    const char* Line;
    bool bStarts;
  };
  for (const Case& C :
       {Case{"PatchVersion=1000001 LauncherVersion=1.0.1 Language=en -Windowed -Res=678*485 "
             "-ParamUpdateSize=123456789012 -BaseVersion=10 -IsVARNEL=true -SDKChannel=Epic",
             true},
        Case{"PatchVersion=1000001 LauncherVersion=1.0.1 BaseVersion=10", true},
        Case{"LauncherVersion=1.0.1 -BaseVersion=10", false},
        Case{"PatchVersion=1000001 LauncherVersion=1.0.1 Language=fr -ParamUpdateSize=77",
             false}}) {
    SCOPED_TRACE(C.Line);
    MakeGameMode<FakeStepsGameMode>();
    Start(C.Line);
    EXPECT_EQ(Mode().Calls.size(), C.bStarts ? 1u : 0u);
    if (C.bStarts) {
      EXPECT_EQ(Mode().Calls[0], "StartUpdate");
      EXPECT_EQ(GameMode->PatchVersion, 1000001);
      EXPECT_EQ(GameMode->LauncherVersion, "1.0.1");
      EXPECT_EQ(GameMode->BaseVersion, 10);
    }
    GameMode->EndPlay();
  }
  // The options that need no others are applied even when the run stays idle.
  EXPECT_EQ(GameMode->Language, "fr");
  EXPECT_EQ(eng::ui::Localization::get().currentCulture(), "fr");
  EXPECT_EQ(GameMode->ParamUpdateSize, 77u);
}

TEST_F(StepMachine, ASecondGameModeOfTheSameUserEndsAtOnce) {
  Start("PatchVersion=1 LauncherVersion=1.0.0 BaseVersion=0");
  FakeStepsGameMode Second;
  Second.SetGameInstance(GameInstance);
  Second.SetHttpService(Service);
  Second.BeginPlay();
  EXPECT_EQ(ForcedExits, 1);
  EXPECT_TRUE(Second.Calls.empty());
  GameMode->EndPlay();
  // Once the first has ended play the lock is free again.
  FakeStepsGameMode Third;
  Third.SetGameInstance(GameInstance);
  Third.SetHttpService(Service);
  Third.BeginPlay();
  EXPECT_EQ(ForcedExits, 1);
  Third.EndPlay();
}

}  // namespace

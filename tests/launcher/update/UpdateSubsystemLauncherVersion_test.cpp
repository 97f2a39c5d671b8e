// The launcher update check against a loopback CDN: the remote version list, the prompt and its
// content, the size pass over pak lists and the full package, and the prompt's events.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Localization.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/LauncherUpdateWidgets.h"
#include "tests/launcher/update/UpdateSubsystemFixture.h"

namespace {

// Both paths start with a slash because that is how requests are matched on the CDN. Files are
// written below its root, so every write drops the slash with substr(1).
const std::string kLauncherPatches = "/Patches/FinalPatch/Global/Launcher/Trunk/";
const std::string kLauncherPackage = "/Packages/Global/WindowsNoEditor/Trunk/ZelanLauncher.7z";

// The prompt as a test class: records what the subsystem fills in.
class FRecordingPrompt : public eng::ui::UserWidget, public IUpdateTipsWidget {
 public:
  // One entry per ShowVersionAndContent call. Entries are appended, so a test can tell a prompt
  // filled in once from one filled in again.
  struct Shown {
    FString Version;
    int64_t Date = 0;
    FString Content;
  };
  // Maps the launcher's language to the tag used in the update log: "en" picks the "en-US" text.
  // "fr" has no entry, so the fr text in the published log is not found for a French launcher.
  FRecordingPrompt() {
    LanguageMap.put("en", "en-US");
    LanguageMap.put("ja", "ja");
  }
  const eng::CiMap<FString>& GetLanguageMap() const override { return LanguageMap; }
  void ShowVersionAndContent(const FString& Version, const int64_t& Date,
                             const FString& Content) override {
    Calls.push_back({Version, Date, Content});
  }
  eng::CiMap<FString> LanguageMap;
  std::vector<Shown> Calls;
};

class FRecordingSettingsPanel : public eng::ui::UserWidget, public ILauncherSettingsPanel {
 public:
  void ShowLatestVersionTip() override { ++LatestTips; }
  int LatestTips = 0;
};

// Minor and Revamp are fixed at 2 and 3, so Major alone identifies the entry in the shown version:
// Major 4 gives "4.2.3". PatchVersion is independent of it and decides whether the entry is newer
// and which pak folder it uses.
FString VersionEntry(int32_t Major, int32_t PatchVersion, bool bBase) {
  return eng::format(R"({"Major":%d,"Minor":2,"Revamp":3,"PatchKey":0,"PatchVersion":%d,)"
                     R"("bBaseVersion":%s})",
                     Major, PatchVersion, bBase ? "true" : "false");
}

// Yields {"pakFilesMap":{"WindowsNoEditor":{"pakFileInfos":[...]}}}. Passing another Platform
// gives a list that is well formed but has no files for Windows.
FString PakList(const std::vector<std::pair<std::string, int64_t>>& Paks,
                const std::string& Platform = "WindowsNoEditor") {
  FString Items;
  for (const auto& [Name, Size] : Paks) {
    if (!Items.empty()) Items += ",";
    Items += eng::format(R"({"fileName":"%s","hash":"00000000000000000000000000000000",)"
                         R"("fileSize":%lld})",
                         Name.c_str(), static_cast<long long>(Size));
  }
  return R"({"pakFilesMap":{")" + Platform + R"(":{"pakFileInfos":[)" + Items + "]}}}";
}

class LauncherVersionCheck : public UpdateSubsystemFixture {
 protected:
  void SetUp() override {
    // The constructor of the subsystem looks the prompt's class up.
    eng::ui::registerWidgetClass<FRecordingPrompt>(
        UUpdateGameInstanceSubsystem::kUpdateTipsClassPath);
    settingsClass = &eng::ui::registerWidgetClass<FRecordingSettingsPanel>(
        "/Game/Tests/LauncherVersion/TestSettings.TestSettings_C");
    eng::ui::Viewport::setGameViewport(&viewport);
    UpdateSubsystemFixture::SetUp();
    // The local patch version that entries are compared with: 5 and 7 are not newer, 9, 10 and 11
    // are. LauncherVersion is only the text that returns as starter_version in the events.
    GetDeveloperSettings()->PatchVersion = 7;
    GetDeveloperSettings()->LauncherVersion = "1.2.3";
    // Both regions point at the same loopback CDN, so the result does not depend on which of the
    // two URLs the check picks.
    GetDownloadSettings()->DomesticOperationsUrl = cdn->baseUrl();
    GetDownloadSettings()->GlobalOperationsUrl = cdn->baseUrl();
    logPath = "/" + UCommonFunctionLibrary::GetVersionContentFileName();
    // Log "b" has the later updateTime and must win over "a". Its time is in milliseconds and the
    // prompt gets seconds: 1767225600123 becomes 1767225600.
    remote.write(logPath.substr(1),
                 R"({"a":{"updateLogVersion":"old","updateTime":"1000","content":[)"
                 R"({"language":"en-US","updateLog":"old text"}]},)"
                 R"("b":{"updateLogVersion":"new","updateTime":"1767225600123","content":[)"
                 R"({"language":"en-US","updateLog":"Faster downloads"},)"
                 R"({"language":"fr","updateLog":"Plus rapide"}]}})");
  }
  void TearDown() override {
    UpdateSubsystemFixture::TearDown();
    viewport.removeAll();
    // The viewport is a member of this fixture and dies with it, so the global pointer to it has
    // to be cleared here, before the next test creates its own.
    eng::ui::Viewport::setGameViewport(nullptr);
  }

  // Writes the entries in the given order under their number as a string key: {1, E1}, {2, E2}
  // becomes {"VersionList":{"1":E1,"2":E2}}. The order matters when two entries have the same
  // patch version.
  void PublishList(const std::vector<std::pair<int, FString>>& Entries) {
    FString Json = R"({"VersionList":{)";
    for (size_t i = 0; i < Entries.size(); ++i) {
      if (i) Json += ",";
      Json += eng::format("\"%d\":", Entries[i].first) + Entries[i].second;
    }
    remote.write(kLauncherVersionListPath.substr(1), Json + "}}");
  }
  // The folder is named after the patch version, not the entry's key, so entries with equal patch
  // versions share one list.
  void PublishPaks(int PatchVersion, const FString& Body) {
    remote.write(kLauncherPatches.substr(1) + std::to_string(PatchVersion) + "/PakFilesInfo.json",
                 Body);
  }

  // Picks the recording prompts out of all widgets in the viewport; a settings panel there is
  // skipped. The shared pointers keep a prompt readable even after it leaves the viewport.
  std::vector<std::shared_ptr<FRecordingPrompt>> Prompts() const {
    std::vector<std::shared_ptr<FRecordingPrompt>> out;
    for (const auto& w : viewport.widgets()) {
      if (auto p = std::dynamic_pointer_cast<FRecordingPrompt>(w)) out.push_back(p);
    }
    return out;
  }
  std::vector<FTrack> Events(const std::string& Name) {
    std::vector<FTrack> out;
    for (const FTrack& t : Tracks()) {
      if (t.name == Name) out.push_back(t);
    }
    return out;
  }
  // Counts from the start of the test, not from this call: if the event was already sent, it
  // returns at once. To wait for a second one, pass Count 2.
  bool PumpUntilEvent(const std::string& Name, size_t Count = 1) {
    return Pump([&] { return Events(Name).size() >= Count; });
  }
  // The exact event text, compared as a string, so key order and the quotes around the size
  // matter. The language is fixed at "en" and fits only tests that run in English.
  FString Props(int64_t Size) const {
    return eng::format(R"({"package_size":"%lld","starter_version":"1.2.3","language":"en"})",
                       static_cast<long long>(Size));
  }

  eng::ui::Viewport viewport;
  const eng::ui::WidgetClass* settingsClass = nullptr;
  std::string logPath;
};

TEST_F(LauncherVersionCheck, NewerVersionShowsThePromptAndSizesPakListsAndTheFullPackage) {
  // With local version 7, entry 1 is older. Entry 4 has the highest patch version and gives the
  // prompt its version, but as a base version it has no pak list to size. That leaves 9 and 10:
  // 3000 + 300, and with the package 7621.
  PublishList({{1, VersionEntry(1, 5, false)},
               {2, VersionEntry(2, 9, false)},
               {3, VersionEntry(3, 10, false)},
               {4, VersionEntry(4, 11, true)}});
  PublishPaks(9, PakList({{"Launcher-A.pak", 1000}, {"Launcher-B.pak", 2000}}));
  PublishPaks(10, PakList({{"Launcher-A.pak", 300}}));
  const std::string package = remote.writeRandom(kLauncherPackage.substr(1), 4321);
  Start();
  ASSERT_TRUE(PumpUntilEvent("starter_update_popup_prompt"));

  // The newest entry's version, the newest log's date (seconds) and its text in the mapped
  // language.
  const auto prompts = Prompts();
  ASSERT_EQ(prompts.size(), 1u);
  ASSERT_EQ(prompts[0]->Calls.size(), 1u);
  EXPECT_EQ(prompts[0]->Calls[0].Version, "4.2.3");
  EXPECT_EQ(prompts[0]->Calls[0].Date, 1767225600);
  EXPECT_EQ(prompts[0]->Calls[0].Content, "Faster downloads");
  EXPECT_EQ(sub->UpdateWidget, prompts[0]);

  // The same pak name in two versions counts twice; the package's size is added.
  EXPECT_EQ(sub->GetLauncherUpdateSize(), 1000 + 2000 + 300 + 4321);
  // Keys carry the patch version, so Launcher-A.pak of 10 does not replace the one of 9 and three
  // entries remain.
  EXPECT_EQ(sub->LauncherUpdatePakFiles.size(), 3u);
  EXPECT_TRUE(sub->LauncherUpdatePakFiles.contains("10/Launcher-A.pak"));
  EXPECT_EQ(Events("starter_update_popup_prompt")[0].props, Props(1000 + 2000 + 300 + 4321));
  // Pak lists of the non-base newer versions only, and a size probe of the package.
  EXPECT_EQ(cdn->requestsFor(kLauncherPatches + "5/PakFilesInfo.json").size(), 0u);
  EXPECT_EQ(cdn->requestsFor(kLauncherPatches + "9/PakFilesInfo.json").size(), 1u);
  EXPECT_EQ(cdn->requestsFor(kLauncherPatches + "11/PakFilesInfo.json").size(), 0u);
  // A HEAD request gets the size from the response headers; a GET here would mean the whole
  // package was downloaded just to measure it.
  EXPECT_EQ(RequestLinesFor(kLauncherPackage), (std::vector<std::string>{"HEAD "}));
  EXPECT_FALSE(sub->bLauncherChecking);

  // Cancelling reports the last pass's size.
  sub->ReportUpdatePopupCancel();
  ASSERT_EQ(Events("starter_update_popup_cancel").size(), 1u);
  EXPECT_EQ(Events("starter_update_popup_cancel")[0].props, Props(1000 + 2000 + 300 + 4321));
}

TEST_F(LauncherVersionCheck, EqualPatchVersionsPickTheFirstAndBothAreSized) {
  // Entries 2 and 3 tie at patch version 9 and differ only in Major, so "2.2.3" in the prompt
  // shows that a later equal entry does not replace the first.
  PublishList({{1, VersionEntry(1, 5, false)},
               {2, VersionEntry(2, 9, false)},
               {3, VersionEntry(3, 9, false)}});
  PublishPaks(9, PakList({{"Same.pak", 50}}));
  // No log in the current language: the prompt shows date -1 and no text.
  GetDeveloperSettings()->PatchVersion = 7;
  eng::ui::Localization::get().setCurrentLanguage("fr", false);
  Start();
  ASSERT_TRUE(PumpUntilEvent("starter_update_popup_prompt"));
  const auto prompts = Prompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0]->Calls[0].Version, "2.2.3");
  EXPECT_EQ(prompts[0]->Calls[0].Date, -1);
  EXPECT_EQ(prompts[0]->Calls[0].Content, "");
  // Both 9s share one folder: its list is asked for once and counted for both.
  EXPECT_EQ(cdn->requestsFor(kLauncherPatches + "9/PakFilesInfo.json").size(), 1u);
  EXPECT_EQ(sub->LauncherPakListAnswers, 2);
  // The two answers describe the same file, and its key is the same both times, so it counts 50
  // and not 100. No package is published in this test, so nothing is added for it.
  EXPECT_EQ(sub->GetLauncherUpdateSize(), 50);
  // The localization object is shared by the whole process, and other tests expect "en" texts and
  // events.
  eng::ui::Localization::get().setCurrentLanguage("en", false);
}

TEST_F(LauncherVersionCheck, NoNewerVersionShowsNoPromptAndAManualCheckShowsTheLatestTip) {
  // Equal to the local patch version 7, which does not count as newer.
  PublishList({{1, VersionEntry(1, 7, false)}});
  Start();
  ASSERT_TRUE(Pump([&] {
    // The flag is also down before the check has begun, so the request in the log is needed to
    // know that it really ran.
    return cdn->requestsFor(kLauncherVersionListPath).size() == 1 && !sub->bLauncherChecking;
  }));
  auto panel = eng::ui::createWidget<FRecordingSettingsPanel>(*settingsClass);
  ASSERT_TRUE(panel);
  panel->addToViewport(1);
  Settle();
  EXPECT_EQ(panel->LatestTips, 0) << "the start-up check is not a manual one";

  sub->CheckLauncherVersion(true);
  ASSERT_TRUE(Pump([&] { return panel->LatestTips == 1; }));
  EXPECT_TRUE(Prompts().empty());
  EXPECT_TRUE(Events("starter_update_popup_prompt").empty());

  // Ignored while a check runs: one request for two calls.
  cdn->clearLog();
  // The first call is not manual and the ignored second one is. LatestTips staying at 1 shows that
  // the running check does not take over the manual flag of the call it rejects.
  sub->CheckLauncherVersion(false);
  sub->CheckLauncherVersion(true);
  ASSERT_TRUE(Pump([&] { return !sub->bLauncherChecking; }));
  EXPECT_EQ(cdn->requestsFor(kLauncherVersionListPath).size(), 1u);
  EXPECT_EQ(panel->LatestTips, 1);
}

TEST_F(LauncherVersionCheck, ACheckWhileThePromptIsShownChangesNothing) {
  PublishList({{1, VersionEntry(1, 9, false)}});
  PublishPaks(9, PakList({{"A.pak", 10}}));
  Start();
  ASSERT_TRUE(PumpUntilEvent("starter_update_popup_prompt"));
  // After clearing, a count of 1 for the version list can only come from the second check.
  cdn->clearLog();
  sub->CheckLauncherVersion(false);
  ASSERT_TRUE(Pump([&] {
    return cdn->requestsFor(kLauncherVersionListPath).size() == 1 && !sub->bLauncherChecking;
  }));
  // Gives late work a chance to run, since the checks below expect that something did not happen.
  Settle();
  EXPECT_EQ(Prompts().size(), 1u);
  EXPECT_EQ(Prompts()[0]->Calls.size(), 1u);
  EXPECT_TRUE(cdn->requestsFor(kLauncherPatches + "9/PakFilesInfo.json").empty());
  EXPECT_EQ(Events("starter_update_popup_prompt").size(), 1u);
}

TEST_F(LauncherVersionCheck, AFailedPackageProbeAddsNothingAndTheEventIsStillSent) {
  // The check runs once the start-up's game check is over: only an idle launcher switches.
  Start();
  ASSERT_TRUE(
      Pump([&] { return !sub->bLauncherChecking && !sub->bGameChecking && service->IsIdle(); }));
  // The list is published only now, so the start-up check found none and showed no prompt. Entry 2
  // is the newest but a base version, so only the 700 bytes of 9 are sized.
  PublishList({{1, VersionEntry(1, 9, false)}, {2, VersionEntry(2, 10, true)}});
  PublishPaks(9, PakList({{"A.pak", 700}}));
  cdn->setFault(kLauncherPackage, test::Fault::httpStatus(500));
  // A second CDN with a measured speed and a weight, so that the switch after the failed probe has
  // somewhere to go.
  sub->CDNSpeedMap.put("http://127.0.0.1:1", 10.f);
  sub->CDNWeightMap.put("http://127.0.0.1:1", 1);
  eng::LogCapture cap;
  sub->CheckLauncherVersion(false);
  ASSERT_TRUE(PumpUntilEvent("starter_update_popup_prompt"));
  EXPECT_EQ(sub->GetLauncherUpdateSize(), 700) << "never the pak sum minus one";
  EXPECT_EQ(Events("starter_update_popup_prompt")[0].props, Props(700));
  EXPECT_TRUE(cap.contains("Launcher package size probe failed"));
  EXPECT_EQ(GetDownloadSettings()->LauncherDownloadCDN, "http://127.0.0.1:1")
      << "the CDN is switched after the failed probe";
}

TEST_F(LauncherVersionCheck, PakListsOfOtherPlatformsCountAsEmptyAndAFailedOneSendsNoEvent) {
  PublishList({{1, VersionEntry(1, 9, false)}, {2, VersionEntry(2, 10, false)}});
  // The list arrives and parses, but has no Windows files. It counts as answered with 0 bytes, so
  // the pass completes with 0 + 20.
  PublishPaks(9, PakList({{"Mac.pak", 999}}, "MacNoEditor"));
  PublishPaks(10, PakList({{"B.pak", 20}}));
  Start();
  ASSERT_TRUE(PumpUntilEvent("starter_update_popup_prompt"));
  EXPECT_EQ(sub->GetLauncherUpdateSize(), 20);

  // A new pass where one list is missing: the prompt stays, no event.
  viewport.removeAll();
  std::remove(remote.file(kLauncherPatches.substr(1) + "9/PakFilesInfo.json").c_str());
  sub->CheckLauncherVersion(false);
  ASSERT_TRUE(Pump([&] {
    // The request log is not cleared here, so 2 means one request from each pass.
    return cdn->requestsFor(kLauncherPatches + "9/PakFilesInfo.json").size() == 2 &&
           cdn->requestsFor(kLauncherPatches + "10/PakFilesInfo.json").size() == 2 &&
           service->IsIdle();
  }));
  Settle();
  EXPECT_EQ(Prompts().size(), 1u);
  EXPECT_EQ(Events("starter_update_popup_prompt").size(), 1u);
  // Only the list of 10 was answered in this pass. With one of two answers missing the pass never
  // completes, and the event count stays at the first pass's 1.
  EXPECT_EQ(sub->LauncherPakListAnswers, 1);
}

TEST_F(LauncherVersionCheck, AFailedOrUnreadableListEndsTheCheck) {
  struct Row {
    const char* name;
    std::string body;  // empty: no file (404)
    const char* logged;
  };
  const std::vector<Row> rows = {
      {"missing", "", "CheckLauncherVersion Failed Error Code: 404"},
      {"not JSON", "{ broken", "CheckLauncherVersion Failed RemoteVersionList error Format"},
      {"empty", R"({"VersionList":{}})", "CheckLauncherVersion Failed, RemoteVersionList Empty"},
  };
  Start();
  // The start-up check must be over first, because a check requested while it runs would be
  // ignored.
  ASSERT_TRUE(Pump([&] { return !sub->bLauncherChecking && service->IsIdle(); }));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Removes the previous row's list, and for the "missing" row leaves nothing to serve, which
    // gives the 404.
    std::remove(remote.file(kLauncherVersionListPath.substr(1)).c_str());
    if (!row.body.empty()) remote.write(kLauncherVersionListPath.substr(1), row.body);
    // A new capture per row, so a message logged for an earlier row cannot satisfy this one.
    eng::LogCapture cap;
    sub->CheckLauncherVersion(true);
    ASSERT_TRUE(Pump([&] { return !sub->bLauncherChecking; }));
    EXPECT_TRUE(cap.contains(row.logged));
    EXPECT_TRUE(Prompts().empty());
  }
}

}  // namespace

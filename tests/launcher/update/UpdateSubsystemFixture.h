// A running update subsystem against a loopback CDN, for the tests of the update flow.
//
// The fixture owns a temporary launcher root (TempLauncherRoot) whose game folder is
// <root>/Game, a CdnServer over a second temp folder that plays the remote layout, a game
// instance with the launcher's game-instance events and the subsystem. Start() initialises the
// game instance (the subsystem's start-up check runs then); Pump() drives frames (main-thread
// tasks and every Tickable, which ticks the HTTP service) until a condition holds. Analytics
// events go through the subsystem's track-log sink to a real analytics subsystem whose
// implementation object is the recording fake; events of the subsystem and of the
// game instance are counted. Everything runs on the test's main thread.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analytics/NewQuillSubsystem.h"
#include "analytics/testing/RecordingQuill.h"
#include "engine/app/GameInstance.h"
#include "engine/app/MainThread.h"
#include "engine/app/Tickable.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Md5.h"
#include "engine/os/Registry.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "launcher/update/LauncherGameInstanceEvents.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"
#include "tests/launcher/update/TempLauncherRoot.h"
#include "tests/support/CdnServer.h"
#include "tests/support/TempDir.h"

class FTestLauncherGameInstance : public eng::GameInstance, public ILauncherGameInstanceEvents {};

// Remote paths of the default branch.
inline const std::string kVersionListPath =
    "/Patches/FinalPatch/Global/Default/WindowsNoEditor/Trunk/VersionList.json";
// The launcher's own version list, asked for at start-up and by the periodic check.
inline const std::string kLauncherVersionListPath =
    "/Patches/FinalPatch/Global/Launcher/Trunk/VersionList.json";
inline const std::string kPackageVersionPath =
    "/Packages/Global/WindowsNoEditor/Trunk/PackageBaseVersion.txt";
inline const std::string kExaminePath =
    "/Packages/Global/WindowsNoEditor/Trunk/LauncherExamineFile.json";
inline std::string PackagePath(const std::string& version, const std::string& file) {
  return "/Packages/Global/WindowsNoEditor/Trunk/" + version + "/" + file;
}

class UpdateSubsystemFixture : public ::testing::Test {
 public:
  struct FTrack {
    FString name;
    FString props;
  };

  void SetUp() override {
    UUpdateGameInstanceSubsystem::ResetProcessStateForTesting();
    // The registry stand-in of this test lives in the temp root.
    const char* xdg = getenv("XDG_CONFIG_HOME");
    savedXdg = xdg ? xdg : "";
    hadXdg = xdg != nullptr;
    setenv("XDG_CONFIG_HOME", root.path("xdg").c_str(), 1);
    cdn = std::make_unique<test::CdnServer>(remote.path());
    GetDeveloperSettings()->SetGameLocation(root.path("Game"));
    GetDownloadSettings()->LauncherDownloadCDN = cdn->baseUrl();
    eng::files::makeDirs(root.path("7-Zip"));
    ASSERT_EQ(symlink("/usr/bin/7zz", root.path("7-Zip/7z.exe").c_str()), 0);
    MakeGameInstance();
  }

  // A new game instance and subsystem (the previous one is shut down), with fresh counters.
  void MakeGameInstance() {
    if (gi && gi->isInitialized() && !gi->isShutDown()) gi->shutdown();
    gi.reset();
    UUpdateGameInstanceSubsystem::ResetProcessStateForTesting();
    recorder.reset();
    downloadFailed.clear();
    downloadGameFailed.clear();
    downloadSuccess = 0;
    unzipFailed.clear();
    clickEvents.clear();
    remoteVersion.clear();
    applySettings = 0;
    gi = std::make_shared<FTestLauncherGameInstance>();
    quill = gi->addSubsystem<UNewQuillSubsystem>();
    sub = gi->addSubsystem<UUpdateGameInstanceSubsystem>();
    sub->SetHttpService(service);
    // Analytics go to the game instance's analytics subsystem, whose implementation object is
    // the recording fake once the game instance is initialised.
    sub->SetTrackLogSink(
        [q = quill](const FString& n, const FString& p) { q->UploadTrackLog(n, p); });
    sub->OnDownloadFailedEvent.add([this](int32_t c) { downloadFailed.push_back(c); });
    sub->OnDownloadGameFailedEvent.add([this](int32_t c) { downloadGameFailed.push_back(c); });
    sub->OnDownloadGameSuccessEvent.add([this](bool) { ++downloadSuccess; });
    sub->OnUnZipFailedEvent.add([this](bool b) { unzipFailed.push_back(b); });
    sub->OnSetClickEventsEnabled.add([this](bool on) { clickEvents.push_back(on); });
    gi->OnGetRemoteGameVersionEvent.add([this](bool b) { remoteVersion.push_back(b); });
    gi->OnApplySettingsEvent.add([this] { ++applySettings; });
  }

  void TearDown() override {
    if (gi && gi->isInitialized() && !gi->isShutDown()) gi->shutdown();
    gi.reset();
    // The service and its HTTP manager go first, so no kept-alive connection holds the server.
    service.reset();
    http.shutdown();
    eng::runMainThreadTasks();
    cdn.reset();
    UUpdateGameInstanceSubsystem::ResetProcessStateForTesting();
    if (hadXdg) {
      setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

  // Initialises the game instance: the subsystem's start-up runs (check mode).
  void Start() {
    gi->init();
    recorder = quill::RecordingQuill::install(*quill);
  }

  // Runs frames until `done` holds; false after `seconds`.
  bool Pump(const std::function<bool()>& done, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      eng::runMainThreadTasks();
      eng::tickAllTickables(0.016f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Frames until the game check (and a download and extraction it led to) ended.
  bool PumpUntilIdle(double seconds = 30) {
    return Pump([&] { return !sub->bGameChecking && service->IsIdle(); }, seconds);
  }
  // A few more frames, for anything that would still arrive.
  void Settle(int frames = 20) {
    for (int i = 0; i < frames; ++i) {
      eng::runMainThreadTasks();
      eng::tickAllTickables(0.016f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::vector<FTrack> Tracks() {
    std::vector<FTrack> out;
    if (recorder) {
      for (const auto& t : recorder->tracks()) out.push_back({t.eventName, t.properties});
    }
    return out;
  }

  // The remote version list with one entry, the package version text and its record.
  void PublishVersion(const std::string& versionText, const FGameAssetVersionPatchKeyList& record,
                      int32_t major = 1, int32_t minor = 2, int32_t revamp = 3,
                      int32_t patchKey = 0, int32_t patchVersion = 100002) {
    remote.write(kVersionListPath.substr(1),
                 eng::format(R"({"VersionList":{"7":{"Major":%d,"Minor":%d,"Revamp":%d,)"
                             R"("PatchKey":%d,"PatchVersion":%d,"bBaseVersion":true}}})",
                             major, minor, revamp, patchKey, patchVersion));
    remote.write(kPackageVersionPath.substr(1), versionText + "\r\n");
    FString text;
    ASSERT_TRUE(WriteGameAssetVersionJson(record, text));
    remote.write(PackagePath(versionText, "BaseVersion.json").substr(1), text);
  }

  // Packs the tree `srcRel` (below the `sources` folder) into a real archive on the CDN and
  // returns its record entry.
  FGameAssetVersionInfo PublishArchive(const std::string& versionText, const std::string& srcRel,
                                       const std::string& name, int32_t version = 100002) {
    const std::string path = remote.file(PackagePath(versionText, name).substr(1));
    eng::files::makeDirs(eng::paths::getPath(path));
    const std::string cmd = "cd '" + sources.file(srcRel) + "' && /usr/bin/7zz a -bso0 -bsp0 " +
                            "-mx0 '" + path + "' . >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string md5;
    EXPECT_TRUE(eng::md5File(path, md5));
    return FGameAssetVersionInfo{version, md5, eng::files::size(path), false};
  }

  // The request lines of the game's update flow: those of the launcher's own check left out.
  std::vector<std::string> GameRequestLines() {
    std::vector<std::string> out;
    for (const std::string& line : cdn->requestLines()) {
      if (line.find(kLauncherVersionListPath) == std::string::npos) out.push_back(line);
    }
    return out;
  }

  std::vector<std::string> RequestLinesFor(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& r : cdn->requestsFor(path)) out.push_back(r.method + " " + r.range);
    return out;
  }

  TempLauncherRoot root;
  eng::http::Manager http;
  std::shared_ptr<UHttpService> service = UHttpService::Create(&http);
  test::TempDir remote;   // the CDN's files
  test::TempDir sources;  // trees that become archives
  std::unique_ptr<test::CdnServer> cdn;
  std::shared_ptr<FTestLauncherGameInstance> gi;
  UUpdateGameInstanceSubsystem* sub = nullptr;

  UNewQuillSubsystem* quill = nullptr;
  std::shared_ptr<quill::RecordingQuill> recorder;
  std::vector<int32_t> downloadFailed;
  std::vector<int32_t> downloadGameFailed;
  int downloadSuccess = 0;
  std::vector<bool> unzipFailed;
  std::vector<bool> clickEvents;
  std::string savedXdg;
  bool hadXdg = false;
  std::vector<bool> remoteVersion;
  int applySettings = 0;
};

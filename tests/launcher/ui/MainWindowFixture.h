// A running launcher for the main window tests, headless, on the test's main thread.
//
// The fixture has a temporary launcher root (game folder <root>/Game), a window system with one
// game window (the fake one, so hiding and showing can be seen), a loopback CDN over a second
// temp folder, the real game instance with its update subsystem (its own HTTP service) and the
// default content; StartLauncher() initialises the game instance and begins play, which creates
// the main window (WBP_MainUI_C) in the viewport. Frames run through the App (main-thread tasks,
// every Tickable, the game instance's timers). Click() finds a widget by name, resolves it to its
// position after a layout and clicks there through the viewport's hit-testing, so a click only
// reaches what a user could click.
//
// The game is the demo game, installed as "Zelan.exe"; it records each start (its argv) in
// "<game folder>/Zelan/Saved/DemoGameArgs.jsonl", runs headless and stays up until it is sent
// SIGTERM (EndGame()) or 60 s pass.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analytics/NewQuillSubsystem.h"
#include "content/DefaultContent.h"
#include "engine/app/App.h"
#include "engine/app/MainThread.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Md5.h"
#include "engine/core/Paths.h"
#include "engine/http/Http.h"
#include "engine/os/DiskSpace.h"
#include "engine/os/Process.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/WidgetSwitcher.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/shell/ZelanLauncherGameModeBase.h"
#include "launcher/shell/ZelanLauncherPlayerController.h"
#include "launcher/ui/UI_MainUI.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"
#include "launcher/update/UpdateRecords.h"
#include "tests/launcher/shell/ShellTestSupport.h"
#include "tests/support/CdnServer.h"
#include "tests/support/TempDir.h"

namespace mwtest {

// Remote paths of the default branch.
inline const std::string kVersionListPath =
    "/Patches/FinalPatch/Global/Default/WindowsNoEditor/Trunk/VersionList.json";
inline const std::string kPackageVersionPath =
    "/Packages/Global/WindowsNoEditor/Trunk/PackageBaseVersion.txt";
inline std::string PackagePath(const std::string& version, const std::string& file) {
  return "/Packages/Global/WindowsNoEditor/Trunk/" + version + "/" + file;
}
inline const std::string kPreDownloadVersionPath =
    "/Packages/Global/WindowsNoEditor/Trunk/PreDownloadVersion.json";

// HostT: the UI host of the run (the fake window host by default, the Qt host for pictures).
template <class HostT>
class MainWindowFixtureT : public ::testing::Test {
 public:
  // A disk with room for any test's download (1 TiB free).
  struct RoomyDiskSource : eng::os::DiskSpaceSource {
    bool query(const std::string&, eng::os::DiskSpace& out) override {
      out.availableBytes = out.freeBytes = out.totalBytes = int64_t{1} << 40;
      return true;
    }
  } roomyDisk;

  // The window checks the disk before a download, and the machine running the tests may have
  // less free than the game's 31.90 GiB. Installed before the members of a derived fixture are
  // made, so tests of the check script their own disk over this one.
  MainWindowFixtureT() { eng::os::setDiskSpaceSource(&roomyDisk); }

  void SetUp() override {
    UUpdateGameInstanceSubsystem::ResetProcessStateForTesting();
    // No self-updater check: one running on this machine must not end the test.
    eng::CommandLine::set("-ForceOpen");
    cdn = std::make_unique<test::CdnServer>(remote.path());
    GetDeveloperSettings()->SetGameLocation(root.path("Game"));
    GetDownloadSettings()->LauncherDownloadCDN = cdn->baseUrl();
    eng::files::makeDirs(root.path("7-Zip"));
    ASSERT_EQ(symlink("/usr/bin/7zz", root.path("7-Zip/7z.exe").c_str()), 0);
    eng::ui::GameWindowDesc desc;
    desc.title = "ZelanLauncher";
    host.openGameWindow(desc);
    content::RegisterDefaultContent();
  }

  void TearDown() override {
    eng::os::setDiskSpaceSource(nullptr);
    EndGame();
    if (gi && gi->isInitialized()) {
      gameMode.EndPlay();
      gi->shutdown();
    }
    // The widgets on the screen go before the game instance they were made for (a widget's end
    // clears its timers in that instance), and the game instance (and the service its subsystem
    // holds) goes before the HTTP manager.
    host.viewport().removeAll();
    main.reset();
    app.setGameInstance(nullptr);
    gi.reset();
    service.reset();
    http.shutdown();
    eng::runMainThreadTasks();
    cdn.reset();
    UUpdateGameInstanceSubsystem::ResetProcessStateForTesting();
    eng::CommandLine::set("");
  }

  // Initialises the launcher and begins play (the main window is made and shown).
  void StartLauncher() {
    gi = std::make_shared<UZelanGameInstance>();
    gi->addSubsystem<UNewQuillSubsystem>();
    sub = gi->addSubsystem<UUpdateGameInstanceSubsystem>();
    sub->SetHttpService(service);
    app.setGameInstance(gi);
    gi->init();
    gameMode.StartPlay(gi);
    host.windows().showWindow(host.gameWindow(), eng::ui::win::SW_SHOWNORMAL);
    main = std::dynamic_pointer_cast<UUI_MainUI>(gameMode.GetPlayerController()->GetMainWidget());
    ASSERT_NE(main, nullptr);
    Frames(2);
  }

  // Runs frames until `done` holds; false after `seconds`.
  bool Pump(const std::function<bool()>& done, double seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      app.runFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      app.runFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Frames until no check, download or extraction runs and the service is idle.
  bool PumpUntilIdle(double seconds = 60) {
    return Pump([&] { return !sub->bGameChecking && !sub->bUnZiping && service->IsIdle(); },
                seconds);
  }

  eng::ui::Widget* Find(const std::string& name) const { return main->getWidgetFromName(name); }
  template <class T>
  T* FindAs(const std::string& name) const {
    return dynamic_cast<T*>(Find(name));
  }
  // Whether a click at the widget's centre would reach it (it or a descendant is hit, enabled).
  bool IsClickable(const std::string& name) {
    eng::ui::Widget* w = Find(name);
    if (!w) return false;
    host.viewport().layout();
    const eng::ui::Rect r = w->geometry();
    if (r.w <= 0 || r.h <= 0) return false;
    const eng::ui::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    for (eng::ui::Widget* hit : host.viewport().hitTestPath(centre)) {
      if (hit == w) return w->isEnabledInTree();
    }
    return false;
  }
  // Clicks the widget where a user would, then runs `frames` frames; false when the click cannot
  // reach it.
  bool Click(const std::string& name, int frames = 1) {
    if (!IsClickable(name)) return false;
    const eng::ui::Rect r = Find(name)->geometry();
    host.viewport().click({r.x + r.w / 2, r.y + r.h / 2});
    Frames(frames);
    return true;
  }
  int StartPage() const {
    return FindAs<eng::ui::WidgetSwitcher>("WidgetSwitcher_Start")->getActiveWidgetIndex();
  }
  std::string TextOf(const std::string& name) const {
    return FindAs<eng::ui::TextBlock>(name)->getText().toString();
  }
  bool TipsShown() const {
    return Find("Panel_MainUITips")->visibility() != eng::ui::Visibility::Collapsed;
  }
  bool WindowVisible() { return host.windows().isWindowVisible(host.gameWindow()); }

  std::string GameFile(const std::string& rel) const { return root.path("Game/" + rel); }

  // The argv of every recorded start of the game, without argv[0].
  std::vector<std::vector<std::string>> GameStarts() const {
    std::vector<std::vector<std::string>> out;
    std::string text;
    if (!eng::files::readBytes(GameFile("Zelan/Saved/DemoGameArgs.jsonl"), text)) return out;
    std::size_t begin = 0;
    while (begin < text.size()) {
      std::size_t end = text.find('\n', begin);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(begin, end - begin);
      begin = end + 1;
      if (line.empty()) continue;
      eng::Json doc;
      if (!eng::parseJson(line, doc)) continue;
      std::vector<std::string> argv;
      for (const eng::Json& a : doc["argv"]) argv.push_back(a.get<std::string>());
      if (!argv.empty()) argv.erase(argv.begin());
      out.push_back(argv);
    }
    return out;
  }
  // The running game processes started from this test's game folder.
  std::vector<int> GamePids() const {
    std::vector<int> out;
    for (const auto& p : eng::os::findProcesses("Zelan.exe")) {
      std::error_code error;
      const auto exe =
          std::filesystem::read_symlink("/proc/" + std::to_string(p.pid) + "/exe", error);
      if (!error && exe.string() == GameFile("Zelan.exe")) out.push_back(p.pid);
    }
    return out;
  }
  // Descriptors of this process that watch process `pid` (pidfds: the process layer's reaper
  // holds one for a detached child, the game monitor one while it waits for the game).
  static int PidFdsOf(int pid) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo", error)) {
      std::string info;
      if (!eng::files::readBytes(entry.path().string(), info)) continue;
      if (info.find("Pid:\t" + std::to_string(pid) + "\n") != std::string::npos) ++count;
    }
    return count;
  }
  // Ends this test's game (SIGTERM, as a user closing it).
  void EndGame() {
    for (int pid : GamePids()) eng::os::terminateProcess(pid, 15);
  }

  // An installed game: the fake game as "Zelan.exe" and an installed record.
  void InstallGame(const FGameAssetVersionPatchKeyList& record = {}) {
    eng::files::makeDirs(root.path("Game"));
    ASSERT_TRUE(eng::files::copy(ZL_DEMO_GAME_EXE, GameFile("Zelan.exe")));
    chmod(GameFile("Zelan.exe").c_str(), 0755);
    FString text;
    ASSERT_TRUE(WriteGameAssetVersionJson(record, text));
    eng::files::writeAtomic(GameFile("BaseVersion.json"), text);
  }

  // The remote version list with one entry, the package version text and its record.
  void PublishVersion(const std::string& versionText, const FGameAssetVersionPatchKeyList& record,
                      int32_t patchVersion = 100002) {
    remote.write(kVersionListPath.substr(1),
                 eng::format(R"({"VersionList":{"7":{"Major":1,"Minor":2,"Revamp":3,)"
                             R"("PatchKey":0,"PatchVersion":%d,"bBaseVersion":true}}})",
                             patchVersion));
    remote.write(kPackageVersionPath.substr(1), versionText + "\r\n");
    FString text;
    ASSERT_TRUE(WriteGameAssetVersionJson(record, text));
    remote.write(PackagePath(versionText, "BaseVersion.json").substr(1), text);
  }

  // Packs the tree `srcRel` of `sources` into a real archive on the CDN; its record entry.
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

  // The game runs headless and for a minute at most.
  shelltest::ScopedEnv gameSeconds{"ZL_DEMO_GAME_SECONDS", "60"};
  shelltest::ScopedEnv offscreen{"QT_QPA_PLATFORM", "offscreen"};
  shelltest::ShellTestRoot root;
  eng::App app;
  HostT host;
  shelltest::ScopedHost scoped{host};
  test::TempDir remote;   // the CDN's files
  test::TempDir sources;  // trees that become archives
  std::unique_ptr<test::CdnServer> cdn;
  eng::http::Manager http;
  std::shared_ptr<UHttpService> service = UHttpService::Create(&http);
  std::shared_ptr<UZelanGameInstance> gi;
  UUpdateGameInstanceSubsystem* sub = nullptr;
  AZelanLauncherGameModeBase gameMode;
  std::shared_ptr<UUI_MainUI> main;
};

using MainWindowFixture = MainWindowFixtureT<shelltest::FakeWindowHost>;

}  // namespace mwtest

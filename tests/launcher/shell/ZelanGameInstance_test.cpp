#include "launcher/shell/ZelanGameInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Config.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/os/Autostart.h"
#include "engine/os/NamedLock.h"
#include "engine/ui/DesktopPlatform.h"
#include "engine/ui/Localization.h"
#include "engine/ui/testing/FakeDesktopPlatform.h"
#include "launcher/shell/InstallerRecord.h"
#include "launcher/shell/ProcessMonitorRunnable.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "tests/launcher/shell/ShellTestSupport.h"

namespace win = eng::ui::win;
using shelltest::ScopedEnv;

namespace {

// The game instance with its content event recorded.
class RecordingGameInstance : public UZelanGameInstance {
 public:
  // Replaces the base version without calling it, so a language change leaves only the path it was
  // given, and no content has to exist.
  void SetGameLocalization(const FString& GameCachePath) override {
    localizationPaths.push_back(GameCachePath);
  }
  std::vector<std::string> localizationPaths;
};

// Members are built in the order they are declared and destroyed in reverse. The root comes first,
// so its private folders and environment are in place before the app and the host exist and are
// still there while those go away.
class GameInstanceTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so the host is already installed when it opens its game
  // window. The handle of that window is what the tests later hide, show and compare.
  void SetUp() override {
    root.installShippedConfig("DefaultLauncherDeveloperSettings.ini");
    eng::ui::GameWindowDesc desc;
    desc.title = "ZelanLauncher";
    host.openGameWindow(desc);
    // No self-updater check: a real one running on this machine must not end the test process.
    eng::CommandLine::set("-ForceOpen");
  }
  void TearDown() override { eng::CommandLine::set(""); }

  // Both the app and the caller hold the instance, so it lives until each has let go. init() is
  // left to the test, because some tests need files, settings or a window state in place before
  // it, and others do without it.
  std::shared_ptr<RecordingGameInstance> make() {
    auto gi = std::make_shared<RecordingGameInstance>();
    app.setGameInstance(gi);
    return gi;
  }
  std::string userDeveloperIni() const {
    return root.path("ZelanLauncher/Saved/Config/Linux/LauncherDeveloperSettings.ini");
  }
  // Changes only the file. Settings already loaded keep their values until
  // eng::resetAllSettingsDefaults() is called, as the start-up table does after writing.
  void writeUserGameLocation(const std::string& value) const {
    root.dir().write(
        "ZelanLauncher/Saved/Config/Linux/LauncherDeveloperSettings.ini",
        "[/Script/ZelanLauncher.LauncherDeveloperSettings]\nGameLocation=" + value + "\n");
  }
  // A missing file and a missing key both give nullopt, so a test that must tell them apart also
  // checks whether the file exists.
  std::optional<std::string> settingIniValue(const char* section, const char* key) const {
    eng::IniFile ini;
    if (!ini.load(root.path("setting.ini"))) return std::nullopt;
    const std::string* v = ini.get(section, key);
    return v ? std::optional<std::string>(*v) : std::nullopt;
  }

  shelltest::ShellTestRoot root;
  // LANG supplies the start language: the first test expects "ja" from it, and
  // ASavedLanguageIsKept shows a saved "fr" winning over it.
  ScopedEnv lang{"LANG", "ja_JP.UTF-8"};
  ScopedEnv language{"LANGUAGE", ""};
  ScopedEnv lcAll{"LC_ALL", ""};
  ScopedEnv lcMessages{"LC_MESSAGES", ""};
  eng::App app;
  shelltest::FakeWindowHost host;
  // Declared after host, so the host is uninstalled before it is destroyed and no global pointer
  // to it remains.
  shelltest::ScopedHost scoped{host};
};

TEST_F(GameInstanceTest, InitTakesTheLockStartsTheMonitorSetsTheWindowAndTheStartLanguage) {
  auto gi = make();
  app.setFixedFrameRate(10.f);
  gi->init();

  EXPECT_TRUE(gi->HoldsSingleInstanceLock());
  eng::os::NamedLock other("ZelanLauncher");
  EXPECT_FALSE(other.tryLock()) << "a second launcher finds the lock taken";
  EXPECT_TRUE(gi->HasProcessMonitor());
  EXPECT_EQ(app.fixedFrameRate(), 60.f);

  const std::string video =
      test::readFile(root.path("ZelanLauncher/Saved/Config/Linux/GameUserSettings.ini"));
  EXPECT_NE(video.find("FullscreenMode=2"), std::string::npos) << video;
  EXPECT_NE(video.find("ResolutionSizeX=1344"), std::string::npos) << video;
  EXPECT_NE(video.find("ResolutionSizeY=642"), std::string::npos) << video;
  EXPECT_EQ(eng::ui::Localization::get().savedLanguage(), "ja");
  EXPECT_EQ(eng::ui::Localization::get().currentCulture(), "ja");
  EXPECT_EQ(UCommonFunctionLibrary::GetCurrentLanguage(), "ja");

  gi->shutdown();
  EXPECT_FALSE(gi->HoldsSingleInstanceLock());
  EXPECT_FALSE(gi->HasProcessMonitor());
  EXPECT_TRUE(other.tryLock()) << "the lock is released at shutdown";
}

TEST_F(GameInstanceTest, ASavedLanguageIsKept) {
  root.dir().write("ZelanLauncher/Saved/Config/Linux/GameUserSettings.ini",
                   "[Internationalization]\nLanguage=fr\n");
  eng::ui::Localization::get().initialize();  // the engine applies the saved language
  auto gi = make();
  gi->init();
  EXPECT_EQ(eng::ui::Localization::get().savedLanguage(), "fr");
  EXPECT_EQ(eng::ui::Localization::get().currentCulture(), "fr");
  EXPECT_EQ(UCommonFunctionLibrary::GetCurrentLanguage(), "fr");
}

// The game folder at start-up: empty, relative below "..", or absolute; with and without the
// installer's record.
TEST_F(GameInstanceTest, StartUpGameFolderTable) {
  struct Row {
    const char* name;
    std::optional<std::string> saved;  // GameLocation in the user's settings file
    bool settingIni;
    std::string expected;  // relative to the root
    bool savedAfter;       // the user's file names the expected value afterwards
    std::optional<std::string> gamePathAfter;
  };
  // Relative values count from the project folder, so "../Marl Game" in <root>/ZelanLauncher/
  // gives <root>/Marl Game. The row with "..\\Games" ends at <root>/Marl Game as well: the
  // backslash form is accepted, and the folder name after it does not survive. In the first row
  // nothing is saved, so the user's file must not name the folder used for this run.
  const std::vector<Row> rows = {
      {"empty: project folder for this run only", std::nullopt, true, "ZelanLauncher/Marl Game",
       false, "C:/Old"},
      {"relative: launcher root, saved and recorded", "../Marl Game", true, "Marl Game", true,
       "<root>/Marl Game"},
      {"relative without a record: no record is made", "..\\Games", false, "Marl Game", true,
       std::nullopt},
      {"absolute: kept", "<root>/Elsewhere/Marl Game", true, "Elsewhere/Marl Game", true, "C:/Old"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The temporary folder's name is known only at run time, so rows write "<root>", whose six
    // characters are cut off and replaced. Text without that prefix, such as "C:/Old", passes
    // unchanged.
    auto replaceRoot = [&](std::string s) {
      if (s.rfind("<root>", 0) == 0) s = root.root() + s.substr(6);
      return s;
    };
    // The rows share one root, so files left by the row before would otherwise count as this row's
    // input.
    eng::files::remove(userDeveloperIni());
    eng::files::remove(root.path("setting.ini"));
    if (row.saved) writeUserGameLocation(replaceRoot(*row.saved));
    if (row.settingIni) {
      root.dir().write("setting.ini", "[Setting]\nVersion=1.0\n[Uninstall]\nGamePath=C:/Old\n");
    }
    // Must follow the writes above and come before init(), so that this row starts from the file
    // just written and not from the folder the previous row left in memory.
    eng::resetAllSettingsDefaults();

    auto gi = make();
    gi->init();
    const std::string expected = root.path(row.expected);
    EXPECT_EQ(GetDeveloperSettings()->GameLocation, expected);
    const std::string file = test::readFile(userDeveloperIni());
    // Compares two truth values, so a row with savedAfter false fails if the folder was saved
    // after all.
    EXPECT_EQ(file.find("GameLocation=" + expected) != std::string::npos, row.savedAfter) << file;
    std::optional<std::string> gamePath =
        row.gamePathAfter ? std::optional<std::string>(replaceRoot(*row.gamePathAfter))
                          : std::nullopt;
    EXPECT_EQ(settingIniValue("Uninstall", "GamePath"), gamePath);
    // Start-up may change a record but must not create one, so the file exists afterwards exactly
    // when the row wrote it.
    EXPECT_EQ(eng::files::exists(root.path("setting.ini")), row.settingIni);
    // Releases the named lock, which the next row's init() has to take. The app still holds this
    // instance at that point, so leaving the scope would not be enough.
    gi->shutdown();
  }
}

TEST_F(GameInstanceTest, ChooseGameLocationTable) {
  struct Row {
    const char* name;
    bool gameInstalled;
    std::vector<std::string> answers;  // of the directory dialog
    bool settingIni;
    std::size_t dialogs;
    std::string locationAfter;  // relative to the root
    std::vector<std::string> events;
    std::optional<std::string> gamePathAfter;
  };
  // The launcher adds its own folder to the choice: <root>/Chosen becomes <root>/Chosen/Marl Game.
  // In the last row the settings and the event take the name with its line break, but the record
  // must keep C:/Old, since written raw the second half would read as a GamePath line of its own.
  const std::vector<Row> rows = {
      {"a new folder is chosen, saved, announced and recorded",
       false,
       {"<root>/Chosen"},
       true,
       1,
       "Chosen/Marl Game",
       {"Chosen/Marl Game"},
       "Chosen/Marl Game"},
      {"without a record nothing is recorded",
       false,
       {"<root>/Chosen"},
       false,
       1,
       "Chosen/Marl Game",
       {"Chosen/Marl Game"},
       std::nullopt},
      {"cancelled: the folder stays", false, {""}, true, 1, "Old", {}, "C:/Old"},
      {"an installed game: no dialog", true, {"<root>/Chosen"}, true, 0, "Old", {}, "C:/Old"},
      {"a folder name with a line break is not written into the record",
       false,
       {"<root>/Bad\nGamePath=evil"},
       true,
       1,
       "Bad\nGamePath=evil/Marl Game",
       {"Bad\nGamePath=evil/Marl Game"},
       "C:/Old"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    eng::files::remove(root.path("setting.ini"));
    if (row.settingIni) root.dir().write("setting.ini", "[Uninstall]\nGamePath=C:/Old\n");
    GetDeveloperSettings()->SetGameLocation(root.path("Old"));
    // The row with an installed game leaves this file behind, and the next row would then get no
    // dialog. BaseVersion.json is left in place, so that next row also shows that it alone does
    // not count as an installed game.
    eng::files::remove(root.path("Old/Zelan.exe"));
    if (row.gameInstalled) {
      root.dir().write("Old/Zelan.exe", "game");
      root.dir().write("Old/BaseVersion.json", "{}");
    }
    std::vector<std::string> answers;
    for (std::string a : row.answers) {
      if (a.rfind("<root>", 0) == 0) a = root.root() + a.substr(6);
      answers.push_back(a);
    }
    eng::ui::FakeDesktopPlatform dialog(answers);
    eng::ui::registerDesktopPlatformModule("DesktopPlatformEX", &dialog);
    auto gi = make();
    std::vector<std::string> events;
    // Cuts off the root and the slash after it, hence the added 1, so events compare with the
    // relative paths of the table.
    gi->OnGameLocationChangedEvent.add(
        [&](const FString& where) { events.push_back(where.substr(root.root().size() + 1)); });

    gi->ChooseGameLocation();

    // The module is registered by pointer to a local, so it is taken out before the first
    // assertion that can leave the function.
    eng::ui::registerDesktopPlatformModule("DesktopPlatformEX", nullptr);
    // Stops the test on a wrong count, because requests()[0] is read next.
    ASSERT_EQ(dialog.requests().size(), row.dialogs);
    if (row.dialogs) {
      EXPECT_EQ(dialog.requests()[0].title, "Choose Directory");
      EXPECT_EQ(dialog.requests()[0].defaultPath, "");
      EXPECT_EQ(dialog.requests()[0].parent, host.gameWindow());
    }
    EXPECT_EQ(GetDeveloperSettings()->GameLocation, root.path(row.locationAfter));
    EXPECT_EQ(events, row.events);
    // Expected values that begin with "C:" are the untouched old entry and stay as they are; the
    // others are relative to the root.
    std::optional<std::string> gamePath = row.gamePathAfter;
    if (gamePath && gamePath->rfind("C:", 0) != 0) gamePath = root.path(*gamePath);
    EXPECT_EQ(settingIniValue("Uninstall", "GamePath"), gamePath);
    EXPECT_EQ(eng::files::exists(root.path("setting.ini")), row.settingIni);
  }
}

// No dialog is registered and init() is not called: the folder is handed in ready, so it is used
// as given, with no "Marl Game" added to it.
TEST_F(GameInstanceTest, ApplyGameLocationSavesAndAnnouncesButLeavesTheRecord) {
  root.dir().write("setting.ini", "[Uninstall]\nGamePath=C:/Old\n");
  auto gi = make();
  std::vector<std::string> events;
  gi->OnGameLocationChangedEvent.add([&](const FString& where) { events.push_back(where); });
  const std::string located = root.path("Found/Marl Game");
  gi->ApplyGameLocation(located);
  EXPECT_EQ(GetDeveloperSettings()->GameLocation, located);
  EXPECT_NE(test::readFile(userDeveloperIni()).find("GameLocation=" + located), std::string::npos);
  EXPECT_EQ(events, std::vector<std::string>{located});
  EXPECT_EQ(settingIniValue("Uninstall", "GamePath"), std::optional<std::string>("C:/Old"));
}

TEST_F(GameInstanceTest, ChangeGameLocatizationSwitchesSavesAndTellsEveryone) {
  GetDeveloperSettings()->SetGameLocation(root.path("Marl Game"));
  auto mainWindow = shelltest::TestMainWindow::create();
  auto gi = make();
  std::vector<std::string> languages;
  gi->OnGameLanguageChangedEvent.add([&](const FString& l) { languages.push_back(l); });

  gi->ChangeGameLocatization("ko");

  EXPECT_EQ(eng::ui::Localization::get().currentCulture(), "ko");
  EXPECT_EQ(eng::ui::Localization::get().savedLanguage(), "ko");
  EXPECT_EQ(UCommonFunctionLibrary::GetCurrentLanguage(), "ko");
  EXPECT_EQ(gi->localizationPaths,
            std::vector<std::string>{root.path("Marl Game/Saved/ZelanCache.json")});
  EXPECT_EQ(shelltest::TestMainWindow::logoUpdates(), 1);
  EXPECT_EQ(languages, std::vector<std::string>{"ko"});
}

// The game's end, handled on the main thread: a restart request, the window coming back, the
// event. The window starts hidden in the tray at the tray frame rate.
TEST_F(GameInstanceTest, GameExitHandlingTable) {
  struct Row {
    const char* name;
    bool restartFile;
    bool mainWindow;
    bool openWhenGameExit;
    int startGameCalls;
    bool visible;
    float frameRate;
    int exitEvents;
  };
  // A restart file is used up in both cases, but only with a main window does it lead to
  // StartGame. In that row the window stays hidden at 10 frames and no exit event is sent, since
  // the game is about to run again. Otherwise the exit event is sent, and bOpenWhenGameExit
  // decides whether the window and the 60 frames come back.
  const Row rows[] = {
      {"restart request with a main window: the game starts again", true, true, true, 1, false,
       10.f, 0},
      {"restart request without a main window: handled as an exit", true, false, true, 0, true,
       60.f, 1},
      {"plain exit: window back", false, true, true, 0, true, 60.f, 1},
      {"plain exit, window stays in the tray", false, true, false, 0, false, 10.f, 1},
  };
  const std::string restart = root.path("Marl Game/Zelan/Saved/AutoRestart.tmp");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GetDeveloperSettings()->SetGameLocation(root.path("Marl Game"));
    GetDeveloperSettings()->bOpenWhenGameExit = row.openWhenGameExit;
    if (row.restartFile) root.dir().write("Marl Game/Zelan/Saved/AutoRestart.tmp", "");
    // Lives inside the loop, so the window of the row before is gone when a row without a main
    // window runs.
    std::shared_ptr<eng::ui::UserWidget> mainWindow;
    if (row.mainWindow) mainWindow = shelltest::TestMainWindow::create();
    host.windows().showWindow(host.gameWindow(), win::SW_HIDE);
    auto gi = make();
    gi->SetFixedFrameRate(10.f);
    int exitEvents = 0;
    gi->OnGameExitEvent.add([&] { ++exitEvents; });
    eng::LogCapture log;

    gi->HandleGameProcessExit();

    EXPECT_FALSE(eng::files::exists(restart));
    EXPECT_EQ(log.contains("Successfully deleted AutoRestart.tmp"), row.restartFile);
    EXPECT_EQ(shelltest::TestMainWindow::startGameCalls(), row.startGameCalls);
    EXPECT_EQ(host.windows().isWindowVisible(host.gameWindow()), row.visible);
    EXPECT_EQ(app.fixedFrameRate(), row.frameRate);
    EXPECT_EQ(exitEvents, row.exitEvents);
    // create() clears the counter too, but a row without a main window does not call it and would
    // still see the 1 of the first row.
    shelltest::TestMainWindow::startGameCalls() = 0;
  }
}

// A restart whose start ends in a tip (an update was found, or the start failed) brings the
// window back, so the user sees the tip; a start that runs the game leaves it in the tray.
TEST_F(GameInstanceTest, ARestartThatEndsInATipBringsTheWindowBack) {
  struct Row {
    const char* name;
    std::function<void(UZelanGameInstance&)> startOutcome;
    bool visible;
    float frameRate;
  };
  // Each outcome runs inside StartGame, while the restart is still being handled. With true, for
  // example, the path is HandleGameProcessExit, StartGame, broadcast, and the window must be
  // visible by the time the first call returns.
  const std::vector<Row> rows = {
      {"update found",
       [](UZelanGameInstance& gi) { gi.OnGetRemoteGameVersionEvent.broadcast(true); }, true, 60.f},
      {"start failed", [](UZelanGameInstance& gi) { gi.NotifyGameStartEndedInTip(); }, true, 60.f},
      {"game current: the start goes on",
       [](UZelanGameInstance& gi) { gi.OnGetRemoteGameVersionEvent.broadcast(false); }, false,
       10.f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GetDeveloperSettings()->SetGameLocation(root.path("Marl Game"));
    root.dir().write("Marl Game/Zelan/Saved/AutoRestart.tmp", "");
    auto mainWindow = shelltest::TestMainWindow::create();
    host.windows().showWindow(host.gameWindow(), win::SW_HIDE);
    auto gi = make();
    gi->init();
    // Set after init(), which puts the rate to 60; in the other order the row that expects 10
    // would fail.
    gi->SetFixedFrameRate(10.f);
    // Set after TestMainWindow::create(), which clears this function.
    shelltest::TestMainWindow::onStartGame() = [&] { row.startOutcome(*gi); };

    gi->HandleGameProcessExit();

    EXPECT_EQ(shelltest::TestMainWindow::startGameCalls(), 1);
    EXPECT_EQ(host.windows().isWindowVisible(host.gameWindow()), row.visible);
    EXPECT_EQ(app.fixedFrameRate(), row.frameRate);
    gi->shutdown();
  }

  // Without a pending restart an update answer leaves the window where it is.
  auto gi = make();
  gi->init();
  host.windows().showWindow(host.gameWindow(), win::SW_HIDE);
  gi->OnGetRemoteGameVersionEvent.broadcast(true);
  gi->NotifyGameStartEndedInTip();
  EXPECT_FALSE(host.windows().isWindowVisible(host.gameWindow()));
  gi->shutdown();
}

TEST_F(GameInstanceTest, AWindowShownByAnotherLauncherGetsTheFrameRateBackAndBindingsAreWeak) {
  auto gi = make();
  gi->init();
  gi->SetFixedFrameRate(10.f);
  // Hiding must leave the tray rate alone, so the same signal is sent first with SW_HIDE and then
  // with SW_RESTORE; only the second may raise 10 to 60.
  host.windows().OnShownByOtherProcess.broadcast(host.gameWindow(), win::SW_HIDE);
  EXPECT_EQ(app.fixedFrameRate(), 10.f);
  host.windows().OnShownByOtherProcess.broadcast(host.gameWindow(), win::SW_RESTORE);
  EXPECT_EQ(app.fixedFrameRate(), 60.f);

  gi->shutdown();
  // The app and the local pointer both own the instance, so both must let go before it is
  // destroyed. The rate is then set to 10, so a handler that still ran would show up as 60.
  app.setGameInstance(nullptr);
  gi.reset();
  app.setFixedFrameRate(10.f);
  // The destroyed game instance is skipped, never called.
  host.windows().OnShownByOtherProcess.broadcast(host.gameWindow(), win::SW_RESTORE);
  eng::ui::Localization::get().setCurrentLanguage("fr", false);
  EXPECT_EQ(app.fixedFrameRate(), 10.f);
}

// Where the desktop has no tray, hiding minimises; a restore by the desktop itself (the taskbar)
// must bring the shown frame rate back, or the launcher stays at the tray's 10 frames.
TEST_F(GameInstanceTest, AWindowRestoredByTheDesktopGetsTheFrameRateBack) {
  auto gi = make();
  gi->init();
  host.fake().setTrayAvailable(false);
  host.windows().showWindow(host.gameWindow(), win::SW_SHOWNORMAL);
  host.windows().shellNotifyIcon(win::NIM_ADD, eng::ui::NotifyIconData{.hWnd = host.gameWindow(),
                                                                       .uID = 100,
                                                                       .uFlags = 7,
                                                                       .uCallbackMessage = 1025,
                                                                       .hIcon = nullptr,
                                                                       .szTip = ""});
  gi->SetFixedFrameRate(10.f);
  host.windows().showWindow(host.gameWindow(), win::SW_HIDE);
  ASSERT_TRUE(host.windows().isIconic(host.gameWindow())) << "minimised instead of hidden";
  EXPECT_EQ(app.fixedFrameRate(), 10.f);

  host.windows().onWindowMinimizedByDesktop(host.gameWindow(), false);
  EXPECT_FALSE(host.windows().isIconic(host.gameWindow()));
  EXPECT_EQ(app.fixedFrameRate(), 60.f);
  gi->shutdown();
}

// (Other tests may end every "Zelan.exe" at any time; the timing holds either way.)
TEST_F(GameInstanceTest, ShutdownDoesNotWaitForARunningGame) {
  auto game = shelltest::startNamedProcess("Zelan.exe", 30);
  ASSERT_TRUE(game);
  auto gi = make();
  gi->init();
  const auto waiting = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (gi->GetProcessMonitor()->GetPhase() != EProcessMonitorPhase::WaitingForGame &&
         std::chrono::steady_clock::now() < waiting) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(gi->GetProcessMonitor()->GetPhase(), EProcessMonitorPhase::WaitingForGame);
  const auto start = std::chrono::steady_clock::now();
  gi->shutdown();
  // The game runs for 30 s.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  game->sendSignal(9);
}

TEST_F(GameInstanceTest, StartAtLogonFollowsTheSetting) {
  auto gi = make();
  // Registry store and autostart folder both lie below the root's config home, so the logon
  // entries of the user running the tests are not touched.
  eng::os::Registry registry;  // in the test's config home
  std::string value;
  GetDeveloperSettings()->bAutoSetup = true;
  gi->UpdateAutoStartRegistry();
  ASSERT_TRUE(registry.getString(eng::os::autostart::kRunKey, "ZelanLauncher", value));
  // The entry names the running executable, which in this test is the test program itself.
  EXPECT_EQ(value, std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_TRUE(eng::files::exists(root.configDir() + "/autostart/ZelanLauncher.desktop"));

  GetDeveloperSettings()->bAutoSetup = false;
  gi->UpdateAutoStartRegistry();
  EXPECT_FALSE(registry.getString(eng::os::autostart::kRunKey, "ZelanLauncher", value));
  EXPECT_FALSE(eng::files::exists(root.configDir() + "/autostart/ZelanLauncher.desktop"));
}

// Needs only a root, as the record functions are static or work on a local object, so it uses no
// fixture and no game instance.
TEST(InstallerRecord, OnlyAPresentRecordIsWrittenAndNeverWithALineBreak) {
  shelltest::ShellTestRoot root;
  EXPECT_FALSE(FInstallerRecord::WriteValue("Uninstall", "GamePath", "/games"));
  EXPECT_FALSE(root.dir().exists("setting.ini"));
  root.dir().write("setting.ini", "");
  EXPECT_FALSE(FInstallerRecord::WriteValue("Uninstall", "GamePath", "/games"))
      << "a record without any section counts as missing";

  root.dir().write("setting.ini", "[Setting]\nIsFirstOpen=true\n");
  EXPECT_TRUE(FInstallerRecord::WriteValue("Uninstall", "GamePath", "/games"));
  // Line feed and carriage return are each refused, at the end of a value or as the whole of it.
  // Written raw, the first value would add a line IsFirstOpen=false to the file.
  for (const char* bad : {"/a\nIsFirstOpen=false", "/a\r", "\n"}) {
    EXPECT_FALSE(FInstallerRecord::WriteValue("Uninstall", "GamePath", bad));
  }
  // Loaded afresh after the refused writes, so "/games" and "true" show that they changed nothing
  // in the file.
  FInstallerRecord record;
  ASSERT_TRUE(record.Load());
  ASSERT_NE(record.Get("Uninstall", "GamePath"), nullptr);
  EXPECT_EQ(*record.Get("Uninstall", "GamePath"), "/games");
  EXPECT_EQ(*record.Get("Setting", "IsFirstOpen"), "true");
}

}  // namespace

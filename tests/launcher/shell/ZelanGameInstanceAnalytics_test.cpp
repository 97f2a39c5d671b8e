// The launcher's analytics set-up at start-up: the SDK calls in order, the three start events
// with their properties, and the installer record's and settings' one-shot flags.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analytics/NewQuillSubsystem.h"
#include "analytics/QuillImpl.h"
#include "analytics/QuillStateFile.h"
#include "analytics/testing/RecordingQuill.h"
#include "engine/app/App.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Config.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "launcher/shell/InstallerRecord.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "tests/launcher/shell/ShellTestSupport.h"

namespace {

const char* const kFirstStartRecord =
    "[Setting]\nVersion=1.0.0\nInstallStartTime=2026-12-30 10:20:30\n"
    "InstallEndTime=2026-12-30 10:21:00\nIsFirstOpen=true\n"
    "InstallExeName=Setup_clickid_ab12.exe\n[Uninstall]\nGamePath=C:/Games/Marl Game\n";
constexpr int64_t kInstallStartSeconds = 1798626030;  // 2026-12-30 10:20:30

class AnalyticsStart : public ::testing::Test {
 protected:
  void SetUp() override {
    root.installShippedConfig("DefaultLauncherDeveloperSettings.ini");
    eng::ui::GameWindowDesc desc;
    desc.title = "ZelanLauncher";
    host.openGameWindow(desc);
    // -ForceOpen: a self-updater running on this machine must not end the test process.
    eng::CommandLine::set("-ForceOpen -TargetLauncherVersion=1.2.4");
    GetDeveloperSettings()->LauncherVersion = "1.2.3";
    GetDeveloperSettings()->GameVersion = "1.0.5.0";
  }
  void TearDown() override {
    Stop();
    eng::CommandLine::set("");
  }

  // One launcher start whose analytics object is the recording fake.
  std::shared_ptr<quill::RecordingQuill> StartWithRecorder() {
    Stop();
    gi = std::make_shared<UZelanGameInstance>();
    quill = gi->addSubsystem<UNewQuillSubsystem>();
    auto recorder = quill::RecordingQuill::install(*quill);
    recorder->answer("GetDeviceKey", "device-key-7");
    app.setGameInstance(gi);
    gi->init();
    return recorder;
  }
  void Stop() {
    if (gi) gi->shutdown();
    gi.reset();
  }
  static std::vector<std::string> Ops(const quill::RecordingQuill& recorder) {
    std::vector<std::string> out;
    for (const auto& call : recorder.calls()) {
      out.push_back(call.op == "UploadTrackLog" ? call.op + " " + call.args.at(0) : call.op);
    }
    return out;
  }

  shelltest::ShellTestRoot root;
  eng::App app;
  shelltest::FakeWindowHost host;
  shelltest::ScopedHost scoped{host};
  std::shared_ptr<UZelanGameInstance> gi;
  UNewQuillSubsystem* quill = nullptr;
};

TEST_F(AnalyticsStart, FirstStartAfterAnUpdateSendsTheThreeStartEventsInOrderAndOnlyOnce) {
  root.dir().write("setting.ini", kFirstStartRecord);
  GetDownloadSettings()->SDKChannel = "EPIC";
  GetDeveloperSettings()->bFirstOpen = true;
  auto recorder = StartWithRecorder();

  // The set-up before Init, the restart event before the public attributes, the others after.
  EXPECT_EQ(Ops(*recorder),
            (std::vector<std::string>{
                "SetAllEventAttribute", "SetLogCallBack", "SetClientVersion", "setChannelInfo",
                "Init", "UploadTrackLog update_starter_open", "GetDeviceKey", "SetPublicAttribute",
                "UploadTrackLog starter_install_end", "UploadTrackLog starter_open"}));
  EXPECT_EQ(recorder->calls("SetAllEventAttribute")[0].args[0], R"({"#click_id":"ab12"})");
  EXPECT_EQ(recorder->calls("SetClientVersion")[0].args[0], "1.0.5.0");
  EXPECT_EQ(recorder->calls("setChannelInfo")[0].args,
            (std::vector<std::string>{"295", "10539", ""}));
  EXPECT_EQ(recorder->calls("SetPublicAttribute")[0].args[0],
            R"({"#device_key":"device-key-7","#click_id":"ab12"})");
  const auto tracks = recorder->tracks();
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].properties, R"({"starter_version":"1.2.4","language":"en"})");
  EXPECT_EQ(tracks[1].properties,
            R"({"is_success":"0","fail_reason":"","starter_version":"1.2.3","install_time":)" +
                std::to_string(kInstallStartSeconds) + R"(,"language":"en"})");
  EXPECT_EQ(tracks[2].properties, R"({"is_first":"1","starter_version":"1.2.3","language":"en"})");

  // The one-shot flags: the record says false now; bFirstOpen is off and saved.
  FInstallerRecord record;
  ASSERT_TRUE(record.Load());
  EXPECT_EQ(*record.Get("Setting", "IsFirstOpen"), "false");
  EXPECT_EQ(*record.Get("Setting", "InstallExeName"), "Setup_clickid_ab12.exe");
  EXPECT_EQ(*record.Get("Uninstall", "GamePath"), "C:/Games/Marl Game");
  EXPECT_FALSE(GetDeveloperSettings()->bFirstOpen);
  for (const std::string& path :
       {GetDeveloperSettings()->defaultConfigPath(), GetDeveloperSettings()->userConfigPath()}) {
    eng::IniFile ini;
    ASSERT_TRUE(ini.load(path)) << path;
    EXPECT_EQ(*ini.get(GetDeveloperSettings()->section(), "bFirstOpen"), "False") << path;
  }
  // The first start after installation puts the game folder below the project folder.
  EXPECT_EQ(GetDeveloperSettings()->GameLocation, root.path("ZelanLauncher/Marl Game"));

  // The second start: no install event, not the first open.
  eng::CommandLine::set("-ForceOpen");
  recorder = StartWithRecorder();
  const auto second = recorder->tracks();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].eventName, "starter_open");
  EXPECT_EQ(second[0].properties, R"({"is_first":"0","starter_version":"1.2.3","language":"en"})");
}

TEST_F(AnalyticsStart, WithoutTheRecordNoAttributesAreSetAndTheRecordIsNotCreated) {
  eng::LogCapture cap;
  auto recorder = StartWithRecorder();
  EXPECT_EQ(recorder->count("SetAllEventAttribute"), 0u);
  EXPECT_EQ(recorder->count("SetPublicAttribute"), 0u);
  EXPECT_EQ(recorder->count("GetDeviceKey"), 0u);
  const auto tracks = recorder->tracks();
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].eventName, "update_starter_open");
  EXPECT_EQ(tracks[1].eventName, "starter_open");
  EXPECT_EQ(recorder->calls("setChannelInfo")[0].args,
            (std::vector<std::string>{"240", "10377", ""}));
  EXPECT_FALSE(eng::files::exists(root.path("setting.ini")));
  EXPECT_TRUE(cap.contains("TolvaQuill InitCallback success 1.2.3 1.2.4"));
  EXPECT_TRUE(cap.contains("TolvaQuill InitCallback success upload quill 1.2.3 1.2.4"));
}

TEST_F(AnalyticsStart, AnInstallerNameWithoutClickIdIsLoggedTwiceAndLeftOut) {
  root.dir().write("setting.ini",
                   "[Setting]\nIsFirstOpen=false\nInstallExeName=Setup_clickid_ab.12.exe\n");
  eng::CommandLine::set("-ForceOpen");
  eng::LogCapture cap;
  auto recorder = StartWithRecorder();
  EXPECT_EQ(recorder->count("SetAllEventAttribute"), 0u);
  EXPECT_EQ(recorder->calls("SetPublicAttribute")[0].args[0], R"({"#device_key":"device-key-7"})");
  EXPECT_TRUE(cap.contains("安装时安装包名称不合法，读取click_id失败:"));
  EXPECT_TRUE(cap.contains("InitCallback时安装包名称不合法，读取click_id失败:"));
  ASSERT_EQ(recorder->tracks().size(), 1u);
  EXPECT_EQ(recorder->tracks()[0].eventName, "starter_open");
}

TEST_F(AnalyticsStart, AFailedSdkStartSendsNothingAndKeepsTheRecord) {
  root.dir().write("setting.ini", kFirstStartRecord);
  Stop();
  gi = std::make_shared<UZelanGameInstance>();
  quill = gi->addSubsystem<UNewQuillSubsystem>();
  auto recorder = quill::RecordingQuill::install(*quill);
  recorder->initOutcome(false, "no settings");
  eng::LogCapture cap;
  app.setGameInstance(gi);
  gi->init();
  EXPECT_TRUE(recorder->tracks().empty());
  EXPECT_EQ(recorder->count("SetPublicAttribute"), 0u);
  EXPECT_TRUE(cap.contains("TolvaQuill InitCallback fail no settings"));
  FInstallerRecord record;
  ASSERT_TRUE(record.Load());
  EXPECT_EQ(*record.Get("Setting", "IsFirstOpen"), "true");
}

// A saved copy that names bFirstOpen cannot keep it on: it is cleared there as well.
TEST_F(AnalyticsStart, TheFirstOpenFlagIsClearedInTheSavedCopyToo) {
  root.dir().write("ZelanLauncher/Saved/Config/Linux/LauncherDeveloperSettings.ini",
                   "[/Script/ZelanLauncher.LauncherDeveloperSettings]\nbFirstOpen=True\n"
                   "bStartDX11=True\n");
  eng::resetAllSettingsDefaults();
  GetDeveloperSettings()->LauncherVersion = "1.2.3";
  ASSERT_TRUE(GetDeveloperSettings()->bFirstOpen);
  auto recorder = StartWithRecorder();
  ASSERT_FALSE(recorder->tracks().empty());
  EXPECT_EQ(recorder->tracks().back().properties,
            R"({"is_first":"1","starter_version":"1.2.3","language":"en"})");

  eng::resetAllSettingsDefaults();
  EXPECT_FALSE(GetDeveloperSettings()->bFirstOpen);
  EXPECT_TRUE(GetDeveloperSettings()->bStartDX11) << "the saved copy's other values stay";
}

TEST_F(AnalyticsStart, LogCallbackWritesTheSdkMessagesToTheLauncherLog) {
  auto recorder = StartWithRecorder();
  eng::LogCapture cap;
  recorder->postLog("hello from the sdk");
  EXPECT_TRUE(cap.contains("TolvaQuill LogCallback hello from the sdk"));
}

#ifdef QUILL_LOG_SERVICE_SHIPPED
// The whole road with the real SDK and the log-service stand-in: the documents in its spool.
TEST_F(AnalyticsStart, RealSdkSpoolsTheStartEventsInOrder) {
  root.dir().write("setting.ini", kFirstStartRecord);
  root.dir().write("ZelanLauncher/Config/DefaultTolvaQuillSettings.ini",
                   "[/Script/TolvaNewQuillPlugin.QuillSettings]\nquill_app_key=app-key-1\n"
                   "quill_endpoint=http://127.0.0.1/quill\nquill_accesskey_id=id\n"
                   "quill_access_key_secret=secret\nquill_project_name=zelan\n"
                   "quill_store_name=store\n");
  eng::files::makeDirs(root.path("ZelanLauncher/Binaries/Win64/aliyun"));
  ASSERT_TRUE(
      eng::files::copy(QUILL_LOG_SERVICE_SHIPPED, root.path("ZelanLauncher/Binaries/Win64/aliyun/"
                                                            "aliyun-log-c-wrapper.dll")));
  eng::resetAllSettingsDefaults();
  GetDeveloperSettings()->LauncherVersion = "1.2.3";
  quill::QuillStateFile::forgetAllForTesting();
  QuillImpl::resetProcessStateForTesting();

  gi = std::make_shared<UZelanGameInstance>();
  quill = gi->addSubsystem<UNewQuillSubsystem>();
  app.setGameInstance(gi);
  gi->init();
  quill->QuillExit();  // delivers what the library holds

  std::vector<std::pair<std::string, eng::Json>> events;
  std::ifstream spool(root.path("ZelanLauncher/Saved/Logs/QuillSpool.jsonl"));
  for (std::string line; std::getline(spool, line);) {
    eng::Json entry, doc;
    ASSERT_TRUE(eng::parseJson(line, entry)) << line;
    ASSERT_TRUE(eng::parseJson(entry["log"]["data"].get<std::string>(), doc)) << line;
    const std::string name = doc.value("#event_name", "");
    if (name == "update_starter_open" || name == "starter_install_end" || name == "starter_open") {
      events.emplace_back(name, doc["properties"]);
    }
  }
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].first, "update_starter_open");
  EXPECT_EQ(events[0].second["starter_version"], "1.2.4");
  EXPECT_EQ(events[1].first, "starter_install_end");
  EXPECT_EQ(events[1].second["is_success"], "0");
  EXPECT_EQ(events[1].second["fail_reason"], "");
  EXPECT_EQ(events[1].second["install_time"], kInstallStartSeconds);
  EXPECT_EQ(events[1].second["starter_version"], "1.2.3");
  EXPECT_EQ(events[2].first, "starter_open");
  EXPECT_EQ(events[2].second["is_first"], "0");
  for (const auto& [name, props] : events) {
    SCOPED_TRACE(name);
    EXPECT_EQ(props["language"], "en");
    EXPECT_EQ(props["#click_id"], "ab12") << props.dump();
  }
  FInstallerRecord record;
  ASSERT_TRUE(record.Load());
  EXPECT_EQ(*record.Get("Setting", "IsFirstOpen"), "false");
}
#endif

}  // namespace

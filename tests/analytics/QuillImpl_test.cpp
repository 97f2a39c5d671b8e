// QuillImpl through a real dlopen of the stand-in library in a temporary project: the outcomes
// of Init, the guard of closed and not-initialised calls, the getters and the state file.
#include "tests/analytics/support/QuillFixture.h"

#include <functional>

namespace {

using quilltest::QuillSettingsValues;
using quilltest::QuillTest;

// One start scenario and what the caller can observe of it: the return value, the delegate and the
// posted texts. The two text lists are separate because some failures reach the caller only
// through the delegate's error and must not be posted as well.
struct InitRow {
  const char* scenario;
  // Takes the base fixture because QuillInitTest is declared later and itself needs InitRow as its
  // parameter type. The rows cast it back down, which is valid only while OutcomeOfInit, a
  // QuillInitTest, is the one that runs them.
  std::function<void(QuillTest&)> arrange;
  bool returned;
  // Counts only the calls to the delegate of the init under test, not those of an init made while
  // arranging. It is 0 for the closed SDK alone; the other failures do call back.
  int delegateCalls;
  bool success;
  std::string error;
  std::vector<std::string> posted;     // texts that must have been posted
  std::vector<std::string> notPosted;  // texts that must not have been posted
};

// Reopens the fixture's members as public, since the row lambdas are free functions outside the
// class and could not reach protected ones.
class QuillInitTest : public QuillTest, public ::testing::WithParamInterface<InitRow> {
 public:
  using QuillTest::writeSettings;
  std::shared_ptr<QuillImpl>& sdk() { return impl; }
  quilltest::TempProject& temp() { return project; }
};

// Returns the default settings with one field emptied. The defaults on their own lead to a
// successful init, so a failure can be put down to that field.
QuillSettingsValues without(std::string QuillSettingsValues::*field) {
  QuillSettingsValues v;
  v.*field = "";
  return v;
}

// Compared byte for byte with the error, so it has to repeat the SDK's wording exactly, spelling
// included. The same text also answers an empty app key, which it does not list.
const std::string kEmptySetting =
    "请检查endpoing、project、logstore、access_id、access_key是否为空。";
const std::string kFolderMissing =
    "Quill初始化失败,Binaries/Win64/aliyun目录不存在,请联系Quill客户端";

// Builds the fixed scenarios first and then adds one row for each setting that must not be empty.
// The three library failures after the folder check differ in how far loading gets: no file, no
// entry point, no client.
std::vector<InitRow> initRows() {
  std::vector<InitRow> rows = {
      {"Closed",
       [](QuillTest& t) { static_cast<QuillInitTest&>(t).sdk()->CloseSDK(); },
       false,
       0,
       false,
       "",
       {"当前QuillSDK已关闭，init接口调用未生效"},
       {"初始化时传入参数endpoint---------：http://127.0.0.1/quill"}},
      {"AlreadyInitialised",
       [](QuillTest& t) {
         auto& s = static_cast<QuillInitTest&>(t);
         OnQuillInitCallback cb;
         // Needs a bound function even though it does nothing, because an unbound delegate makes
         // Init return false.
         cb.bind([](bool, const FString&) {});
         // This first init uses its own callback, so the one call the row expects comes from the
         // second init, which reports success again without starting anew.
         ASSERT_TRUE(s.sdk()->Init(cb));
       },
       true,
       1,
       true,
       "",
       {"QuillSDK初始化接口在一个游戏生命周期内仅允许调用一次，请勿频繁调用该接口！"},
       {}},
      {"LibraryFolderMissing",
       [](QuillTest& t) {
         // Takes the library file away too, but the missing folder is noticed first and has its
         // own text, which is posted as well as returned.
         std::filesystem::remove_all(static_cast<QuillInitTest&>(t).temp().project() + "/Binaries");
       },
       false,
       1,
       false,
       kFolderMissing,
       {kFolderMissing},
       {}},
      {"LibraryFileMissing",
       [](QuillTest& t) {
         // Removes the file only; with the folder still in place the failure comes from loading
         // the library.
         std::filesystem::remove(static_cast<QuillInitTest&>(t).temp().libraryPath());
       },
       false,
       1,
       false,
       "初始化阿里云sdk-dll加载失败",
       {},
       {"初始化阿里云sdk-dll加载失败"}},
      {"EntryPointMissing",
       [](QuillTest& t) {
         // This variant loads but lacks a function the SDK looks up, so init gets past loading and
         // fails on the pointers.
         static_cast<QuillInitTest&>(t).temp().installLibrary(QUILL_LOG_SERVICE_NO_ADD_LOG);
       },
       false,
       1,
       false,
       "初始化阿里云sdk-dll指针无效",
       {},
       {"初始化阿里云sdk-dll指针无效"}},
      {"CreateFails",
       [](QuillTest& t) {
         // Here loading and lookup both work and only the creation of the client fails, the last
         // step that can refuse.
         static_cast<QuillInitTest&>(t).temp().installLibrary(QUILL_LOG_SERVICE_FAIL_CREATE);
       },
       false,
       1,
       false,
       "初始化阿里云sdk失败",
       {},
       {"初始化阿里云sdk失败"}},
      {"Success",
       [](QuillTest&) {},
       true,
       1,
       true,
       "",
       {"初始化时传入参数endpoint---------：http://127.0.0.1/quill",
        "初始化时传入参数project---------：zelan-project",
        "初始化时传入参数logstore---------：zelan-store", "实际使用logstore为：zelan-store",
        "实际使用endpoint为：http://127.0.0.1/quill"},
       {}},
  };
  struct Field {
    const char* name;
    std::string QuillSettingsValues::*field;
  } fields[] = {{"AppKeyEmpty", &QuillSettingsValues::appKey},
                {"EndpointEmpty", &QuillSettingsValues::endpoint},
                {"AccessKeyIdEmpty", &QuillSettingsValues::accessKeyId},
                {"AccessKeySecretEmpty", &QuillSettingsValues::accessKeySecret},
                {"ProjectEmpty", &QuillSettingsValues::project},
                {"StoreEmpty", &QuillSettingsValues::store}};
  for (const Field& f : fields) {
    // Copies the member pointer so that the lambda holds its own value. The row outlives this loop
    // and the local array, and a captured reference to f would dangle.
    auto field = f.field;
    rows.push_back(
        {f.name,
         [field](QuillTest& t) { static_cast<QuillInitTest&>(t).writeSettings(without(field)); },
         false,
         1,
         false,
         kEmptySetting,
         {},
         {kEmptySetting}});
  }
  return rows;
}

// Runs one row: arrange, drop the texts that caused, init, then compare. The posted() checks come
// before takeMessages(), which empties the list they search.
TEST_P(QuillInitTest, OutcomeOfInit) {
  const InitRow& row = GetParam();
  // Starts before arrange so that engine log lines written during an earlier init are searched for
  // the secret too.
  eng::LogCapture engineLog;
  row.arrange(*this);
  // Without this the AlreadyInitialised row would also see the texts of its first init.
  takeMessages();
  InitResult r = init(*impl);
  EXPECT_EQ(r.returned, row.returned);
  EXPECT_EQ(r.calls, row.delegateCalls);
  EXPECT_EQ(r.success, row.success);
  EXPECT_EQ(r.error, row.error);
  for (const std::string& text : row.posted) EXPECT_TRUE(posted(text)) << text;
  for (const std::string& text : row.notPosted) EXPECT_FALSE(posted(text)) << text;
  // Whatever the outcome, the secret is never posted; only whether it is set.
  for (const std::string& m : takeMessages()) {
    EXPECT_EQ(m.find(quilltest::kTestSecret), std::string::npos) << m;
  }
  for (const eng::LogLine& line : engineLog.lines()) {
    EXPECT_EQ(line.text.find(quilltest::kTestSecret), std::string::npos) << line.text;
  }
  // Only a successful first init hands documents to the library.
  std::vector<std::string> docs = flushDocuments();
  // Holds for AlreadyInitialised as well: its documents come from the init in arrange, not from
  // the repeated call.
  EXPECT_EQ(!docs.empty(), row.success);
  EXPECT_EQ(project.savedFileBytes().find(quilltest::kTestSecret), std::string::npos);
}

// Uses the scenario as the test name suffix, so scenarios must be unique and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Rows, QuillInitTest, ::testing::ValuesIn(initRows()),
                         [](const auto& info) { return std::string(info.param.scenario); });

TEST_F(QuillTest, ShippedSettingsInitialiseAgainstTheLocalStandIn) {
  // Replaces the settings the fixture wrote with the file from the source tree, so a change there
  // that breaks a local start shows up here.
  project.writeFile(
      "Config/DefaultTolvaQuillSettings.ini",
      project.readFile(ZL_SOURCE_DIR "/content/Config/DefaultTolvaQuillSettings.ini"));
  // Settings already read are kept as defaults; dropping them makes init read the file just
  // written.
  eng::resetAllSettingsDefaults();
  InitResult r = init(*impl);
  EXPECT_TRUE(r.success) << r.error;
  std::vector<std::string> m = takeMessages();
  std::vector<std::string> docs = flushDocuments();
  // A first start sends sdk_init_success, device_info and app_install.
  EXPECT_EQ(docs.size(), 3u);
  // Has to match the value in the shipped file, or the searches below would look for a text that
  // could not occur.
  const std::string secret = "local-placeholder-secret";
  for (const std::string& text : m) EXPECT_EQ(text.find(secret), std::string::npos) << text;
  EXPECT_EQ(project.savedFileBytes().find(secret), std::string::npos);
}

TEST_F(QuillTest, InitWithUnboundDelegatePostsTheListenerTextAndReadsNothing) {
  // Settings that would fail differently prove they were never read.
  writeSettings(QuillSettingsValues{"", "", "", "", "", ""});
  OnQuillInitCallback unbound;
  EXPECT_FALSE(impl->Init(unbound));
  EXPECT_EQ(takeMessages(),
            std::vector<std::string>{"当前传入TolvaNewQuillListener为null，请自检"});
}

TEST_F(QuillTest, EndpointSchemeAndDebugStoreDecideWhatTheLibraryGets) {
  struct Row {
    std::string endpoint;
    bool debug;
    std::string effectiveEndpoint;
    std::string effectiveStore;
  } rows[] = {
      {"127.0.0.1/quill", false, "https://127.0.0.1/quill", "zelan-store"},
      {"HTTP://127.0.0.1/quill", false, "HTTP://127.0.0.1/quill", "zelan-store"},
      {"http://127.0.0.1/quill", true, "http://127.0.0.1/quill", "zelan-store_test"},
  };
  for (const Row& row : rows) {
    QuillSettingsValues v;
    v.endpoint = row.endpoint;
    writeSettings(v);
    auto sdk = std::make_shared<QuillImpl>();
    bindLog(*sdk);
    // Must come before init, which fixes the store name; a later call is refused.
    if (row.debug) sdk->SetDebug();
    InitResult r = init(*sdk);
    EXPECT_TRUE(r.success) << row.endpoint;
    EXPECT_TRUE(posted("实际使用endpoint为：" + row.effectiveEndpoint)) << row.endpoint;
    EXPECT_TRUE(posted("实际使用logstore为：" + row.effectiveStore)) << row.endpoint;
    // Exit comes before reading, so that the documents handed over are in the spool when its lines
    // are checked.
    sdk->QuillExit();
    // The library saw the effective logstore.
    for (const std::string& line : project.spoolLines()) {
      EXPECT_EQ(nlohmann::json::parse(line)["logstore"], row.effectiveStore);
    }
    // The rows expect different stores, so lines of this row must not be left for the next.
    // Removing the state as well makes the next start a first one, and draining the texts keeps
    // posted() from matching this row's endpoint or store.
    std::filesystem::remove(project.spoolPath());
    quill::QuillStateFile::forgetAllForTesting();
    std::filesystem::remove_all(project.project() + "/Saved/Config");
    takeMessages();
  }
}

TEST_F(QuillTest, SetDebugAfterInitIsRefusedAndTheStoreKeepsItsName) {
  initOk();
  impl->SetDebug();
  EXPECT_EQ(takeMessages(),
            std::vector<std::string>{"DEBUG接口设置失败，请在QuillSDK初始化接口前调用"});
  impl->UploadTrackLog("after_debug", "{}");
  impl->QuillExit();
  for (const std::string& line : project.spoolLines()) {
    EXPECT_EQ(nlohmann::json::parse(line)["logstore"], "zelan-store");
  }
}

// The calls run twice on an SDK that is never initialised, first open and then closed. The second
// pass expects only the closed text, so the closed check has to come before the initialised one.
TEST_F(QuillTest, GuardAnswersClosedAndNotInitialisedCallsWithTheirTexts) {
  struct Row {
    // Getters also check their result here: a refused call returns an empty string.
    std::function<void(QuillImpl&)> call;
    std::string notInitialised;
    std::string closed;
  };
  // Shared openings of the two texts. Where a closed text has other spacing or another spelling of
  // the method, the row writes it out in full.
  const std::string ni = "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 ";
  const std::string cl = "当前QuillSDK已关闭， ";
  std::vector<Row> rows = {
      {[](QuillImpl& s) { EXPECT_EQ(s.GetDeviceKey(), ""); }, ni + "GetDeviceKey 接口",
       cl + "GetDeviceKey 接口调用未生效"},
      {[](QuillImpl& s) { EXPECT_EQ(s.GetNetWorkCarrier(), ""); }, ni + "GetNetWorkCarrier 接口",
       cl + "GetNetWorkCarrier 接口调用未生效"},
      {[](QuillImpl& s) { EXPECT_EQ(s.GetDeviceID(), ""); }, ni + "getDeviceId 接口",
       "当前QuillSDK已关闭，getDeviceId接口调用未生效"},
      {[](QuillImpl& s) { s.onLogin("a", "r"); }, ni + "Login 接口",
       "当前QuillSDK已关闭，Login 接口调用未生效"},
      {[](QuillImpl& s) { s.Logout(); }, ni + "Logout 接口", cl + "Logout 接口调用未生效"},
      {[](QuillImpl& s) { s.QuillExit(); }, ni + "QuillExit 接口", cl + "QuillExit 接口调用未生效"},
      {[](QuillImpl& s) { s.UploadTrackLog("ev", "{}"); }, ni + "UploadTrackLog 接口",
       "当前QuillSDK已关闭，uploadTrackLog接口调用未生效"},
      {[](QuillImpl& s) {
         s.UploadUserLog(EQuillUserEventType::user_set, "{}", EQuillUserType::DEVICE);
       },
       ni + "uploadUserLog 接口", "当前QuillSDK已关闭，uploadUserLog接口调用未生效"},
      {[](QuillImpl& s) { s.SetPublicAttribute("{\"a1\":1}"); }, ni + "SetPublicAttribute 接口",
       "当前QuillSDK已关闭，setPublicAttribute接口调用未生效"},
      {[](QuillImpl& s) { s.DeletePublicAttribute({"a1"}); }, ni + "deletePublicAttribute 接口",
       "当前QuillSDK已关闭，deletePublicAttribute接口调用未生效"},
      {[](QuillImpl& s) {
         OnQuillDynamicCallback cb;
         cb.bind([] { return FString("{}"); });
         s.setDynamicProperties(cb);
       },
       ni + "setDynamicProperties 接口", "当前QuillSDK已关闭，setDynamicProperties接口调用未生效"},
  };
  for (const Row& row : rows) {
    row.call(*impl);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{row.notInitialised});
  }
  // Posts nothing itself; otherwise the exact comparison in the first row below would find an
  // additional text.
  impl->CloseSDK();
  for (const Row& row : rows) {
    row.call(*impl);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{row.closed});
  }
  // Closed is permanent: init refuses without calling back.
  InitResult r = init(*impl);
  EXPECT_EQ(r.calls, 0);
  EXPECT_FALSE(r.returned);
}

TEST_F(QuillTest, NoOperationsChangeNothingAndPostNothingInEveryState) {
  // Drains and checks in one go, so a later run also proves that initOk or CloseSDK in between
  // left no text behind.
  auto noOps = [&] {
    impl->SetOaid("o");
    impl->SetGaid("g");
    impl->CloseGetCAID();
    EXPECT_EQ(takeMessages(), std::vector<std::string>{});
  };
  noOps();
  initOk();
  noOps();
  impl->CloseSDK();
  noOps();
}

// The device values and install time come from the state file, the rest from platform facts or
// constants. Apart from SetClientVersion nothing here may post, which the two exact comparisons
// check.
TEST_F(QuillTest, GettersAnswerFromStateFileAndPlatformOnceInitialised) {
  initOk();
  EXPECT_EQ(impl->GetDeviceID(), "001a2b3c4d5e");
  EXPECT_EQ(impl->GetDeviceKey(), "001a2b3c4d5e");
  EXPECT_EQ(impl->GetInstallTime(), "1700000000000");
  // Asking twice must give the same id; a fresh GUID per call would split one session into many.
  EXPECT_EQ(impl->GetSessionId(), impl->GetSessionId());
  EXPECT_EQ(impl->GetSessionId().size(), 32u);
  // Until a version is set this is the word null as a string, the same text the documents carry in
  // #app_version.
  EXPECT_EQ(impl->GetClientVersion(), "null");
  impl->SetClientVersion("2.3.4");
  EXPECT_EQ(takeMessages(),
            std::vector<std::string>{"设置当前ClientVersion版本为：---------：2.3.4"});
  EXPECT_EQ(impl->GetClientVersion(), "2.3.4");
  EXPECT_EQ(impl->GetSDKType(), "ue-Launcher");
  EXPECT_EQ(impl->GetSDKVersion(), "1.4.1");
  EXPECT_EQ(impl->GetPlatform(), "CLIENT");
  EXPECT_EQ(impl->GetOS(), "WINDOWS");
  EXPECT_EQ(impl->GetNetworkType(), "wifi");
  EXPECT_EQ(impl->GetDataSource(), "native_sdk");
  EXPECT_EQ(impl->GetDeviceModel(), "GenuineIntel|Test CPU @ 3.00GHz");
  EXPECT_EQ(impl->GetManufacturer(), "NVIDIA");
  EXPECT_EQ(impl->GetSystemVersion(), "10.0.19045.0.0.64bit");
  EXPECT_EQ(impl->GetSystemLanguage(), "zh-CN");
  EXPECT_EQ(impl->GetScreenWidth(), "1344");
  EXPECT_EQ(impl->GetScreenHeight(), "642");
  // The size is read again at each call, so losing the viewport after init shows at once, with 1
  // as the fallback.
  platform.viewport.reset();
  EXPECT_EQ(impl->GetScreenWidth(), "1");
  EXPECT_EQ(impl->GetScreenHeight(), "1");
  // Values this platform does not offer are empty strings here, even where the documents write
  // null, as for #oaid.
  for (auto getter :
       {&QuillImpl::GetUserAgent, &QuillImpl::GetDisk, &QuillImpl::GetRam, &QuillImpl::GetBundleId,
        &QuillImpl::GetBrand, &QuillImpl::GetIDFA, &QuillImpl::GetAndroidId, &QuillImpl::GetOaid}) {
    EXPECT_EQ(((*impl).*getter)(), "");
  }
  EXPECT_EQ(takeMessages(), std::vector<std::string>{});
}

TEST_F(QuillTest, StateFileKeepsIdentityAcrossRestartsAndRepairsAMissingKey) {
  initOk();
  impl->QuillExit();
  std::string path = project.project() + "/Saved/Config/TolvaNewQuillConfig.ini";
  eng::IniFile ini;
  // Reads the file after exit, independently of the SDK's own state class, to check what is really
  // on disk.
  ASSERT_TRUE(ini.load(path));
  const char* section = "QuillSection";
  // Guards the dereference in the next line, as get returns a null pointer for a missing key.
  ASSERT_NE(ini.get(section, "tolva_quill_device_id"), nullptr);
  EXPECT_EQ(*ini.get(section, "tolva_quill_device_id"), "001a2b3c4d5e");
  EXPECT_EQ(*ini.get(section, "tolva_quill_device_key"), "001a2b3c4d5e");
  // Stored in seconds, while app_install below is stored in milliseconds. GetInstallTime appends
  // 000 to this text, which explains both 1700000000000 earlier and the bare 000 for an empty
  // value.
  EXPECT_EQ(*ini.get(section, "tolva_quill_install_time"), "1700000000");
  EXPECT_EQ(*ini.get(section, "tolva_quill_app_install"), "1700000000000");
  EXPECT_EQ(*ini.get(section, "tolva_quill_device_info"), "001a2b3c4d5e");
  EXPECT_EQ(*ini.get(section, "tolva_quill_app_recall_time"), "1700000000");

  // A new process on another network card keeps the stored id; a lost device key is copied
  // from the id again; an empty stored install time reads as "000".
  ini.remove(section, "tolva_quill_device_key");
  ini.set(section, "tolva_quill_install_time", "");
  ASSERT_TRUE(ini.save(path));
  // Without this the next start could answer from memory and miss the edits just saved.
  quill::QuillStateFile::forgetAllForTesting();
  // An id derived anew would be aabbccddeeff, so the old value below shows that the stored one
  // wins.
  platform.mac = {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  auto next = std::make_shared<QuillImpl>();
  bindLog(*next);
  ASSERT_TRUE(init(*next).success);
  EXPECT_EQ(next->GetDeviceID(), "001a2b3c4d5e");
  EXPECT_EQ(next->GetDeviceKey(), "001a2b3c4d5e");
  EXPECT_EQ(next->GetInstallTime(), "000");
  next->QuillExit();
}

// Without a MAC address the id is 32 upper-case hex digits instead of 12 lower-case ones. The
// second read proves it is kept and not drawn again.
TEST_F(QuillTest, DeviceIdIsAGuidWhenThereIsNoMacAddress) {
  platform.mac.clear();
  initOk();
  std::string id = impl->GetDeviceID();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(impl->GetDeviceID(), id);
}

TEST_F(QuillTest, QuillExitReleasesTheLibraryAndLaterHandOffsFail) {
  initOk();
  impl->QuillExit();
  EXPECT_EQ(takeMessages(), std::vector<std::string>{"调用Quill-SDK-退出接口"});
  // The SDK still counts as initialised after exit, so the call passes the guard, builds its
  // document and fails only at the hand-off, where the library function is gone.
  impl->UploadTrackLog("after_exit", "{}");
  std::vector<std::string> m = takeMessages();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.back(), "日志添加失败 LogAddLog为null");
  // A second exit is harmless but reports that there is no client left to destroy.
  impl->QuillExit();
  EXPECT_EQ(takeMessages(), (std::vector<std::string>{"调用Quill-SDK-退出接口",
                                                      "Quill-SDK-销毁AliyunLog对象失败"}));
}

// The install and device markers are written only after the library has accepted the event. A
// refused hand-off therefore costs nothing for good: the next start finds no marker and sends the
// event again.
TEST_F(QuillTest, RefusedHandOffIsReportedAndLeavesInstallMarkersForTheNextStart) {
  project.installLibrary(QUILL_LOG_SERVICE_FAIL_ADD);
  // Init still succeeds, because it depends on loading the library and creating the client, not on
  // the first documents being taken.
  InitResult r = init(*impl);
  ASSERT_TRUE(r.success);
  EXPECT_EQ(postedCount("日志添加：失败"), 3u);  // sdk_init_success, device_info, app_install
  impl->QuillExit();
  quill::QuillStateFile state(project.project() + "/Saved/Config/TolvaNewQuillConfig.ini");
  EXPECT_FALSE(state.get("tolva_quill_app_install"));
  EXPECT_FALSE(state.get("tolva_quill_device_info"));

  // Next start with a library that takes them: both events are sent now.
  quill::QuillStateFile::forgetAllForTesting();
  // Swapped only after QuillExit has released the first library, and before init, which is when
  // the new one gets loaded.
  project.installLibrary(QUILL_LOG_SERVICE_SHIPPED);
  auto next = std::make_shared<QuillImpl>();
  bindLog(*next);
  ASSERT_TRUE(init(*next).success);
  next->QuillExit();
  std::vector<std::string> names;
  for (const std::string& d : project.spooledDocuments()) {
    names.push_back(nlohmann::json::parse(d)["#event_name"]);
  }
  // sdk_init_success goes out at each start; the other two are here because their markers were
  // missing.
  EXPECT_EQ(names, (std::vector<std::string>{"sdk_init_success", "device_info", "app_install"}));
}

}  // namespace

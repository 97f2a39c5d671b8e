// Documents as the library receives them: exact JSON texts built with fixed platform facts,
// read back from the stand-in's spool.
#include "tests/analytics/support/QuillFixture.h"

namespace {

using quilltest::QuillTest;

// Gives the quoted text expected for the n-th GUID drawn from the fixed platform, as 32 upper-case
// hex digits padded with zeros: G(10) is 31 zeros and an A. The numbers count draws, so one extra
// or missing draw in the code under test shifts the expectations after it.
std::string G(unsigned n) {
  return "\"" + eng::format("%032X", n) + "\"";
}

// Builds the tail of a properties object without its closing braces. The channels come in as text
// because a document whose own properties already name #channel_id gets only the other two here.
// The session must arrive quoted, as G returns it, while appVersion gets its quotes here.
std::string presets(const std::string& channels, const std::string& appVersion,
                    const std::string& session) {
  return channels +
         ",\"#device_model\":\"GenuineIntel|Test CPU @ 3.00GHz\",\"#manufacturer\":\"NVIDIA\","
         "\"#sdk_type\":\"ue-Launcher\",\"#sdk_version\":\"1.4.1\",\"#app_version\":\"" +
         appVersion +
         "\",\"#bundle_id\":null,\"#platform\":\"CLIENT\",\"#os\":\"WINDOWS\","
         "\"#network_type\":\"wifi\",\"#sim_carrier\":null,\"#system_version\":"
         "\"10.0.19045.0.0.64bit\",\"#data_source\":\"native_sdk\",\"#session_id\":" +
         session;
}
// Channels are empty strings, not null, until setChannelInfo has been called.
const std::string kNoChannels = R"("#channel_id":"","#app_channel_id":"","#img_channel_id":"")";
// The install time is the start second 1700000000 with 000 appended, so this block fits only a
// start on fresh state; the recall test spells out its own.
const std::string kDevice =
    R"("#system_language":"zh-CN","#disk":"","#ram":"","#screen_height":"642",)"
    R"("#screen_width":"1344","#install_time":"1700000000000")";
// Expected in sdk_init_success and device_info, but not in app_install, whose properties begin
// with kDevice.
const std::string kIdentifiers =
    R"("#oaid":null,"#android_id":null,"#idfa":null,"#idfv":null,"#gaid":null,)"
    R"("#device_key":"001a2b3c4d5e","#user_agent":null)";
// Opening of the events the SDK raises by itself, left open for the caller to finish. It puts
// #appkey before #time, whereas the documents of UploadTrackLog and UploadUserLog begin with #time
// and need their own text.
std::string selfHead(unsigned guid) {
  return R"({"#appkey":"app-key-1","#time":1700000000000,"#log_uuid":)" + G(guid) +
         R"(,"#type":"track","#device_id":"001a2b3c4d5e",)";
}

// GUIDs are drawn in a fixed order: 1 goes to the first document, 2 to the session id and 3 to 9
// to the documents after it. A call added in the middle therefore renumbers what follows.
TEST_F(QuillTest, EveryDocumentKindIsWrittenExactly) {
  // Called before init, yet its channel_info document comes first in the spool and already shows
  // version 1.0.2 from the next line, so its presets are filled in after both calls.
  impl->setChannelInfo("c1", "a1", "i1");
  impl->SetClientVersion("1.0.2");
  initOk();
  impl->onLogin("acc", "role");
  // The caller's #channel_id loses its value x to the preset c1 but keeps its place between ratio
  // and name. 0.1 comes back as 0.10000000000000001 because the number is written with 17
  // significant digits.
  impl->UploadTrackLog("game_start", R"({"level":3,"ratio":0.1,"#channel_id":"x","name":"中文"})");
  // DEVICE_AND_ACCOUNT is written as 5, device 4 plus account 1. The document still carries the
  // role, and of the presets only #platform and #session_id.
  impl->UploadUserLog(EQuillUserEventType::user_set_once, R"({"vip":true})",
                      EQuillUserType::DEVICE_AND_ACCOUNT);
  // The logout document still names acc and role, so it has to be built before the identity is
  // cleared.
  impl->Logout();
  std::vector<std::string> docs = flushDocuments();

  const std::string channels =
      R"("#channel_id":"c1","#app_channel_id":"a1","#img_channel_id":"i1")";
  const std::string session = G(2);
  std::vector<std::string> expected = {
      selfHead(1) + R"("#event_name":"channel_info","properties":{"#device_key":"001a2b3c4d5e",)" +
          presets(channels, "1.0.2", session) + "}}",
      selfHead(3) + R"("#event_name":"sdk_init_success","properties":{)" + kIdentifiers + "," +
          kDevice + "," + presets(channels, "1.0.2", session) + "}}",
      selfHead(4) + R"("#event_name":"device_info","properties":{)" + kIdentifiers + "," + kDevice +
          "," + presets(channels, "1.0.2", session) + "}}",
      selfHead(5) + R"("#event_name":"app_install","#account_id":null,"#role_key":null,)" +
          R"("properties":{)" + kDevice + "," + presets(channels, "1.0.2", session) + "}}",
      selfHead(6) + R"("#event_name":"login","#account_id":"acc","#role_key":"role",)" +
          R"("properties":{)" + presets(channels, "1.0.2", session) + "}}",
      R"({"#time":1700000000000,"#appkey":"app-key-1","#log_uuid":)" + G(7) +
          R"(,"#type":"track","#device_id":"001a2b3c4d5e","#event_name":"game_start",)"
          R"("#account_id":"acc","#role_key":"role","properties":{"level":3,)"
          R"("ratio":0.10000000000000001,"#channel_id":"c1","name":"中文",)" +
          presets(R"("#app_channel_id":"a1","#img_channel_id":"i1")", "1.0.2", session) + "}}",
      R"({"#time":1700000000000,"#log_uuid":)" + G(8) +
          R"(,"#type":"user_setOnce","#appkey":"app-key-1","#user_type":5,)"
          R"("#device_id":"001a2b3c4d5e","#account_id":"acc","#role_key":"role",)"
          R"("properties":{"vip":true,"#platform":"CLIENT","#session_id":)" +
          session + "}}",
      selfHead(9) + R"("#event_name":"logout","#account_id":"acc","#role_key":"role",)" +
          R"("properties":{)" + presets(channels, "1.0.2", session) + "}}",
  };
  // Stops the test when the counts differ, which keeps docs[i] and expected[i] in range below.
  ASSERT_EQ(docs.size(), expected.size());
  for (size_t i = 0; i < docs.size(); ++i) EXPECT_EQ(docs[i], expected[i]) << "document " << i;
}

// Thirty days are 30 * 86400 = 2592000 seconds and the limit is inclusive: exactly that gap sends
// app_recall, one second less does not. For abc the gap is 1700000000 - 0, far above the limit.
// For +1700000000xyz the sign and the leading digits count and the rest is ignored, which gives
// 2592000 again.
TEST_F(QuillTest, RecallIsSentAfterThirtyDaysWithoutActivity) {
  struct Row {
    const char* stored;
    int64_t now;
    bool recall;
  } rows[] = {
      {"1700000000", 1700000000 + 2592000, true},
      {"1700000000", 1700000000 + 2591999, false},
      {"abc", 1700000000, true},  // no digits read as 0
      {"+1700000000xyz", 1700000000 + 2592000, true},
  };
  for (const Row& row : rows) {
    // A row plays a new process on its own state file, and the document counts below are per row,
    // so what the row before left in memory and on disk has to go first.
    quill::QuillStateFile::forgetAllForTesting();
    std::filesystem::remove_all(project.project() + "/Saved");
    // The stored device_info equals the device id and app_install is set, so neither event goes
    // out again. What remains is sdk_init_success and, depending on the row, app_recall.
    project.writeFile("Saved/Config/TolvaNewQuillConfig.ini",
                      std::string("[QuillSection]\ntolva_quill_device_id=001a2b3c4d5e\n"
                                  "tolva_quill_device_key=001a2b3c4d5e\n"
                                  "tolva_quill_install_time=1600000000\n"
                                  "tolva_quill_device_info=001a2b3c4d5e\n"
                                  "tolva_quill_app_install=1600000000000\n"
                                  "tolva_quill_app_recall_time=") +
                          row.stored + "\n");
    platform.seconds = row.now;
    // Restarting the counter and the process state lets the rows share one expectation: 2 for a
    // newly drawn session id and 3 for app_recall.
    platform.guidCounter = 0;
    QuillImpl::resetProcessStateForTesting();
    auto sdk = std::make_shared<QuillImpl>();
    bindLog(*sdk);
    ASSERT_TRUE(init(*sdk).success);
    sdk->QuillExit();
    std::vector<std::string> docs = project.spooledDocuments();
    ASSERT_EQ(docs.size(), row.recall ? 2u : 1u) << row.stored;
    if (row.recall) {
      std::string now = std::to_string(row.now) + "000";
      // #prev_active_time repeats the stored text as it stands, even abc, while the install time
      // is the stored 1600000000 with 000 appended.
      EXPECT_EQ(docs[1],
                R"({"#appkey":"app-key-1","#time":)" + now + R"(,"#log_uuid":)" + G(3) +
                    R"(,"#type":"track","#device_id":"001a2b3c4d5e","#event_name":"app_recall",)"
                    R"("#account_id":null,"#role_key":null,"properties":{"#prev_active_time":")" +
                    row.stored +
                    R"(","#system_language":"zh-CN","#disk":"","#ram":"","#screen_height":"642",)"
                    R"("#screen_width":"1344","#install_time":"1600000000000",)" +
                    presets(kNoChannels, "null", G(2)) + "}}");
      EXPECT_TRUE(
          posted(std::string("App安装事件---最后活跃时间至今已超过30天，触发app_recall事件上报:") +
                 row.stored));
    } else {
      EXPECT_TRUE(posted("App安装事件---最后活跃时间至今未超过30天"));
    }
    // Every start moves the last activity to now.
    quill::QuillStateFile state(project.project() + "/Saved/Config/TolvaNewQuillConfig.ini");
    EXPECT_EQ(state.get("tolva_quill_app_recall_time").value_or(""), std::to_string(row.now));
    // Drained so that posted() in the next row cannot match a text from this one.
    takeMessages();
  }
}

// The stored device_info 0000deadbeef differs from the current id 001a2b3c4d5e, so the event is
// due again. app_install is already marked with 1, and with no stored activity time no app_recall
// follows.
TEST_F(QuillTest, ChangedDeviceIdSendsDeviceInfoAgain) {
  project.writeFile("Saved/Config/TolvaNewQuillConfig.ini",
                    "[QuillSection]\ntolva_quill_device_id=001a2b3c4d5e\n"
                    "tolva_quill_device_info=0000deadbeef\ntolva_quill_app_install=1\n");
  initOk();
  std::vector<std::string> names;
  for (const std::string& d : flushDocuments())
    names.push_back(nlohmann::json::parse(d)["#event_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"sdk_init_success", "device_info"}));
}

// Subjects add up from bits: account 1, role 2, device 4. A subject that includes the device is
// sent even without a login, account and role together need at least one of the two, and a lone
// account or role needs exactly that one.
TEST_F(QuillTest, UserSubjectDecidesWhetherTheDocumentLeavesAndWhatItWarns) {
  struct Row {
    EQuillUserType type;
    const char* account;  // nullptr: no login
    const char* role;
    int bits;             // 0: not sent
    std::string message;  // "" : no message
  };
  // Texts starting with 用户主体异常 are warnings and the document still leaves; those starting with
  // 用户主体错误 mean it was refused.
  const std::string warn = "用户主体异常---您当前选择的用户主体是";
  const std::string tail = "，但SDK的 onLogin 接口并未收到过您传入的";
  std::vector<Row> rows = {
      {EQuillUserType::DEVICE, nullptr, nullptr, 4, ""},
      {EQuillUserType::ACCOUNT, nullptr, nullptr, 0,
       "用户主体错误---您未通过login接口设置过account_id，本条日志未生效。"},
      {EQuillUserType::ACCOUNT, "acc", "", 1, ""},
      {EQuillUserType::ROLE, "acc", "", 0,
       "用户主体错误---您未通过login接口设置过role_key，本条日志未生效。"},
      {EQuillUserType::DEVICE_AND_ACCOUNT, nullptr, nullptr, 5,
       warn + "设备+账号" + tail + "账号ID。"},
      {EQuillUserType::DEVICE_AND_ROLE, "acc", "", 6, warn + "设备+角色" + tail + "角色ID。"},
      {EQuillUserType::ACCOUNT_AND_ROLE, nullptr, nullptr, 0,
       "用户主体错误---您未通过login接口设置过account_id和role_key，本条日志未生效。"},
      {EQuillUserType::ACCOUNT_AND_ROLE, "acc", "", 3, warn + "账号+角色" + tail + "角色ID。"},
      {EQuillUserType::ALL, nullptr, nullptr, 7,
       warn + "设备+账号+角色" + tail + "账号ID和角色ID。"},
      {EQuillUserType::ALL, "acc", "role", 7, ""},
  };
  initOk();
  for (const Row& row : rows) {
    if (row.account) {
      // onLogin takes an empty role as long as the account is set, which is how some rows get an
      // account without a role.
      impl->onLogin(row.account, row.role);
    } else {
      impl->Logout();
    }
    // Login and logout post texts and send documents of their own, so both are cleared away before
    // the call under test.
    takeMessages();
    std::filesystem::remove(project.spoolPath());
    impl->UploadUserLog(EQuillUserEventType::user_add, R"({"coins":5})", row.type);
    std::vector<std::string> m = takeMessages();
    EXPECT_EQ(std::count(m.begin(), m.end(), row.message), row.message.empty() ? 0 : 1)
        << int(row.type);
    EXPECT_EQ(std::count(m.begin(), m.end(), "日志添加：成功"), row.bits ? 1 : 0) << int(row.type);
  }
  // Sent documents carry the bit set; a missing identity is null.
  impl->Logout();
  // The written type is not the enumerator's spelling: user_uniq_append becomes user_uniqAppend.
  impl->UploadUserLog(EQuillUserEventType::user_uniq_append, "{}", EQuillUserType::ALL);
  auto doc = nlohmann::ordered_json::parse(flushDocuments().back());
  EXPECT_EQ(doc["#type"], "user_uniqAppend");
  EXPECT_EQ(doc["#user_type"], 7);
  EXPECT_TRUE(doc["#account_id"].is_null());
  EXPECT_TRUE(doc["#role_key"].is_null());
}

// The range of both enumerations is checked before the closed guard; in the other order the closed
// text would appear here instead.
TEST_F(QuillTest, OutOfRangeUserEnumerationsArePostedEvenWhileClosed) {
  impl->CloseSDK();
  impl->UploadUserLog(static_cast<EQuillUserEventType>(7), "{}", EQuillUserType::DEVICE);
  impl->UploadUserLog(EQuillUserEventType::user_set, "{}", static_cast<EQuillUserType>(9));
  EXPECT_EQ(
      takeMessages(),
      (std::vector<std::string>{
          "当前方法调用无效，在Unity端调用<uploadUserLog>方法时请传入正确UserEventType枚举值。",
          "当前方法调用无效，在Unity端调用<uploadUserLog>方法时请传入正确UserType枚举值。"}));
}

// [1,2] is valid JSON but not an object, so its content is dropped and the event is kept; the
// first property is then the first preset, #channel_id. A refused name stops the whole document.
TEST_F(QuillTest, TrackWithUnreadablePropertiesIsSentWithoutEventPropertiesAndInvalidNameNotAtAll) {
  initOk();
  impl->UploadTrackLog("bad_props", "[1,2]");
  impl->UploadTrackLog("Bad-Name", "{}");
  impl->UploadTrackLog("", "{}");
  // initOk leaves no texts behind, so the single success belongs to bad_props. The last text
  // answers the empty name, which is why nothing follows its colon.
  std::vector<std::string> m = takeMessages();
  EXPECT_EQ(std::count(m.begin(), m.end(), "日志添加：成功"), 1);
  EXPECT_EQ(
      m.back(),
      "日志校验不合法--传入QuillSDK的 <event_name> 的值不合法，请勿传入空值。\n非法内容值：)");
  auto doc = nlohmann::ordered_json::parse(flushDocuments().back());
  EXPECT_EQ(doc["#event_name"], "bad_props");
  EXPECT_EQ(doc["properties"].begin().key(), "#channel_id");
}

TEST_F(QuillTest, SpoolHoldsExactlyTheHandedOffDocumentsAndNeverTheSecret) {
  initOk();
  impl->UploadTrackLog("one", R"({"k":"v"})");
  impl->UploadTrackLog("", "{}");  // refused: not handed off
  impl->UploadTrackLog("two", "{}");
  impl->onLogin("", "role");  // refused
  std::vector<std::string> m = takeMessages();
  std::vector<std::string> docs = flushDocuments();
  std::vector<std::string> names;
  for (const std::string& d : docs) names.push_back(nlohmann::json::parse(d)["#event_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"sdk_init_success", "device_info", "app_install",
                                             "one", "two"}));
  // Two and not five: the successes of the three init documents were already drained by initOk.
  EXPECT_EQ(std::count(m.begin(), m.end(), "日志添加：成功"), 2);
  // Nothing the program wrote holds the secret (only the deployment's own settings file does).
  EXPECT_EQ(project.savedFileBytes().find(quilltest::kTestSecret), std::string::npos);
  for (const std::string& text : m) EXPECT_EQ(text.find(quilltest::kTestSecret), std::string::npos);
}

}  // namespace

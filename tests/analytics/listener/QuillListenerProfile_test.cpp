// The self-updater's build of the SDK (ZL_QUILL_LISTENER): what its facade has and lacks, and
// how its documents differ from the launcher's.
#include "tests/analytics/support/FacadeMembers.h"
#include "tests/analytics/support/QuillFixture.h"

// Runs the SDK as built with ZL_QUILL_LISTENER, where the facade is smaller and the reported
// versions differ; the assertion stops a build under the other profile, for which these
// expectations would not hold. The fixture tests start with initOk, which also discards the
// messages of the start-up. They upload nothing after flushDocuments, because it shuts the SDK
// down before reading the spool.
static_assert(ZL_QUILL_LISTENER == 1, "this test belongs to the self-updater's build");

namespace {

using quill::Json;
using quilltest::QuillTest;

TEST(QuillListenerProfile, FacadeLacksExactlyTheLauncherOnlyFunctions) {
  for (const quilltest::MemberRow& row : quilltest::kFacadeMembers<UNewQuillSubsystem>) {
    // The comparison works both ways: a missing common function fails, and so does a launcher-only
    // function that is present.
    EXPECT_EQ(row.present, !quilltest::launcherOnly(row.name)) << row.name;
  }
}

TEST_F(QuillTest, ListenerReportsItsOwnVersionsAndNoAttributeSetTexts) {
  initOk();
  EXPECT_EQ(impl->GetSDKVersion(), "1.3.5");
  EXPECT_EQ(impl->GetClientVersion(), "null");
  impl->UploadTrackLog("listener_event", "{}");
  EXPECT_EQ(takeMessages(), (std::vector<std::string>{
                                "设置动态公共属性---当前没有需要设置的动态公共属性。",
                                "设置公共属性---当前没有需要设置的公共属性。", "日志添加：成功"}));
  for (const std::string& d : flushDocuments()) {
    Json p = Json::parse(d)["properties"];
    EXPECT_EQ(p["#sdk_version"], "1.3.5");
    EXPECT_EQ(p["#app_version"], "null");
  }
}

TEST_F(QuillTest, ListenerTakesTheProjectVersionFromTheGameConfiguration) {
  project.writeFile("Config/DefaultGame.ini",
                    "[/Script/EngineSettings.GeneralProjectSettings]\nProjectVersion=1.0.7.3\n");
  initOk();
  EXPECT_EQ(impl->GetClientVersion(), "1.0.7.3");
  impl->UploadTrackLog("listener_event", "{}");
  std::vector<std::string> docs = flushDocuments();
  // Init alone spools three documents, the ones named in the state file test below, and the upload
  // adds the fourth.
  ASSERT_EQ(docs.size(), 4u);
  for (const std::string& d : docs)
    EXPECT_EQ(Json::parse(d)["properties"]["#app_version"], "1.0.7.3");
}

TEST_F(QuillTest, ListenerKeepsItsOwnStateFileBesideTheLaunchers) {
  // The launcher has run on this machine before: its state holds the install marker.
  project.writeFile("../ZelanLauncher/Saved/Config/TolvaNewQuillConfig.ini",
                    "[QuillSection]\ntolva_quill_device_id=001a2b3c4d5e\n"
                    "tolva_quill_app_install=1600000000000\n");
  initOk();
  std::vector<std::string> names;
  for (const std::string& d : flushDocuments()) names.push_back(Json::parse(d)["#event_name"]);
  // The event app_install is still sent although the launcher's file holds the marker, so the
  // marker there does not count for this project.
  EXPECT_EQ(names, (std::vector<std::string>{"sdk_init_success", "device_info", "app_install"}));
  EXPECT_TRUE(std::filesystem::exists(project.project() + "/Saved/Config/TolvaNewQuillConfig.ini"));
}

}  // namespace

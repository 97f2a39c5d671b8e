// Attribute sets and dynamic properties: what each setter stores and posts, and how the sets
// merge into track and automatic documents.
#include "tests/analytics/support/QuillFixture.h"

namespace {

using quill::Json;
using quilltest::QuillTest;

// Takes the newest document, because a flush also returns the ones that init queued earlier. The
// list must not be empty, as back() has no valid result then.
Json lastDocument(const std::vector<std::string>& docs) {
  return Json::parse(docs.back());
}

// Each property is offered by several sources at once, so the value that survives shows which
// source wins. For level the order is traced through all of them: own beats dynamic, public and
// all-event.
TEST_F(QuillTest, TrackPropertiesFollowPresetOwnDynamicPublicAllEventPrecedence) {
  // All-event attributes are accepted before init, whereas public ones are refused until init is
  // done, so the two setters stand on either side of initOk.
  impl->SetAllEventAttribute(R"({"level":"all","shared":"all","only_all":1})");
  initOk();
  impl->SetPublicAttribute(R"({"level":"pub","shared":"pub","dyn":"pub"})");
  OnQuillDynamicCallback dynamic;
  dynamic.bind([] { return FString(R"({"dyn":"dyn","level":"dyn","fresh":"dyn","Bad":1})"); });
  impl->setDynamicProperties(dynamic);
  // Discards the messages of the setup, so that the list read after the upload belongs to that
  // upload alone.
  takeMessages();

  impl->UploadTrackLog("precedence", R"({"level":"own","#channel_id":"mine"})");
  std::vector<std::string> m = takeMessages();
  Json p = lastDocument(flushDocuments())["properties"];
  EXPECT_EQ(p["level"], "own");
  // The preset value wins even though it is empty: the caller's "mine" is not used to fill the
  // gap.
  EXPECT_EQ(p["#channel_id"], "");
  // Dynamic beats public for dyn, and public beats all-event for shared. A property that only one
  // source offers, such as fresh or only_all, goes in unchanged.
  EXPECT_EQ(p["dyn"], "dyn");
  EXPECT_EQ(p["fresh"], "dyn");
  EXPECT_EQ(p["shared"], "pub");
  EXPECT_EQ(p["only_all"], 1);
  // The name Bad is refused for a dynamic property too, so it never reaches the document.
  EXPECT_FALSE(p.contains("Bad"));

  // Looks for an exact message anywhere in the list, since the checks below do not depend on its
  // position.
  auto has = [&](const std::string& t) { return std::find(m.begin(), m.end(), t) != m.end(); };
  EXPECT_TRUE(
      has("设置动态公共属性提示---当前传入Track事件中已实时传入<level>，本次不进行动态属性设置。"));
  EXPECT_TRUE(has("设置动态公共属性提示---当前动态属性<fresh>设置成功。"));
  EXPECT_TRUE(
      has("添加公共属性---当前track事件中已实时传入或已通过动态接口传入：dyn。 "
          "所以公共属性中添加的 <dyn> 本次不生效。"));
  EXPECT_TRUE(
      has("添加自采集及所有Track事件公共属性---当前Track事件中已 实时传入/动态/Track "
          "接口传入：shared。 本次不进行设置"));
  EXPECT_EQ(m.back(), "日志添加：成功");
}

TEST_F(QuillTest, SelfEventAttributesNeverReplaceWhatTheSdkWritesIntoAutomaticDocuments) {
  // Two conflicts are set up: #os against the value the SDK writes itself, and campaign against
  // the all-event set, while source has no rival.
  impl->SetSelfEventAttribute(R"({"#os":"LINUX","campaign":"spring"})");
  impl->SetAllEventAttribute(R"({"campaign":"all","source":"all"})");
  InitResult r = init(*impl);
  ASSERT_TRUE(r.success);
  // One conflict text per automatic document of init.
  EXPECT_EQ(postedCount("添加公共属性---当前Quill自采集事件中已存在：#os。 不允许接入方传入"), 3u);
  EXPECT_EQ(
      postedCount("添加公共属性---当前Quill自采集自采集及所有Track事件公共属性中已存在：campaign。 "
                  "不允许接入方传入"),
      3u);
  // Holds for every document in the flush: the SDK's own #os stays, the self-event campaign beats
  // the all-event one, and source is still added.
  for (const std::string& d : flushDocuments()) {
    Json p = Json::parse(d)["properties"];
    EXPECT_EQ(p["#os"], "WINDOWS");
    EXPECT_EQ(p["campaign"], "spring");
    EXPECT_EQ(p["source"], "all");
  }
}

// The order of the notices follows the order of the merge: dynamic, public, then all-event. An
// empty set is no error, and the track is still added.
TEST_F(QuillTest, EmptySetsPostTheirNoticeForEveryDocument) {
  initOk();
  impl->UploadTrackLog("plain", "{}");
  EXPECT_EQ(takeMessages(), (std::vector<std::string>{
                                "设置动态公共属性---当前没有需要设置的动态公共属性。",
                                "设置公共属性---当前没有需要设置的公共属性。",
                                "设置公共属性---当前没有需要设置的自采集及所有Track事件公共属性。",
                                "日志添加：成功"}));
}

TEST_F(QuillTest, SettersStoreValidPropertiesOverwriteByNameAndRefuseNonObjects) {
  // Called before init, so it is refused and a1 is not stored; the set read back further down does
  // not contain it.
  impl->SetPublicAttribute(R"({"a1":1})");
  EXPECT_EQ(takeMessages(),
            std::vector<std::string>{
                "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 SetPublicAttribute 接口"});
  initOk();
  impl->SetPublicAttribute(R"({"Bad":1,"level":1})");
  impl->SetPublicAttribute(R"({"level":2,"zone":"x"})");
  impl->SetPublicAttribute("[1]");
  impl->SetPublicAttribute("{}");
  std::vector<std::string> m = takeMessages();
  // The seven messages are two for the first call (Bad refused, level set), three for the second
  // (overwrite notice, level, zone) and one each for the array and the empty object.
  ASSERT_EQ(m.size(), 7u);
  EXPECT_EQ(m[1], "设置公共属性成功---设置公共属性名称：level");
  EXPECT_EQ(m[2], "设置公共属性提示---公共属性<level>已存在，当前为覆盖操作。");
  EXPECT_EQ(m[3], "设置公共属性成功---设置公共属性名称：level");
  EXPECT_EQ(m[4], "设置公共属性成功---设置公共属性名称：zone");
  EXPECT_EQ(m[5], "设置公共属性接口调用失败,请传入不为空的properties");
  EXPECT_EQ(m[6], "设置公共属性接口调用失败,当前传入properties个数为0");
  // The second value of level replaced the first, and neither refused call disturbed what was
  // stored.
  EXPECT_EQ(impl->GetPublicAttribute(), R"({"level":2,"zone":"x"})");

  // Deleting ignores case, so LEVEL removes level, while the message repeats the name as the
  // caller wrote it. A missing name gets its own message and does not stop the others.
  impl->DeletePublicAttribute({"LEVEL", "missing"});
  EXPECT_EQ(takeMessages(),
            (std::vector<std::string>{
                "删除公共属性成功---删除公共属性成功，公共属性名称：LEVEL",
                "删除公共属性失败---当前已设置公共属性中不包含本次传入值：missing"}));
  // Only zone is left, so the first clear has something to remove. The second clear and the delete
  // after it find an empty set and are refused with different texts.
  impl->ClearPublicAttribute();
  impl->ClearPublicAttribute();
  impl->DeletePublicAttribute({"zone"});
  EXPECT_EQ(impl->GetPublicAttribute(), "{}");
  EXPECT_EQ(takeMessages(),
            (std::vector<std::string>{
                "删除所有公共属性接口调用提示---所有已设置Track事件公共属性清空成功。",
                "删除公共属性接口调用失败---当前并未设置过公共属性，不允许调用清空接口",
                "删除公共属性接口调用失败---当前并未设置过公共属性，不允许调用删除接口",
                "获取已设置的公共属性---当前未设置过公共属性，该接口将返回size为0的空Dictionary<"
                "string, object>集合。"}));
}

// Closing blocks the setters but not the clears, so attributes stored before CloseSDK can still be
// removed. The first sets are made without init, which these two setters do not need.
TEST_F(QuillTest, ClosedSdkRefusesSettersButStillClearsAndChecksEmptyDeletes) {
  impl->SetSelfEventAttribute(R"({"s1":1})");
  impl->SetAllEventAttribute(R"({"a1":1})");
  takeMessages();
  impl->CloseSDK();
  impl->SetSelfEventAttribute(R"({"s2":1})");
  impl->SetAllEventAttribute(R"({"a2":1})");
  // An empty set of names is reported as a bad argument, not as a call on a closed SDK, so that
  // check comes first.
  impl->DeletePublicAttribute({});
  impl->ClearSelfEventAttribute();
  impl->ClearAllEventAttribute();
  // The second clear finds nothing, which shows that the first one emptied the set and that a2 was
  // never stored.
  impl->ClearAllEventAttribute();
  EXPECT_EQ(
      takeMessages(),
      (std::vector<std::string>{
          "当前QuillSDK已关闭，SetSelfEventAttribute接口调用未生效",
          "当前QuillSDK已关闭，SetAllEventAttribute接口调用未生效",
          "当前方法<deletePublicAttribute>调用无效，请传入属性数量不为0的HashSet<string>",
          "删除所有自采集公共属性接口调用提示---所有已设置自采集事件公共属性清空成功。",
          "删除自采集及所有Track事件公共属性接口调用提示---所有已设置自采集事件公共属性清空成功。",
          "删除自采集及所有Track事件公共属性接口调用失败---"
          "当前并未设置过自采集公共属性，不允许调用清空接口"}));
}

TEST_F(QuillTest, DynamicCallbackIsReplacedOnlyByABoundOneAndBadReturnsAreNoticed) {
  initOk();
  OnQuillDynamicCallback first, second, unbound;
  // An array is not an object of properties, so its return is reported with the same text as null;
  // the callback itself counts as bound.
  first.bind([] { return FString("[]"); });
  second.bind([] { return FString("{}"); });
  impl->setDynamicProperties(first);
  // The unbound delegate is refused and the first one stays in place, as the upload of with_array
  // shows by still getting its array.
  impl->setDynamicProperties(unbound);
  EXPECT_EQ(takeMessages(),
            std::vector<std::string>{
                "设置动态公共属性失败---不允许传入为空的TolvaNewQuillDynamicCallback"});
  impl->UploadTrackLog("with_array", "{}");
  EXPECT_TRUE(posted("设置动态公共属性---回调返回给Quill-SDK的动态属性不允许为null"));
  EXPECT_TRUE(posted("日志添加：成功"));
  takeMessages();
  // The replacement notice appears only when a callback was already set; the very first setting
  // above posted nothing.
  impl->setDynamicProperties(second);
  EXPECT_EQ(takeMessages(),
            std::vector<std::string>{
                "设置动态公共属性将被替换---动态公共属性接口此前已经设置过，本次为替换操作。"});
  // An empty object is valid but has no properties, so it gets a different notice from the array.
  impl->UploadTrackLog("with_empty", "{}");
  EXPECT_TRUE(posted("设置动态公共属性---回调返回给Quill-SDK的动态属性中属性数量为0"));
}

TEST_F(QuillTest, ChannelInfoWaitsForInitAndAnEmptyUpdateSendsNothing) {
  // Before init the values are only kept and echoed, one line per field, with no line about an
  // added document.
  impl->setChannelInfo("c1", "", "");
  EXPECT_EQ(takeMessages(),
            (std::vector<std::string>{"当前通过setChannelInfo接口传入渠道信息-channel_id：c1",
                                      "当前通过setChannelInfo接口传入渠道信息-app_channel_id：",
                                      "当前通过setChannelInfo接口传入渠道信息-img_channel_id："}));
  initOk();
  // Empty fields do not erase stored ones: the echo still shows c1. With nothing new to tell, no
  // document is sent.
  impl->setChannelInfo("", "", "");
  EXPECT_FALSE(posted("日志添加：成功"));
  EXPECT_TRUE(posted("当前通过setChannelInfo接口传入渠道信息-channel_id：c1"));
  impl->setChannelInfo("", "a2", "");
  std::vector<std::string> names;
  for (const std::string& d : flushDocuments()) names.push_back(Json::parse(d)["#event_name"]);
  // The update from before init comes out ahead of the three documents of init, and the one with
  // a2 comes last. The empty call in between has no entry.
  EXPECT_EQ(names, (std::vector<std::string>{"channel_info", "sdk_init_success", "device_info",
                                             "app_install", "channel_info"}));
}

}  // namespace

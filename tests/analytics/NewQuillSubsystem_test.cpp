// The facade inside a real game instance: what initialize makes, what each function forwards
// (seen through the recording fake that callers' tests use), and the pool's life with the game
// instance.
#include "analytics/NewQuillSubsystem.h"
#include "analytics/QuillAsyncTrackManager.h"
#include "analytics/QuillImpl.h"
#include "analytics/testing/RecordingQuill.h"
#include "engine/app/GameInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using quill::RecordingQuill;

// Ties a game instance to a test's scope. The subsystem is registered before init and fetched
// after it, and the destructor shuts the game down, which also ends a track pool the test left
// running. The quill pointer comes from the game instance, so it must not be used after this
// object is gone.
struct Instance {
  std::shared_ptr<eng::GameInstance> game = std::make_shared<eng::GameInstance>();
  UNewQuillSubsystem* quill = nullptr;
  Instance() {
    game->addSubsystem<UNewQuillSubsystem>();
    game->init();
    quill = game->getSubsystem<UNewQuillSubsystem>();
  }
  ~Instance() { game->shutdown(); }
};

TEST(NewQuillSubsystem, InitializeMakesTheRealImplementation) {
  Instance instance;
  ASSERT_NE(instance.quill, nullptr);
  // The cast checks the concrete type, since a non-null pointer alone would also accept a fake.
  EXPECT_NE(std::dynamic_pointer_cast<QuillImpl>(instance.quill->GetImpl()), nullptr);
  // Not initialised: getters refuse with the guard's text through the log delegate.
  std::vector<std::string> messages;
  OnQuillLogCallback log;
  log.bind([&](const FString& m) { messages.push_back(m); });
  instance.quill->SetLogCallBack(log);
  // The refused getter returns empty text and posts exactly one message; comparing the whole
  // vector would reveal a second one.
  EXPECT_EQ(instance.quill->GetDeviceKey(), "");
  EXPECT_EQ(messages,
            std::vector<std::string>{
                "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 GetDeviceKey 接口"});
}

TEST(NewQuillSubsystem, CallsBeforeTheGameInstanceStartsReachAnUninitialisedSdk) {
  // A caller that tracks before the game instance initialised its subsystems (the update engine
  // wired early) must meet the SDK's own guard, not a missing object.
  UNewQuillSubsystem quill;
  // The facade here is a local object that no game instance ever initialised, so the calls below
  // must work on what its constructor alone provides.
  std::vector<std::string> messages;
  OnQuillLogCallback log;
  log.bind([&](const FString& m) { messages.push_back(m); });
  quill.SetLogCallBack(log);
  quill.UploadTrackLog("game_download_start", "{}");
  EXPECT_EQ(quill.GetDeviceKey(), "");
  EXPECT_FALSE(messages.empty());
}

TEST(NewQuillSubsystem, ForwardsEveryCallToTheImplementationWithItsArguments) {
  Instance instance;
  // The fake takes the place of the real implementation, so it has to be installed before the
  // first call that should be recorded.
  auto fake = RecordingQuill::install(*instance.quill);
  fake->answer("GetDeviceKey", "device-key-1");

  std::vector<std::pair<bool, std::string>> results;
  OnQuillInitCallback cb;
  // Init both returns its outcome and passes it to this delegate; the vector keeps each delivery,
  // so a missing or doubled callback shows up.
  cb.bind([&](bool ok, const FString& error) { results.emplace_back(ok, error); });
  UNewQuillSubsystem& q = *instance.quill;
  q.SetClientVersion("1.2.3");
  q.setChannelInfo("c", "a", "i");
  EXPECT_TRUE(q.Init(cb));
  EXPECT_EQ(q.GetDeviceKey(), "device-key-1");
  q.Login("acc", "role");
  q.UploadTrackLog("gamehall_update_end", R"({"is_success":"0"})");
  q.UploadUserLog(EQuillUserEventType::user_add, "{}", EQuillUserType::ALL);
  q.DeletePublicAttribute({"b", "A"});
  q.SetAdsJson("{}");  // not forwarded
  q.Logout();

  EXPECT_EQ(results, (std::vector<std::pair<bool, std::string>>{{true, ""}}));
  std::vector<std::string> ops;
  for (const auto& c : fake->calls()) ops.push_back(c.op);
  // The exact sequence proves order and completeness at once: Login arrives under the name
  // onLogin, and SetAdsJson leaves no entry.
  EXPECT_EQ(ops, (std::vector<std::string>{"SetClientVersion", "setChannelInfo", "Init",
                                           "GetDeviceKey", "onLogin", "UploadTrackLog",
                                           "UploadUserLog", "DeletePublicAttribute", "Logout"}));
  ASSERT_EQ(fake->tracks().size(), 1u);
  EXPECT_EQ(fake->tracks()[0].eventName, "gamehall_update_end");
  EXPECT_EQ(fake->tracks()[0].properties, R"({"is_success":"0"})");
  // The fake records enum arguments as their numbers in text: user_add is 2 and ALL is 6.
  EXPECT_EQ(fake->calls("UploadUserLog")[0].args, (std::vector<std::string>{"2", "{}", "6"}));
  // The names were passed as b, A and are recorded sorted, with the upper-case letter first.
  EXPECT_EQ(fake->calls("DeletePublicAttribute")[0].args, (std::vector<std::string>{"A", "b"}));

  // A failing init outcome reaches the caller's delegate as the real SDK would report it.
  fake->initOutcome(false, "初始化阿里云sdk失败");
  EXPECT_FALSE(q.Init(cb));
  EXPECT_EQ(results.back(), (std::pair<bool, std::string>{false, "初始化阿里云sdk失败"}));
}

TEST(NewQuillSubsystem, PoolRunsTracksThroughTheImplementationAndStopsWithTheGameInstance) {
  // Declared outside the block so that it outlives the game instance and its use count can be read
  // after shutdown.
  std::shared_ptr<RecordingQuill> fake;
  {
    Instance instance;
    fake = RecordingQuill::install(*instance.quill);
    EXPECT_EQ(instance.quill->GetStatistics(),
              "Quill-SDK-UNewQuillSubsystem: "
              "异步Track日志上报系统未配置，无法获取统计信息，请先调用SetAsyncTrackConfig()"
              "配置并启动系统");
    ASSERT_TRUE(instance.quill->SetAsyncTrackConfig(QuillAsyncTrackConfig{2, 10}));
    instance.quill->AsyncTrackLog("pool_event", "{}");
    // The flush only triggers the upload, which happens on a worker thread, so the loop polls for
    // up to 200 x 10 ms = 2 s and stops at the first track.
    instance.quill->FlushAsyncTrackQueues();
    for (int i = 0; i < 200 && fake->tracks().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(fake->tracks().size(), 1u);
    EXPECT_EQ(fake->tracks()[0].eventName, "pool_event");
  }
  // The game instance's shutdown took the pool down: the workers released the fake.
  EXPECT_FALSE(FQuillAsyncTrackManager::IsConfigured());
  // A count of 1 means this test holds the last reference: the subsystem, the pool and its workers
  // have all let go.
  EXPECT_EQ(fake.use_count(), 1);
}

// Walks the pool through unconfigured, refused, running, shut down and running again, then
// compares the facade's log lines as one ordered list. The pool started last is ended by the
// destructor of Instance.
TEST(NewQuillSubsystem, PoolFunctionsLogTheirTextsInEachPoolState) {
  Instance instance;
  UNewQuillSubsystem& q = *instance.quill;
  RecordingQuill::install(q);
  // The capture starts after the setup, so lines logged while the game instance starts are not
  // collected.
  eng::LogCapture log;
  const std::string p = "Quill-SDK-UNewQuillSubsystem: ";
  q.AsyncTrackLog("early", "{}");
  q.FlushAsyncTrackQueues();
  q.ShutdownAsyncTrackSystem();
  // A refused configuration leaves the pool unconfigured, which is why the valid one on the next
  // line can still succeed. The default values used there appear in the expected text as 1 thread
  // and a capacity of 1000.
  EXPECT_FALSE(q.SetAsyncTrackConfig(QuillAsyncTrackConfig{0, 1}));
  ASSERT_TRUE(q.SetAsyncTrackConfig(QuillAsyncTrackConfig{}));
  // While the pool runs, a further configuration is refused before its values are logged, so it
  // adds one line where the invalid one above adds two.
  EXPECT_FALSE(q.SetAsyncTrackConfig(QuillAsyncTrackConfig{}));
  q.AsyncTrackLog("queued", "{}");
  q.FlushAsyncTrackQueues();
  q.ShutdownAsyncTrackSystem();
  EXPECT_TRUE(q.SetAsyncTrackConfig(QuillAsyncTrackConfig{}));

  std::vector<std::string> quillLines;
  for (const eng::LogLine& line : log.lines()) {
    // Finding the prefix at position 0 is a starts-with test; it leaves out the lines that the
    // manager and the workers log under their own prefixes.
    if (line.category == "LogQuill" && line.text.rfind(p, 0) == 0) quillLines.push_back(line.text);
  }
  EXPECT_EQ(quillLines,
            (std::vector<std::string>{
                p + "异步Track日志上报系统未配置或已关闭，无法上报日志，请先调用SetAsyncTrackConfig"
                    "()配置并启动系统",
                p + "异步Track日志上报系统未配置，无法刷新队列，请先调用SetAsyncTrackConfig()"
                    "配置并启动系统",
                p + "异步Track日志上报系统未配置，无法关闭系统，请先调用SetAsyncTrackConfig()"
                    "配置并启动系统",
                p + "开始设置异步Track日志上报配置：\nThreadPoolSize:0, QueueCapacity:1",
                p + "异步Track日志上报系统配置失败",
                p + "开始设置异步Track日志上报配置：\nThreadPoolSize:1, QueueCapacity:1000",
                p + "异步Track日志上报系统配置成功",
                p + "异步Track日志上报系统已配置，仅允许调用 1 次，本次调用无效",
                p + "AsyncTrackLog-copy异步Track日志上报接口调用 - Event:queued",
                p + "刷新异步Track日志队列调用",
                p + "队列刷新已触发（仅触发成功，并非处理完成）",
                p + "关闭异步Track日志上报系统调用",
                p + "开始设置异步Track日志上报配置：\nThreadPoolSize:1, QueueCapacity:1000",
                p + "异步Track日志上报系统配置成功",
            }));
}

}  // namespace

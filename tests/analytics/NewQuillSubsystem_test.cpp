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
  EXPECT_NE(std::dynamic_pointer_cast<QuillImpl>(instance.quill->GetImpl()), nullptr);
  // Not initialised: getters refuse with the guard's text through the log delegate.
  std::vector<std::string> messages;
  OnQuillLogCallback log;
  log.bind([&](const FString& m) { messages.push_back(m); });
  instance.quill->SetLogCallBack(log);
  EXPECT_EQ(instance.quill->GetDeviceKey(), "");
  EXPECT_EQ(messages,
            std::vector<std::string>{
                "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 GetDeviceKey 接口"});
}

TEST(NewQuillSubsystem, ForwardsEveryCallToTheImplementationWithItsArguments) {
  Instance instance;
  auto fake = RecordingQuill::install(*instance.quill);
  fake->answer("GetDeviceKey", "device-key-1");

  std::vector<std::pair<bool, std::string>> results;
  OnQuillInitCallback cb;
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
  EXPECT_EQ(ops, (std::vector<std::string>{"SetClientVersion", "setChannelInfo", "Init",
                                           "GetDeviceKey", "onLogin", "UploadTrackLog",
                                           "UploadUserLog", "DeletePublicAttribute", "Logout"}));
  ASSERT_EQ(fake->tracks().size(), 1u);
  EXPECT_EQ(fake->tracks()[0].eventName, "gamehall_update_end");
  EXPECT_EQ(fake->tracks()[0].properties, R"({"is_success":"0"})");
  EXPECT_EQ(fake->calls("UploadUserLog")[0].args, (std::vector<std::string>{"2", "{}", "6"}));
  EXPECT_EQ(fake->calls("DeletePublicAttribute")[0].args, (std::vector<std::string>{"A", "b"}));

  // A failing init outcome reaches the caller's delegate as the real SDK would report it.
  fake->initOutcome(false, "初始化阿里云sdk失败");
  EXPECT_FALSE(q.Init(cb));
  EXPECT_EQ(results.back(), (std::pair<bool, std::string>{false, "初始化阿里云sdk失败"}));
}

TEST(NewQuillSubsystem, PoolRunsTracksThroughTheImplementationAndStopsWithTheGameInstance) {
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
    instance.quill->FlushAsyncTrackQueues();
    for (int i = 0; i < 200 && fake->tracks().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(fake->tracks().size(), 1u);
    EXPECT_EQ(fake->tracks()[0].eventName, "pool_event");
  }
  // The game instance's shutdown took the pool down: the workers released the fake.
  EXPECT_FALSE(FQuillAsyncTrackManager::IsConfigured());
  EXPECT_EQ(fake.use_count(), 1);
}

}  // namespace

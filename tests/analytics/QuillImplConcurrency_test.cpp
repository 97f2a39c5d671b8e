// Documents built on several threads at once (callers' threads and pool workers) while the
// main thread logs in and out and changes attributes and channels. Run under ThreadSanitizer
// too (-DZL_SANITIZE=thread).
#include "analytics/QuillAsyncTrackManager.h"
#include "tests/analytics/support/QuillFixture.h"

#include <thread>

namespace {

using quill::Json;
using quilltest::QuillTest;

TEST_F(QuillTest, ConcurrentTracksCarryAConsistentIdentityAndAllReachTheSpool) {
  initOk();
  ASSERT_TRUE(FQuillAsyncTrackManager::Initialize({2, 1000}, impl));

  constexpr int kThreads = 4, kPerThread = 60, kPooled = 40;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) {
        impl->UploadTrackLog("thread_event", eng::format(R"({"t":%d,"i":%d})", t, i));
      }
    });
  }
  go = true;
  for (int n = 0; n < kPooled; ++n) {
    FQuillAsyncTrackManager::EnqueueTrack("pooled_event", eng::format(R"({"n":%d})", n));
    std::string id = std::to_string(n);
    impl->onLogin("acc_" + id, "role_" + id);
    impl->SetPublicAttribute(R"({"gen":)" + id + "}");
    impl->SetAllEventAttribute(R"({"all_gen":)" + id + "}");
    impl->setChannelInfo("ch_" + id, "app_" + id, "img_" + id);
    if (n % 3 == 0) impl->Logout();
    if (n % 5 == 0) impl->ClearPublicAttribute();
  }
  for (auto& th : threads) th.join();
  // Items still queued at shutdown would be dropped: wait until the workers took them all.
  const std::string allProcessed = eng::format("总处理数量: %d\n", kPooled);
  for (int i = 0; i < 1000; ++i) {
    FQuillAsyncTrackManager::FlushAllQueues();
    if (FQuillAsyncTrackManager::GetStatistics().find(allProcessed) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FQuillAsyncTrackManager::Shutdown();

  size_t handedOff = postedCount("日志添加：成功");
  std::vector<std::string> docs = flushDocuments();
  // The three documents of init were handed off before the messages were taken.
  ASSERT_EQ(docs.size(), handedOff + 3);
  int threadEvents = 0, pooledEvents = 0;
  for (const std::string& text : docs) {
    Json doc;
    ASSERT_TRUE(quill::parseObject(text, doc)) << text;
    const Json& p = doc["properties"];
    // Identity: both null, or the account and role of one login.
    if (doc.contains("#account_id")) {
      if (doc["#account_id"].is_null()) {
        EXPECT_TRUE(doc["#role_key"].is_null()) << text;
      } else {
        std::string acc = doc["#account_id"], role = doc["#role_key"];
        EXPECT_EQ(acc.substr(4), role.substr(5)) << text;
      }
    }
    // Channels: the three values of one setChannelInfo call.
    std::string ch = p["#channel_id"], app = p["#app_channel_id"], img = p["#img_channel_id"];
    if (!ch.empty()) {
      EXPECT_EQ(ch.substr(3), app.substr(4)) << text;
      EXPECT_EQ(ch.substr(3), img.substr(4)) << text;
    }
    EXPECT_EQ(doc["#device_id"], "001a2b3c4d5e");
    if (doc["#event_name"] == "thread_event") ++threadEvents;
    if (doc["#event_name"] == "pooled_event") ++pooledEvents;
  }
  EXPECT_EQ(threadEvents, kThreads * kPerThread);
  EXPECT_EQ(pooledEvents, kPooled);
}

}  // namespace

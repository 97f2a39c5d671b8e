// The analytics documents of a whole run, as the self-updater's SDK build hands them to the
// shipped log-service stand-in, read back from its spool.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "analytics/NewQuillSubsystem.h"
#include "analytics/QuillImpl.h"
#include "analytics/QuillStateFile.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "tests/updater/ListenerFixture.h"
#include "updater/content/ListenerContent.h"

namespace {

using listenertest::FPak;
using listenertest::ListenerTest;
using listenertest::PakListJson;
using listenertest::VersionListJson;

// Runs the self-updater with its analytics subsystem attached and checks the documents that reach
// the log library's spool file. SetUp stages the configuration and the library before the game
// instance starts, and each test then plays a run and shuts the instance down so that queued
// events are handed over. UpdateDocuments polls the spool until enough update events have
// appeared, and Picked reduces their properties to those under test. The order of events and of
// properties is part of what is checked.
class ListenerAnalytics : public ListenerTest {
 protected:
  void SetUp() override {
    // The base class creates the GameInstance that the last lines of this method use.
    ListenerTest::SetUp();
    updater::content::RegisterListenerContent();
    // The SDK's state belongs to the process, not to the fixture, so without these resets one test
    // could see what an earlier one left behind.
    quill::QuillStateFile::forgetAllForTesting();
    QuillImpl::resetProcessStateForTesting();
    Root.Write("ZelanLauncherListener/ZelanLauncherListener/Config/DefaultTolvaQuillSettings.ini",
               test::readFile(std::string(ZL_SOURCE_DIR) +
                              "/updater/content/Config/DefaultTolvaQuillSettings.ini"));
    eng::files::copy(QUILL_LOG_SERVICE_SHIPPED,
                     Root.Project() + "/Binaries/Win64/aliyun/aliyun-log-c-wrapper.dll");
    GameInstance->addSubsystem<UNewQuillSubsystem>();
    // The settings file and the library must be in place, and the subsystem added, before this
    // call.
    GameInstance->init();
  }

  // The track documents of the spool whose event name starts with "starter_update", once there
  // are `Count` of them (the stand-in library writes on its own thread).
  std::vector<eng::Json> UpdateDocuments(std::size_t Count) const {
    // At the deadline the documents found so far are returned, possibly fewer than Count, so
    // callers must check the size before they index the result.
    const auto End =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(10 * listenertest::kSlow);
    std::vector<eng::Json> Docs = ReadUpdateDocuments();
    while (Docs.size() < Count && std::chrono::steady_clock::now() < End) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Docs = ReadUpdateDocuments();
    }
    return Docs;
  }
  std::vector<eng::Json> ReadUpdateDocuments() const {
    std::vector<eng::Json> Out;
    // Each call reads the spool again from its beginning and builds a new list, so polling does
    // not collect a document twice.
    std::string Spool = test::readFile(Root.Project() + "/Saved/Logs/QuillSpool.jsonl");
    std::size_t Start = 0;
    while (Start < Spool.size()) {
      std::size_t End = Spool.find('\n', Start);
      // A last line without a newline is tried too. If the library is still writing it, parsing
      // fails, the line is skipped, and a later poll picks it up whole.
      if (End == std::string::npos) End = Spool.size();
      eng::Json Line, Doc;
      // The order of these conditions matters: each one guards the lookup after it. "data" is a
      // string that itself contains JSON, hence the second parse, and rfind with position 0 tests
      // for a prefix.
      if (eng::parseJson(std::string_view(Spool).substr(Start, End - Start), Line) &&
          Line.contains("log") && Line["log"].contains("data") &&
          eng::parseJson(Line["log"]["data"].get<std::string>(), Doc) &&
          Doc.value("#event_name", "").rfind("starter_update", 0) == 0) {
        Out.push_back(Doc);
      }
      Start = End + 1;
    }
    return Out;
  }
};

// The members of `Properties` named in `Expected`, in the order they appear.
std::vector<std::pair<std::string, eng::Json>> Picked(const eng::Json& Properties,
                                                      const std::vector<std::string>& Names) {
  std::vector<std::pair<std::string, eng::Json>> Out;
  // The outer loop follows the document and not Names, so comparing the result also checks the
  // order in which properties were written. This needs a Json type that keeps insertion order: the
  // expected package_size, starter_version, language is not alphabetical.
  for (const auto& [Key, Value] : Properties.items()) {
    for (const std::string& Name : Names) {
      if (Key == Name) Out.push_back({Key, Value});
    }
  }
  return Out;
}

TEST_F(ListenerAnalytics, APakRunSendsPopupConfirmUpdateStartAndUpdateEndWithTheirProperties) {
  // The pak has as many bytes as the command line's ParamUpdateSize announces, so package_size is
  // "12345" in all three events.
  const FPak Pak{"pakchunk1_s2_P.pak", test::randomBytes(12345, 81)};
  Cdn.WriteUpdate("VersionList.json", VersionListJson({{1000001, 1, 0, 1}, {1000002, 1, 0, 2}}));
  Cdn.WriteUpdate("1000002/PakFilesInfo.json", PakListJson({Pak}));
  Cdn.WriteUpdate("1000002/" + Pak.Name, Pak.Bytes);

  Start(
      "PatchVersion=1000001 LauncherVersion=1.0.1 Language=de -ParamUpdateSize=12345 "
      "-BaseVersion=10 -SDKChannel=osdelivery");
  ASSERT_TRUE(PumpUntilFinished());
  ASSERT_EQ(GameMode->FinishedCode, 7);
  GameInstance->shutdown();  // the SDK hands over what is queued

  const std::vector<eng::Json> Docs = UpdateDocuments(3);
  // This must stop the test on failure, since the lines below index three documents.
  ASSERT_EQ(Docs.size(), 3u);
  EXPECT_EQ(Docs[0]["#event_name"], "starter_update_popup_confirm");
  EXPECT_EQ(Picked(Docs[0]["properties"], {"package_size", "starter_version", "language"}),
            (std::vector<std::pair<std::string, eng::Json>>{
                {"package_size", "12345"}, {"starter_version", "1.0.1"}, {"language", "de"}}));
  EXPECT_EQ(Docs[1]["#event_name"], "starter_update_start");
  EXPECT_EQ(
      Picked(Docs[1]["properties"], {"package_size", "package_id", "starter_version", "language"}),
      (std::vector<std::pair<std::string, eng::Json>>{{"package_size", "12345"},
                                                      {"package_id", "1000002"},
                                                      {"starter_version", "1.0.1"},
                                                      {"language", "de"}}));
  EXPECT_EQ(Docs[2]["#event_name"], "starter_update_end");
  const eng::Json& End = Docs[2]["properties"];
  const auto EndPicked = Picked(End, {"is_success", "fail_reason", "starter_version", "package_id",
                                      "update_time", "package_size", "language"});
  ASSERT_EQ(EndPicked.size(), 7u);
  EXPECT_EQ(EndPicked[0], (std::pair<std::string, eng::Json>{"is_success", "0"}));
  EXPECT_EQ(EndPicked[1], (std::pair<std::string, eng::Json>{"fail_reason", ""}));
  // The end event carries the version just installed, 1.0.2 from the list entry 1000002, whereas
  // the two earlier events still report 1.0.1 from the command line.
  EXPECT_EQ(EndPicked[2], (std::pair<std::string, eng::Json>{"starter_version", "1.0.2"}));
  EXPECT_EQ(EndPicked[3], (std::pair<std::string, eng::Json>{"package_id", "1000002"}));
  EXPECT_EQ(EndPicked[4].first, "update_time");
  // The duration varies from run to run, so only its type and sign are checked. Unlike
  // package_size, it is a number and not a string.
  EXPECT_TRUE(EndPicked[4].second.is_number_integer());
  EXPECT_GE(EndPicked[4].second.get<int64_t>(), 0);
  EXPECT_EQ(EndPicked[5], (std::pair<std::string, eng::Json>{"package_size", "12345"}));
  EXPECT_EQ(EndPicked[6], (std::pair<std::string, eng::Json>{"language", "de"}));
  EXPECT_EQ(Docs[0]["properties"]["#channel_id"], "240");
}

TEST_F(ListenerAnalytics, ARunEndedBeforeTheVersionCheckReportsNoUpdateTime) {
  // The CDN measurement is still running when the run ends.
  Root.Write(
      "ZelanLauncherListener/ZelanLauncherListener/Config/CDNWeight.json",
      R"({"InternalCDNData":[{"CDNPath":")" + Cdn.Base() + R"(","IsGlobal":false,"Weight":1}]})");
  // The delay keeps the measurement waiting, so the version check cannot begin before the run is
  // ended by hand below.
  Cdn.Server.setFault("*", test::Fault::delay(test::Millis(2000)));
  Start("PatchVersion=1000001 LauncherVersion=1.0.1 BaseVersion=10");
  ASSERT_EQ(GameMode->CheckStartTime.ticks, 0);
  // Ends the run directly with code 104, which must come back as the text of fail_reason.
  GameMode->UpdateStep(104);
  GameInstance->shutdown();
  const std::vector<eng::Json> Docs = UpdateDocuments(2);
  ASSERT_EQ(Docs.size(), 2u);
  std::vector<eng::Json> Ends;
  // The end event is looked up by name, so the test does not depend on its position, and the count
  // below ensures it was sent once.
  for (const eng::Json& D : Docs) {
    if (D["#event_name"] == "starter_update_end") Ends.push_back(D);
  }
  ASSERT_EQ(Ends.size(), 1u);
  const eng::Json& End = Ends[0];
  // The check never started, so there is no start time to measure from, and the event must report
  // 0.
  EXPECT_EQ(End["properties"]["update_time"], 0);
  EXPECT_EQ(End["properties"]["fail_reason"], "104");
}

}  // namespace

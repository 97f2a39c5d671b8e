/*
 * Requests the update-log file from the loopback CDN and checks how the list in AllUpdateContents
 * reacts to a good answer, an unreadable one and a failed request. LogFile builds the answer, and
 * a test puts it on the CDN before triggering a request directly, by start-up or by a language
 * change. Where the list stays the same, the log shows that the answer has arrived.
 */
#include <string>
#include <vector>

#include "launcher/update/CommonFunctionLibrary.h"
#include "tests/launcher/update/UpdateSubsystemFixture.h"

namespace {

// An update-log file whose member names run against the alphabet (z, y, x, ...).
std::string LogFile(const std::vector<std::string>& versions) {
  std::string json = "{";
  for (size_t i = 0; i < versions.size(); ++i) {
    if (i) json += ",";
    // Names count down from z, so 1.0, 1.1 and 1.2 become z, y and x. Reading the members by name
    // would turn their order round. More than 26 entries would run out of letters.
    json += "\"" + std::string(1, char('z' - i)) + "\": {\"updateLogVersion\": \"" + versions[i] +
            "\", \"content\": [{\"language\": \"en\", \"updateLog\": \"" + versions[i] + "\"}]}";
  }
  return json + "}";
}

class UpdateLogsRequest : public UpdateSubsystemFixture {
 protected:
  void SetUp() override {
    UpdateSubsystemFixture::SetUp();
    // Both addresses point to the loopback server, so the request gets there whichever of the two
    // is chosen.
    GetDownloadSettings()->DomesticOperationsUrl = cdn->baseUrl();
    GetDownloadSettings()->GlobalOperationsUrl = cdn->baseUrl();
    // The request log uses the leading slash; the tests cut it off with substr(1) when they write
    // the file.
    path = "/" + UCommonFunctionLibrary::GetVersionContentFileName();
  }
  std::vector<FString> versions() const {
    std::vector<FString> out;
    for (const FUpdateInfo& info : sub->AllUpdateContents) out.push_back(info.UpdateLogVersion);
    return out;
  }
  size_t requests() { return cdn->requestsFor(path).size(); }

  std::string path;
};

TEST_F(UpdateLogsRequest, FillsTheListNewestFirstAndKeepsItOnAnUnreadableAnswer) {
  remote.write(path.substr(1), LogFile({"1.0", "1.1", "1.2"}));
  eng::LogCapture cap;
  sub->RequestAllUpdateContent();
  ASSERT_TRUE(Pump([&] { return sub->AllUpdateContents.size() == 3; }));
  EXPECT_EQ(versions(), (std::vector<FString>{"1.2", "1.1", "1.0"}));
  EXPECT_TRUE(cap.contains("RequestAllUpdateContent Get UpdateLogs Success"));
  // The local path the request names is not written.
  EXPECT_FALSE(eng::files::exists(UCommonFunctionLibrary::GetLocalTempVersionContentPath()));

  remote.write(path.substr(1), "{ broken");
  sub->RequestAllUpdateContent();
  // Success is logged for the transfer, before the content counts, so the broken answer adds a
  // second line. The list cannot be waited on because it must not change.
  ASSERT_TRUE(Pump([&] { return cap.count("UpdateLogs Success") == 2; }));
  EXPECT_EQ(versions(), (std::vector<FString>{"1.2", "1.1", "1.0"}));
  EXPECT_TRUE(cap.contains("所有更新日志 JSON deserialization failed."));
}

TEST_F(UpdateLogsRequest, AFailedRequestKeepsTheListAndSwitchesTheCdnOnlyWhenIdle) {
  // The second CDN has the higher speed, which gives the subsystem somewhere to switch to.
  sub->CDNSpeedMap.put("http://127.0.0.1:1", 10.f);
  sub->CDNWeightMap.put("http://127.0.0.1:1", 1);
  sub->AllUpdateContents.push_back(FUpdateInfo{{}, "kept", 0, 0});
  for (bool bBusy : {true, false}) {
    // The idle round may change the setting, so each round starts again from the loopback address.
    GetDownloadSettings()->LauncherDownloadCDN = cdn->baseUrl();
    sub->bPreDownloading = bBusy;
    eng::LogCapture cap;
    sub->RequestAllUpdateContent();  // no file on the CDN: 404
    ASSERT_TRUE(
        Pump([&] { return cap.contains("RequestAllUpdateContent Get UpdateLogs Failed"); }));
    EXPECT_EQ(versions(), (std::vector<FString>{"kept"}));
    // While a pre-download is running the address must stay, so the comparison is true when busy
    // and false when idle.
    EXPECT_EQ(GetDownloadSettings()->LauncherDownloadCDN == cdn->baseUrl(), bBusy) << bBusy;
  }
}

TEST_F(UpdateLogsRequest, StartUpFetchesTheLogsAndALanguageChangeFetchesThemAgain) {
  remote.write(path.substr(1), LogFile({"1.0"}));
  Start();
  ASSERT_TRUE(Pump([&] { return sub->AllUpdateContents.size() == 1; }));
  EXPECT_EQ(requests(), 1u);

  remote.write(path.substr(1), LogFile({"1.0", "2.0"}));
  gi->OnGameLanguageChangedEvent.broadcast("fr");
  // The list is emptied during the broadcast itself, before any pumping, so texts in the old
  // language are gone before the new answer arrives.
  EXPECT_TRUE(sub->AllUpdateContents.empty());
  ASSERT_TRUE(Pump([&] { return sub->AllUpdateContents.size() == 2; }));
  EXPECT_EQ(versions(), (std::vector<FString>{"2.0", "1.0"}));
  EXPECT_EQ(requests(), 2u);
}

}  // namespace

// Whole runs of the self-updater in this process against a loopback CDN with real paks and real
// .7z archives: pak-only and full-package updates, 7-Zip failing, a server ignoring Range, a
// failure with downloads in flight, and signed lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "analytics/testing/RecordingQuill.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/os/Process.h"
#include "tests/updater/ListenerFixture.h"
#include "updater/content/ListenerContent.h"

namespace {

using listenertest::FPak;
using listenertest::FVersionEntry;
using listenertest::ListenerTest;
using listenertest::PakListJson;
using listenertest::VersionListJson;

// Runs the self-updater from start to finish inside the test process and checks what it leaves
// behind: the finish code, the files in the pak folder, the requests the CDN saw and the analytics
// events. A test first publishes lists, paks or archives and fills the launcher root, then calls
// Start() and pumps until the run is finished. The command line puts the installed launcher at
// version 1000001 on base 10, so the version numbers in the lists are chosen around that. A second
// fixture adds a signing key, so that lists need a signature as well.
constexpr const char* kCommandLine =
    "PatchVersion=1000001 LauncherVersion=1.0.1 Language=en -Windowed -Res=678*485 "
    "-ParamUpdateSize=4096 -BaseVersion=10 -IsVARNEL=false -SDKChannel=";

// Every file below `Dir` with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& Dir) {
  // Keyed by relative path, so that one comparison of two maps catches a missing, an extra and a
  // changed file, subfolders included.
  std::map<std::string, std::string> Files;
  for (const std::string& Relative : eng::files::listFilesRecursive(Dir)) {
    Files[Relative] = test::readFile(Dir + "/" + Relative);
  }
  return Files;
}

// A .7z archive of the files given (relative path -> bytes), made with 7zz.
std::string Make7z(const test::TempDir& Scratch, const std::string& Name,
                   const std::map<std::string, std::string>& Files) {
  const std::string Source = Scratch.file(Name + ".src");
  for (const auto& [Relative, Bytes] : Files) Scratch.write(Name + ".src/" + Relative, Bytes);
  eng::os::SpawnOptions Options;
  Options.workingDir = Source;
  // 7zz runs inside the source folder and packs ".", so the archive holds the relative paths as
  // given. The archive itself is written beside that folder and so cannot end up in its own
  // contents.
  const auto Run = eng::os::runToCompletion(
      {"7zz", "a", "-t7z", Scratch.file(Name), ".", "-bso0", "-bsp0"}, 60, Options);
  // An EXPECT, since gtest's ASSERT macros only work in functions that return void.
  EXPECT_EQ(Run.exitCode, 0) << Run.output;
  return Scratch.read(Name);
}

class ListenerUpdate : public ListenerTest {
 protected:
  // The order matters: the base SetUp has to come first because GameInstance is used here, the
  // quill subsystem is added before init() runs, and the recorder is in place before a test calls
  // Start(), so that it sees the events of the whole run.
  void SetUp() override {
    ListenerTest::SetUp();
    updater::content::RegisterListenerContent();
    Quill = GameInstance->addSubsystem<UNewQuillSubsystem>();
    GameInstance->init();
    Recording = quill::RecordingQuill::install(*Quill);
  }

  // Publishes the pak list of version V (and its paks) on the CDN.
  void PublishPaks(int32_t V, const std::vector<FPak>& Paks) {
    const std::string Folder = std::to_string(V) + "/";
    // The list is built from the same FPak values as the files, so the two agree until a test
    // overwrites one of them. Nothing is signed here; tests with a key do that themselves, after
    // this call.
    Cdn.WriteUpdate(Folder + "PakFilesInfo.json", PakListJson(Paks));
    for (const FPak& Pak : Paks) Cdn.WriteUpdate(Folder + Pak.Name, Pak.Bytes);
  }

  // Returns copies in the order they were recorded, so a test may count them or read the first
  // one.
  std::vector<quill::RecordingQuill::Track> Tracks(const std::string& Event) const {
    std::vector<quill::RecordingQuill::Track> Out;
    for (const auto& T : Recording->tracks()) {
      if (T.eventName == Event) Out.push_back(T);
    }
    return Out;
  }
  // Expects exactly one end event for the run, so a test that calls this also checks that the run
  // did not end twice. With no event the count fails and an empty Json comes back.
  eng::Json EndEvent() const {
    const auto Ends = Tracks("starter_update_end");
    EXPECT_EQ(Ends.size(), 1u);
    eng::Json J;
    if (!Ends.empty()) eng::parseJson(Ends[0].properties, J);
    return J;
  }

  // Borrowed from GameInstance, which made it; nothing here frees it.
  UNewQuillSubsystem* Quill = nullptr;
  std::shared_ptr<quill::RecordingQuill> Recording;
  test::TempDir Scratch;
};

// The target version shown is 1.0.2, the first newer entry, while the paks of both 1000002 and
// 1000003 are installed and package_id names the last one.
TEST_F(ListenerUpdate, APakOnlyUpdateOverTwoVersionsInstallsTheirPaksAndDeletesOnlyOtherBases) {
  const FPak Chunk1V2{"pakchunk1_s2_P.pak", test::randomBytes(300000, 21)};
  const FPak Chunk2V2{"pakchunk2_s2_P.pak", test::randomBytes(9 << 20, 22)};
  const FPak Chunk1V3{"pakchunk1_s2_P.pak", test::randomBytes(200000, 23)};
  Cdn.WriteUpdate("VersionList.json",
                  VersionListJson({{1000001, 1, 0, 1}, {1000002, 1, 0, 2}, {1000003, 1, 0, 3}}));
  PublishPaks(1000002, {Chunk1V2, Chunk2V2});
  PublishPaks(1000003, {Chunk1V3});
  const std::string Base = test::randomBytes(5000, 1);
  const std::string SameBase = test::randomBytes(4000, 2);
  Root.Write("ZelanLauncher/Content/Paks/ZelanLauncher-Base.pak", Base);
  Root.Write("ZelanLauncher/Content/Paks/pakchunk0_s1_100000100_P.pak", SameBase);
  // The number in an installed name is the version times 100: 90000100 belongs to version 900001,
  // which is not of base 10, so this pak has to go. 100000100 above belongs to 1000001 and stays.
  Root.Write("ZelanLauncher/Content/Paks/pakchunk1_s2_90000100_P.pak", "an older base");

  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 7);
  EXPECT_EQ(GameMode->TargetVersion, "1.0.2");
  // The version number goes in before "_P", so pakchunk1_s2_P.pak of 1000002 becomes
  // pakchunk1_s2_100000200_P.pak. That is why the two versions of this chunk lie side by side and
  // neither overwrites the other.
  EXPECT_EQ(Snapshot(Root.Paks()), (std::map<std::string, std::string>{
                                       {"ZelanLauncher-Base.pak", Base},
                                       {"pakchunk0_s1_100000100_P.pak", SameBase},
                                       {"pakchunk1_s2_100000200_P.pak", Chunk1V2.Bytes},
                                       {"pakchunk2_s2_100000200_P.pak", Chunk2V2.Bytes},
                                       {"pakchunk1_s2_100000300_P.pak", Chunk1V3.Bytes},
                                   }));
  ASSERT_NE(GameMode->SucceedWidget, nullptr);
  // The 9 MiB pak came in two ranges.
  const auto Big = Cdn.Server.requestsFor(Cdn.UpdatePath("1000002/pakchunk2_s2_P.pak"));
  // The first request is the probe. The other two split the 9437184 bytes (9 << 20) at 8388608,
  // which is 8 MiB.
  ASSERT_EQ(Big.size(), 3u);
  EXPECT_EQ(Big[1].range, "bytes=0-8388608");
  EXPECT_EQ(Big[2].range, "bytes=8388608-9437184");

  const eng::Json End = EndEvent();
  // In this event "0" stands for success and "1" for failure; the failing runs below expect "1".
  EXPECT_EQ(End["is_success"], "0");
  EXPECT_EQ(End["fail_reason"], "");
  EXPECT_EQ(End["starter_version"], "1.0.2");
  EXPECT_EQ(End["package_id"], "1000003");
  // The sum covers the paks of both versions: 300000 + 9437184 + 200000 = 9937184 bytes.
  EXPECT_EQ(End["package_size"], std::to_string(300000 + (9 << 20) + 200000));
}

TEST_F(ListenerUpdate, AFullPackageReplacesTheLauncherAndLeavesTheListenerArchiveForTheBatch) {
  Root.InstallSevenZip();
  const std::string NewExe = "#!/bin/sh\necho new launcher\n";
  const std::string NewBase = test::randomBytes(70000, 31);
  // The paths inside this archive are relative to the launcher root, so unpacking it there
  // replaces both the program and the base pak.
  const std::string Launcher7z =
      Make7z(Scratch, "ZelanLauncher.7z",
             {{"ZelanLauncher.exe", NewExe},
              {"ZelanLauncher/Content/Paks/ZelanLauncher-Base.pak", NewBase}});
  const std::string Listener7z =
      Make7z(Scratch, "ZelanLauncherListener.7z", {{"ZelanLauncherListener.exe", "new listener"}});
  Cdn.Write(std::string(listenertest::RemoteCdn::kPackages) + "ZelanLauncher.7z", Launcher7z);
  Cdn.Write(std::string(listenertest::RemoteCdn::kPackages) + "ZelanLauncherListener.7z",
            Listener7z);
  const FPak Patch{"pakchunk3_s1_P.pak", test::randomBytes(1000, 32)};
  // Only the base entry carries the two MD5 sums, launcher first and listener second. They are
  // taken from the bytes just published, so both archives match the list.
  Cdn.WriteUpdate(
      "VersionList.json",
      VersionListJson({{1000001, 1, 0, 1},
                       {1100000, 1, 1, 0, true, eng::md5Hex(Launcher7z), eng::md5Hex(Listener7z)},
                       {1100001, 1, 1, 1}}));
  PublishPaks(1100001, {Patch});
  Root.Write("ZelanLauncher.exe", "old launcher");
  Root.Write("ZelanLauncher/Content/Paks/ZelanLauncher-Base.pak", "old base");
  Root.Write("ZelanLauncher/Content/Paks/pakchunk1_s2_100000100_P.pak", "old patch");

  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 7);
  EXPECT_EQ(test::readFile(Root.Path("ZelanLauncher.exe")), NewExe);
  // The old base pak is replaced and the old patch of base 10 is gone, while the patch of 1100001
  // is added under 110000100. A full package thus leaves none of the former pak files.
  EXPECT_EQ(Snapshot(Root.Paks()), (std::map<std::string, std::string>{
                                       {"ZelanLauncher-Base.pak", NewBase},
                                       {"pakchunk3_s1_110000100_P.pak", Patch.Bytes},
                                   }));
  // No set-aside copy of the old pak folder remains after a successful run.
  EXPECT_FALSE(eng::files::dirExists(Root.Paks() + ".previous"));
  // The listener archive stays in TempPatch byte for byte, because the success screen starts the
  // batch file that deals with it. The launcher archive is already used up and removed.
  EXPECT_EQ(test::readFile(Root.TempPatch() + "/ZelanLauncherListener.7z"), Listener7z);
  EXPECT_FALSE(eng::files::exists(Root.TempPatch() + "/ZelanLauncher.7z"));
  // The base version has no pak list and none was asked for.
  EXPECT_TRUE(Cdn.Server.requestsFor(Cdn.UpdatePath("1100000/PakFilesInfo.json")).empty());
  // "starter_update_start" went out once, at the launcher archive's first progress report.
  const auto Starts = Tracks("starter_update_start");
  ASSERT_EQ(Starts.size(), 1u);
  eng::Json Start;
  ASSERT_TRUE(eng::parseJson(Starts[0].properties, Start));
  // The announced size is the launcher archive plus the patch pak; the listener archive is not
  // counted in it.
  EXPECT_EQ(Start["package_size"], std::to_string(Launcher7z.size() + Patch.Bytes.size()));
  EXPECT_EQ(Start["package_id"], "1100001");
}

TEST_F(ListenerUpdate, SevenZipFailingEndsWith104AndRestoresThePakFolderByteForByte) {
  eng::files::makeDirs(Root.Path("7-Zip"));
  // Stands in for 7-Zip and fails each time it is run. The archives below are real and match their
  // MD5 sums, so the run gets past the downloads and fails at unpacking.
  Root.Write("7-Zip/7z.exe", "#!/bin/sh\necho broken archive >&2\nexit 2\n");
  ::chmod(Root.Path("7-Zip/7z.exe").c_str(), 0755);
  const std::string Launcher7z =
      Make7z(Scratch, "ZelanLauncher.7z", {{"ZelanLauncher.exe", "new"}});
  const std::string Listener7z =
      Make7z(Scratch, "ZelanLauncherListener.7z", {{"ZelanLauncherListener.exe", "new"}});
  Cdn.Write(std::string(listenertest::RemoteCdn::kPackages) + "ZelanLauncher.7z", Launcher7z);
  Cdn.Write(std::string(listenertest::RemoteCdn::kPackages) + "ZelanLauncherListener.7z",
            Listener7z);
  Cdn.WriteUpdate("VersionList.json",
                  VersionListJson({{1100000, 1, 1, 0, true, eng::md5Hex(Launcher7z),
                                    eng::md5Hex(Listener7z)}}));
  Root.Write("ZelanLauncher.exe", "old launcher");
  Root.Write("ZelanLauncher/Content/Paks/ZelanLauncher-Base.pak", test::randomBytes(3000, 41));
  // A pak in a subfolder shows that the whole tree comes back, not just its top level.
  Root.Write("ZelanLauncher/Content/Paks/Sub/pakchunk1_s2_100000100_P.pak",
             test::randomBytes(2000, 42));
  const auto Before = Snapshot(Root.Paks());

  // Created before Start() so that it catches the output of the failing 7-Zip, which the test
  // looks for in the log.
  eng::LogCapture Log;
  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 104);
  // The folder must be as it was before the run, and the check after this one makes sure that no
  // second copy is left next to it.
  EXPECT_EQ(Snapshot(Root.Paks()), Before);
  EXPECT_FALSE(eng::files::dirExists(Root.Paks() + ".previous"));
  EXPECT_TRUE(Log.contains("broken archive"));
  EXPECT_EQ(EndEvent()["fail_reason"], "104");
}

TEST_F(ListenerUpdate, AServerIgnoringRangeNeverGetsACorruptedPakInstalled) {
  // 10 << 20 is 10485760 bytes, more than the 8 MiB of one range, so this pak needs several ranged
  // requests. A server that ignores Range answers each of them with the whole file, and pieces put
  // together from that would be wrong.
  const FPak Big{"pakchunk5_s1_P.pak", test::randomBytes(10 << 20, 51)};
  Cdn.WriteUpdate("VersionList.json", VersionListJson({{1000002, 1, 0, 2}}));
  PublishPaks(1000002, {Big});
  // The fault has no times() limit, so fetching the pak again meets the same answer and the run
  // has to end with 103.
  Cdn.Server.setFault(Cdn.UpdatePath("1000002/pakchunk5_s1_P.pak"), test::Fault::ignoringRange());
  Root.Write("ZelanLauncher/Content/Paks/ZelanLauncher-Base.pak", "base");

  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished(60));
  EXPECT_EQ(GameMode->FinishedCode, 103);
  EXPECT_EQ(Snapshot(Root.Paks()),
            (std::map<std::string, std::string>{{"ZelanLauncher-Base.pak", "base"}}));
  EXPECT_EQ(GameMode->SucceedWidget, nullptr);
  EXPECT_EQ(EndEvent()["is_success"], "1");
}

TEST_F(ListenerUpdate, AFailureWithDownloadsInFlightEndsOnceAndRequestsNothingMore) {
  std::vector<FPak> Paks;
  for (int i = 0; i < 3; ++i) {
    Paks.push_back({"pakchunk" + std::to_string(i) + "_s1_P.pak", test::randomBytes(1000, 60 + i)});
  }
  const FPak Slow{"pakchunk9_s1_P.pak", test::randomBytes(1000, 69)};
  Paks.push_back(Slow);
  Cdn.WriteUpdate("VersionList.json", VersionListJson({{1000002, 1, 0, 2}}));
  PublishPaks(1000002, Paks);
  // The first three paks fail on every request while the fourth answers only after a delay, so the
  // run reaches its failure with one download still open.
  for (int i = 0; i < 3; ++i) {
    Cdn.Server.setFault(Cdn.UpdatePath("1000002/" + Paks[i].Name), test::Fault::httpStatus(503));
  }
  Cdn.Server.setFault(Cdn.UpdatePath("1000002/" + Slow.Name),
                      test::Fault::delay(test::Millis(1500)));

  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 103);
  // Taken right at the end of the run, so that a retry or a further pak asked for during the extra
  // frames would raise the count.
  const std::size_t RequestsAtEnd = Cdn.Server.requestCount();
  // The slow download was still running; its cancelled end changes nothing.
  PumpFrames(1200);
  EXPECT_EQ(Cdn.Server.requestCount(), RequestsAtEnd);
  // Counted after the extra frames, so a second ending set off by the late download would show up
  // here.
  EXPECT_EQ(Tracks("starter_update_end").size(), 1u);
  EXPECT_EQ(GameMode->ParkedFailure, 1);
  EXPECT_TRUE(Service->IsIdle());
}

TEST_F(ListenerUpdate, AFailedPakIsFetchedAgainAloneAndTheVerifiedOneIsKept) {
  const FPak Good{"pakchunk1_s1_P.pak", test::randomBytes(3000, 91)};
  const FPak Flaky{"pakchunk2_s1_P.pak", test::randomBytes(4000, 92)};
  Cdn.WriteUpdate("VersionList.json", VersionListJson({{1000002, 1, 0, 2}}));
  PublishPaks(1000002, {Good, Flaky});
  // The first answer (the probe) of the second pak fails once.
  Cdn.Server.setFault(Cdn.UpdatePath("1000002/" + Flaky.Name),
                      test::Fault::httpStatus(503).times(1));
  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 7);
  // The good pak takes two requests, a probe and one range, as 3000 bytes fit into a single range.
  // The flaky one takes three: the failed probe, then a new probe and its range. Fetching the good
  // pak again would raise its count above 2.
  EXPECT_EQ(Cdn.Server.requestsFor(Cdn.UpdatePath("1000002/" + Good.Name)).size(), 2u);
  EXPECT_EQ(Cdn.Server.requestsFor(Cdn.UpdatePath("1000002/" + Flaky.Name)).size(), 3u);
  EXPECT_EQ(test::readFile(Root.Paks() + "/pakchunk1_s1_100000200_P.pak"), Good.Bytes);
  EXPECT_EQ(test::readFile(Root.Paks() + "/pakchunk2_s1_100000200_P.pak"), Flaky.Bytes);
  // Without a full package every batch announces its start.
  EXPECT_EQ(Tracks("starter_update_start").size(), 2u);
}

TEST_F(ListenerUpdate, TheTargetVersionIsTheFirstNewerEntryInFileOrder) {
  const FPak Three{"pakchunk3_s1_P.pak", "three"};
  const FPak Two{"pakchunk2_s1_P.pak", "two"};
  Cdn.WriteUpdate("VersionList.json",
                  VersionListJson({{1000003, 1, 0, 3}, {1000001, 1, 0, 1}, {1000002, 1, 0, 2}}));
  PublishPaks(1000003, {Three});
  PublishPaks(1000002, {Two});
  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 7);
  EXPECT_EQ(GameMode->TargetVersion, "1.0.3");
  EXPECT_EQ(test::readFile(Root.Paks() + "/pakchunk2_s1_100000200_P.pak"), "two");
  EXPECT_EQ(test::readFile(Root.Paks() + "/pakchunk3_s1_100000300_P.pak"), "three");
}

TEST_F(ListenerUpdate, AnEmptyCdnTableKeepsTheConfiguredCdnAndTheLatestVersionEndsQuietly) {
  // The only entry is the installed version itself, so there is nothing to update and the run ends
  // with 2.
  Cdn.WriteUpdate("VersionList.json", VersionListJson({{1000001, 1, 0, 1}}));
  eng::LogCapture Log;
  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 2);
  EXPECT_EQ(Settings()->CDN, Cdn.Base());
  EXPECT_TRUE(Log.contains("The CDN table is empty"));
  const eng::Json End = EndEvent();
  // Code 2 is reported as not successful, with "2" as the reason, although nothing went wrong.
  // Version and package id stay empty because no target was picked.
  EXPECT_EQ(End["is_success"], "1");
  EXPECT_EQ(End["fail_reason"], "2");
  EXPECT_EQ(End["starter_version"], "");
  EXPECT_EQ(End["package_id"], "");
}

TEST_F(ListenerUpdate, AMissingVersionListIsTheLatestVersionAndABrokenOneIsRetriedTwice) {
  // Nothing has been published at this point, so the version list does not exist on the server.
  // That counts as being up to date and gives 2, not the 101 of a list that cannot be read.
  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 2);

  MakeGameMode();
  Recording->clear();
  Cdn.WriteUpdate("VersionList.json", "{\"VersionList\": [broken");
  // Drops the requests of the first run, so that the count at the end covers only the broken list.
  Cdn.Server.clearLog();
  GameMode->EndPlay();
  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 101);
  EXPECT_EQ(Cdn.Server.requestsFor(Cdn.UpdatePath("VersionList.json")).size(), 6u);  // 3 x HEAD+GET
}

TEST_F(ListenerUpdate, AKeyFromAPakListThatCannotBeInstalledFailsThePlanning) {
  Cdn.WriteUpdate("VersionList.json", VersionListJson({{1000002, 1, 0, 2}}));
  // The name has no "_P" ending for the version number to go before, so no installed name can be
  // formed. The run fails with 102 and the pak folder keeps only its base.
  PublishPaks(1000002, {{"nounderscore.pak", "x"}});
  Root.Write("ZelanLauncher/Content/Paks/ZelanLauncher-Base.pak", "base");
  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 102);
  EXPECT_EQ(Snapshot(Root.Paks()).size(), 1u);
}

// With UpdatePublicKey set, lists are only used with a valid signature of their exact bytes.
class SignedLists : public ListenerUpdate {
 protected:
  // Signs the version list but leaves the pak list unsigned, so that each test decides about that
  // one. The key has to be in the settings before Start(), and signing has to follow writing,
  // since a signature covers the exact bytes.
  void SetUp() override {
    ListenerUpdate::SetUp();
    std::string Public;
    ASSERT_TRUE(eng::ed25519GenerateKey(Seed, Public));
    Settings()->UpdatePublicKey = eng::base64Encode(Public);
    Cdn.WriteUpdate("VersionList.json", VersionListJson({{1000001, 1, 0, 1}, {1000002, 1, 0, 2}}));
    Cdn.SignUpdate("VersionList.json", Seed);
    PublishPaks(1000002, {Pak});
    Root.Write("ZelanLauncher/Content/Paks/ZelanLauncher-Base.pak", "base");
  }
  // The private half of the key pair; only the public half goes into the settings.
  std::string Seed;
  const FPak Pak{"pakchunk1_s2_P.pak", test::randomBytes(5000, 71)};
};

TEST_F(SignedLists, AValidSignaturePasses) {
  Cdn.SignUpdate("1000002/PakFilesInfo.json", Seed);
  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 7);
  EXPECT_EQ(test::readFile(Root.Paks() + "/pakchunk1_s2_100000200_P.pak"), Pak.Bytes);
}

TEST_F(SignedLists, AnUnsignedOrTamperedPakListFailsWith102AndInstallsNothing) {
  // The first pass uses the pak list as SetUp left it, without a signature. The second signs that
  // list and then replaces it, so that the signature belongs to other bytes.
  for (const bool bTampered : {false, true}) {
    SCOPED_TRACE(bTampered ? "tampered" : "unsigned");
    if (bTampered) {
      Cdn.SignUpdate("1000002/PakFilesInfo.json", Seed);
      // The list changes after signing: another hash for the pak.
      const FPak Evil{"pakchunk1_s2_P.pak", "evil"};
      // The new list and the new pak agree with each other, so comparing the pak with its hash
      // would not notice the change. Only the signature of the list does.
      Cdn.WriteUpdate("1000002/PakFilesInfo.json", PakListJson({Evil}));
      Cdn.WriteUpdate("1000002/pakchunk1_s2_P.pak", "evil");
      // The second pass needs a new game mode and an empty recorder, as the first run has already
      // finished.
      MakeGameMode();
      Recording->clear();
    }
    eng::LogCapture Log;
    Start(kCommandLine);
    ASSERT_TRUE(PumpUntilFinished());
    EXPECT_EQ(GameMode->FinishedCode, 102);
    EXPECT_EQ(Snapshot(Root.Paks()),
              (std::map<std::string, std::string>{{"ZelanLauncher-Base.pak", "base"}}));
    // The run stops at the list, before a pak is asked for. The server log is not cleared between
    // the passes, so on the second one this check covers both.
    EXPECT_TRUE(Cdn.Server.requestsFor(Cdn.UpdatePath("1000002/pakchunk1_s2_P.pak")).empty());
    EXPECT_TRUE(Log.contains(bTampered ? "Signature of 1000002/PakFilesInfo.json refused"
                                       : "No signature of 1000002/PakFilesInfo.json"));
    GameMode->EndPlay();
  }
}

TEST_F(SignedLists, ATamperedVersionListFailsWith101) {
  // Replaces the list after SetUp signed it. 1000003 would be the target if the list were used, so
  // the empty TargetVersion shows that it was refused before a version was picked.
  Cdn.WriteUpdate("VersionList.json", VersionListJson({{1000001, 1, 0, 1}, {1000003, 1, 0, 3}}));
  Start(kCommandLine);
  ASSERT_TRUE(PumpUntilFinished());
  EXPECT_EQ(GameMode->FinishedCode, 101);
  EXPECT_TRUE(GameMode->TargetVersion.empty());
}

}  // namespace

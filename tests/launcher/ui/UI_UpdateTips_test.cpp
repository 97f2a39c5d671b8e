// The launcher update prompt on the default content against a loopback CDN: what it shows, the
// update size it hands on, the self-updater's start with its exact command line, the free-space
// check and closing.
#include "launcher/ui/UI_UpdateTips.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "content/WBP_UpdateTips.h"
#include "engine/core/Log.h"
#include "engine/os/DiskSpace.h"
#include "engine/ui/UserWidget.h"
#include "engine/ui/Widget.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "tests/launcher/ui/MainWindowFixture.h"

namespace {

// These paths start with a slash, as the CDN sees them in requests. Writing the files takes
// `substr(1)`, because the served folder wants a relative path.
const std::string kLauncherPatches = "/Patches/FinalPatch/Global/Launcher/Trunk/";
const std::string kLauncherList = kLauncherPatches + "VersionList.json";
const std::string kLauncherPackage = "/Packages/Global/WindowsNoEditor/Trunk/ZelanLauncher.7z";
// The pak lists of patch versions 9 and 10 added up. Launcher-A.pak is in both and counts twice,
// 1000 + 300. With the full package the update comes to 3300 + 4321 = 7621 bytes.
constexpr int64_t kPakSum = 1000 + 2000 + 300;
constexpr int64_t kPackageSize = 4321;

// Answers free-space queries with a set number for as long as the object lives. The constructor
// installs it and the destructor removes it, so a test keeps it in scope until its last check and
// uses one at a time.
class ScriptedDiskSpace : public eng::os::DiskSpaceSource {
 public:
  ScriptedDiskSpace() { eng::os::setDiskSpaceSource(this); }
  ~ScriptedDiskSpace() override { eng::os::setDiskSpaceSource(nullptr); }
  bool query(const std::string& folder, eng::os::DiskSpace& out) override {
    // Kept so that a test can tell which folder the launcher asked about.
    asked.push_back(folder);
    out.availableBytes = available;
    out.freeBytes = available;
    return true;
  }
  // 100 GiB, far above the space the prompt requires, unless a test lowers it.
  int64_t available = int64_t{100} << 30;
  std::vector<std::string> asked;
};

class UpdatePromptTest : public mwtest::MainWindowFixture {
 protected:
  // Sets up an installed launcher 1.2.3 at patch version 7 and a CDN offering 9, 10 and 11, all of
  // them newer. This has to be in place before the launcher starts, because the start runs the
  // version check.
  void SetUp() override {
    mwtest::MainWindowFixture::SetUp();
    GetDeveloperSettings()->PatchVersion = 7;
    GetDeveloperSettings()->LauncherVersion = "1.2.3";
    GetDownloadSettings()->SDKChannel = "Epic";
    // Both operations addresses lead to the same loopback CDN, so the update text is found
    // whichever one the launcher picks.
    GetDownloadSettings()->DomesticOperationsUrl = cdn->baseUrl();
    GetDownloadSettings()->GlobalOperationsUrl = cdn->baseUrl();
    // A newer patch version, two pak lists and a full package.
    remote.write(
        kLauncherList.substr(1),
        R"({"VersionList":{)"
        R"("1":{"Major":1,"Minor":2,"Revamp":4,"PatchKey":0,"PatchVersion":9,"bBaseVersion":false},)"
        R"("2":{"Major":1,"Minor":2,"Revamp":5,"PatchKey":0,"PatchVersion":10,"bBaseVersion":false},)"
        R"("3":{"Major":1,"Minor":3,"Revamp":0,"PatchKey":0,"PatchVersion":11,"bBaseVersion":true}}})");
    remote.write(kLauncherPatches.substr(1) + "9/PakFilesInfo.json",
                 PakList({{"Launcher-A.pak", 1000}, {"Launcher-B.pak", 2000}}));
    remote.write(kLauncherPatches.substr(1) + "10/PakFilesInfo.json",
                 PakList({{"Launcher-A.pak", 300}}));
    remote.writeRandom(kLauncherPackage.substr(1), kPackageSize);
    // updateTime is in milliseconds: 1767225600000 is 2026-01-01 00:00 UTC, the date the prompt
    // test expects.
    remote.write(UCommonFunctionLibrary::GetVersionContentFileName(),
                 R"({"a":{"updateLogVersion":"1.3.0","updateTime":"1767225600000","content":[)"
                 R"({"language":"en","updateLog":"Faster downloads and a new settings panel."},)"
                 R"({"language":"fr","updateLog":"Plus rapide."}]}})");
  }

  // Builds a PakFilesInfo document from names and sizes. Nothing is escaped, so a name must hold
  // no quote or backslash; an empty vector gives an empty pakFileInfos array.
  static std::string PakList(const std::vector<std::pair<std::string, int64_t>>& Paks) {
    std::string Items;
    for (const auto& [Name, Size] : Paks) {
      if (!Items.empty()) Items += ",";
      Items += R"({"fileName":")" + Name + R"(","hash":"00000000000000000000000000000000",)" +
               R"("fileSize":)" + std::to_string(Size) + "}";
    }
    return R"({"pakFilesMap":{"WindowsNoEditor":{"pakFileInfos":[)" + Items + "]}}}";
  }

  // The launcher start of the fixture, with the update engine's events recorded from the first.
  void StartWithEvents() {
    gi = std::make_shared<UZelanGameInstance>();
    gi->addSubsystem<UNewQuillSubsystem>();
    sub = gi->addSubsystem<UUpdateGameInstanceSubsystem>();
    // The HTTP service and the event sink go in before init, so that requests made during the
    // start reach the loopback CDN and its events are recorded.
    sub->SetHttpService(service);
    sub->SetTrackLogSink([this](const FString& Name, const FString& Props) {
      events.push_back({Name, Props});
    });
    app.setGameInstance(gi);
    gi->init();
    gameMode.StartPlay(gi);
    host.windows().showWindow(host.gameWindow(), eng::ui::win::SW_SHOWNORMAL);
    // The main widget belongs to the player controller, so it can be fetched only after StartPlay.
    main = std::dynamic_pointer_cast<UUI_MainUI>(gameMode.GetPlayerController()->GetMainWidget());
    ASSERT_NE(main, nullptr);
  }
  void StartAndWaitForPrompt() {
    StartWithEvents();
    // Waits for the event as well as the widget, since tests read the event's properties straight
    // afterwards.
    ASSERT_TRUE(Pump([&] { return Prompt() && Count("starter_update_popup_prompt") == 1; }));
    ASSERT_TRUE(PumpUntilIdle());
  }

  // Searches the viewport afresh on each call, so nullptr means the prompt is not on screen. The
  // tests use that to see it close. The helpers below dereference the result and need an open
  // prompt.
  std::shared_ptr<content::WBP_UpdateTips_C> Prompt() {
    for (const auto& w : host.viewport().widgets()) {
      if (auto p = std::dynamic_pointer_cast<content::WBP_UpdateTips_C>(w)) return p;
    }
    return nullptr;
  }
  std::string PromptText(const std::string& Name) {
    auto* Block = dynamic_cast<eng::ui::TextBlock*>(Prompt()->getWidgetFromName(Name));
    return Block ? Block->getText().toString() : "<none>";
  }
  // Joins the text blocks of VB_Content with line breaks; without that box the result is empty.
  // The children must be text blocks, as the cast is not checked.
  std::string PromptContent() {
    auto* Box = dynamic_cast<eng::ui::PanelWidget*>(Prompt()->getWidgetFromName("VB_Content"));
    std::string Out;
    for (std::size_t i = 0; Box && i < Box->childrenCount(); ++i) {
      if (!Out.empty()) Out += "\n";
      Out += dynamic_cast<eng::ui::TextBlock*>(Box->getChildAt(i))->getText().toString();
    }
    return Out;
  }
  // Clicks the way a player does, at the centre of the widget. Layout runs first so that the
  // geometry is current: x 100 and width 80 give 140. If the hit test at that point does not reach
  // the widget, because it is hidden or covered, nothing is clicked and the result is false.
  bool ClickInPrompt(const std::string& Name) {
    eng::ui::Widget* W = Prompt()->getWidgetFromName(Name);
    if (!W) return false;
    host.viewport().layout();
    const eng::ui::Rect R = W->geometry();
    const eng::ui::Vec2 Centre{R.x + R.w / 2, R.y + R.h / 2};
    const auto Path = host.viewport().hitTestPath(Centre);
    if (std::find(Path.begin(), Path.end(), W) == Path.end()) return false;
    host.viewport().click(Centre);
    Frames(1);
    return true;
  }
  size_t Count(const std::string& Name) const {
    size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : events) n += e.first == Name;
    return n;
  }
  // Returns the properties of the first event with that name; a test that cares about repeats
  // checks Count as well.
  std::string PropsOf(const std::string& Name) const {
    for (const auto& e : events) {
      if (e.first == Name) return e.second;
    }
    return "<none>";
  }

  // A stand-in self-updater: writes its arguments, one per line, and whether it inherited
  // descriptor 77.
  void InstallRecordingListener() {
    const std::string Path = root.path("ZelanLauncherListener/ZelanLauncherListener.exe");
    eng::files::makeDirs(root.path("ZelanLauncherListener"));
    // The arguments go to argv.tmp, which is renamed at the end, so once argv.txt exists the list
    // is complete. The fd77 mark is written before that, so its absence can be trusted from then
    // on.
    ASSERT_TRUE(eng::files::writeAtomic(
        Path,
        "#!/bin/sh\n"
        "dir=$(dirname \"$0\")\n"
        "if [ -e /proc/$$/fd/77 ]; then echo open > \"$dir/fd77\"; fi\n"
        ": > \"$dir/argv.tmp\"\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$dir/argv.tmp\"; done\n"
        "mv \"$dir/argv.tmp\" \"$dir/argv.txt\"\n"));
    // The script is started as a program and needs the execute bit.
    ASSERT_EQ(chmod(Path.c_str(), 0755), 0);
  }
  std::string ListenerFile(const std::string& Name) const {
    return root.path("ZelanLauncherListener/" + Name);
  }
  // The recorded argv (without the program), joined by blanks; empty until it ran.
  std::string RecordedCommandLine() const {
    std::ifstream In(ListenerFile("argv.txt"));
    std::string Line, Joined;
    while (std::getline(In, Line)) Joined += (Joined.empty() ? "" : " ") + Line;
    return Joined;
  }

  // Name and JSON properties of each tracked event, in order of arrival.
  std::vector<std::pair<std::string, std::string>> events;
};

TEST_F(UpdatePromptTest, ThePromptShowsTheNewVersionItsDateAndTheMappedLogText) {
  StartAndWaitForPrompt();
  EXPECT_EQ(PromptText("Text_Version"), "Version 1.3.0");
  EXPECT_EQ(PromptText("Text_Date"), "2026-01-01");
  EXPECT_EQ(PromptContent(), "Faster downloads and a new settings panel.");
  // 1000 + 2000 + 300 + 4321 = 7621 bytes. The event carries the same number, but as a JSON
  // string.
  EXPECT_EQ(sub->GetLauncherUpdateSize(), kPakSum + kPackageSize);
  EXPECT_EQ(PropsOf("starter_update_popup_prompt"),
            R"({"package_size":")" + std::to_string(kPakSum + kPackageSize) +
                R"(","starter_version":"1.2.3","language":"en"})");
  // The prompt lies above the main window.
  EXPECT_EQ(host.viewport().widgets().back(), Prompt());
}

TEST_F(UpdatePromptTest, AcceptingStartsTheSelfUpdaterWithTheExactCommandLineAndQuits) {
  InstallRecordingListener();
  // A descriptor of the launcher without close-on-exec (as a lock file might be).
  const int Lock = open(root.path("held.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(Lock, 0);
  // dup2 leaves close-on-exec off on the new descriptor, so 77 would pass to the self-updater
  // unless the launcher keeps it back.
  ASSERT_EQ(dup2(Lock, 77), 77);
  ScriptedDiskSpace Disk;
  // The lower edge of the check: having exactly the required space is enough. It is 3 GiB, the
  // 3221225472 looked for in the log below.
  Disk.available = int64_t(UUI_UpdateTips::kRequiredFreeBytes);  // exactly enough
  StartAndWaitForPrompt();
  eng::LogCapture Cap;
  ASSERT_TRUE(ClickInPrompt("Button_Ensure"));
  EXPECT_TRUE(app.exitRequested());
  // The self-updater runs as a process of its own, so its record appears some time after the
  // click.
  ASSERT_TRUE(Pump([&] { return eng::files::exists(ListenerFile("argv.txt")); }, 20));
  EXPECT_EQ(RecordedCommandLine(),
            "PatchVersion=7 LauncherVersion=1.2.3 Language=en -Windowed -Res=678*485 "
            "-ParamUpdateSize=" +
                std::to_string(kPakSum + kPackageSize) +
                " -BaseVersion=1 -IsVARNEL=true -SDKChannel=Epic");
  EXPECT_FALSE(eng::files::exists(ListenerFile("fd77"))) << "descriptor 77 leaked into it";
  EXPECT_EQ(Count("starter_update_popup_cancel"), 0u);
  ASSERT_FALSE(Disk.asked.empty());
  // Looks at the last query, as the launcher may have asked about other folders earlier.
  EXPECT_EQ(Disk.asked.back(), UCommonFunctionLibrary::GetLauncherDir());
  EXPECT_TRUE(Cap.contains("RemainBytes: 3221225472"));
  close(77);
  close(Lock);
}

TEST_F(UpdatePromptTest, OneByteTooLittleShowsTheSpaceTipReportsTheCancelAndQuits) {
  // Installed so that the empty record at the end is due to the space check and not to an absent
  // self-updater.
  InstallRecordingListener();
  ScriptedDiskSpace Disk;
  Disk.available = int64_t(UUI_UpdateTips::kRequiredFreeBytes) - 1;
  StartAndWaitForPrompt();
  ASSERT_TRUE(ClickInPrompt("Button_Ensure"));
  EXPECT_TRUE(TipsShown()) << "the main window's no-space tip";
  EXPECT_EQ(PropsOf("starter_update_popup_cancel"), PropsOf("starter_update_popup_prompt"));
  EXPECT_TRUE(app.exitRequested());
  EXPECT_EQ(Prompt(), nullptr);
  // Gives a self-updater started by mistake time to leave its record before the test looks for it.
  Frames(20);
  EXPECT_FALSE(eng::files::exists(ListenerFile("argv.txt")));
}

// Closing counts as a refusal: one cancel event with the same properties as the prompt's, then the
// launcher quits.
TEST_F(UpdatePromptTest, ClosingThePromptReportsTheCancelAndQuits) {
  StartAndWaitForPrompt();
  ASSERT_TRUE(ClickInPrompt("Button_Close"));
  EXPECT_EQ(Prompt(), nullptr);
  ASSERT_EQ(Count("starter_update_popup_cancel"), 1u);
  EXPECT_EQ(PropsOf("starter_update_popup_cancel"),
            R"({"package_size":")" + std::to_string(kPakSum + kPackageSize) +
                R"(","starter_version":"1.2.3","language":"en"})");
  EXPECT_TRUE(app.exitRequested());
}

// No listener is installed here. The failure must leave the player in the prompt with a message,
// without a cancel event and without quitting.
TEST_F(UpdatePromptTest, AMissingSelfUpdaterIsShownAndThePromptStays) {
  StartAndWaitForPrompt();
  eng::LogCapture Cap;
  ASSERT_TRUE(ClickInPrompt("Button_Ensure"));
  EXPECT_TRUE(Cap.contains("No ZelanLauncherListener"));
  EXPECT_NE(Prompt(), nullptr);
  EXPECT_EQ(Prompt()->getWidgetFromName("Text_Error")->visibility(), eng::ui::Visibility::Visible);
  EXPECT_EQ(PromptText("Text_Error"), "The updater is missing. Please reinstall the launcher.");
  EXPECT_FALSE(app.exitRequested());
  EXPECT_EQ(Count("starter_update_popup_cancel"), 0u);
}

TEST_F(UpdatePromptTest, ASelfUpdaterThatCannotStartIsShownAndThePromptStays) {
  // Present but not executable: the start fails.
  eng::files::makeDirs(root.path("ZelanLauncherListener"));
  ASSERT_TRUE(eng::files::writeAtomic(ListenerFile("ZelanLauncherListener.exe"), "not a program"));
  // With no execute bit set for anyone, the start fails even for root.
  chmod(ListenerFile("ZelanLauncherListener.exe").c_str(), 0644);
  StartAndWaitForPrompt();
  ASSERT_TRUE(ClickInPrompt("Button_Ensure"));
  EXPECT_NE(Prompt(), nullptr);
  EXPECT_EQ(PromptText("Text_Error"), "The updater could not be started. Please try again.");
  EXPECT_FALSE(app.exitRequested());
}

// The tray icon's restore checks the launcher version again: a newer one published since the
// start shows the prompt then.
TEST_F(UpdatePromptTest, TheTrayRestoreChecksTheLauncherVersionAgain) {
  const std::string List = remote.read(kLauncherList.substr(1));
  // Without the list the start finds no newer version, so no prompt appears. The text was read
  // beforehand and is put back unchanged later.
  std::remove(remote.file(kLauncherList.substr(1)).c_str());
  StartWithEvents();
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(Prompt(), nullptr);
  remote.write(kLauncherList.substr(1), List);
  // Plays a click on the tray icon: the icon's id and the mouse message travel as the two
  // parameters of the callback message.
  host.windows().sendMessage(
      host.gameWindow(), AZelanLauncherPlayerController::kTrayCallbackMessage,
      AZelanLauncherPlayerController::kTrayIconId, eng::ui::win::WM_LBUTTONDOWN);
  ASSERT_TRUE(Pump([&] { return Prompt() && Count("starter_update_popup_prompt") == 1; }));
  ASSERT_TRUE(PumpUntilIdle());
  // One request from the start, which found no list, and one from the restore.
  EXPECT_EQ(cdn->requestsFor(kLauncherList).size(), 2u);
}

}  // namespace

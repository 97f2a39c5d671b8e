// Every tip of the main window opened once, with what its Ensure and its Cancel do; the close
// choice with its three boxes; Close while something runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/os/DiskSpace.h"
#include "engine/ui/testing/FakeDesktopPlatform.h"
#include "tests/launcher/ui/MainWindowFixture.h"

namespace win = eng::ui::win;

namespace {

// Plenty of free space, so a download that a tip asks for is not refused.
class RoomyDisk : public eng::os::DiskSpaceSource {
 public:
  // The object installs itself as the disk space source and the destructor puts null back, so the
  // override lasts exactly as long as the object. Two of them must not be nested: the inner one
  // would clear the source while the outer one still counts on it.
  RoomyDisk() { eng::os::setDiskSpaceSource(this); }
  ~RoomyDisk() override { eng::os::setDiskSpaceSource(nullptr); }
  bool query(const std::string&, eng::os::DiskSpace& out) override {
    // Both figures become 2^40 bytes, whatever folder is asked. The shift starts from int64_t
    // because a 32-bit int cannot hold the result.
    out.availableBytes = out.freeBytes = int64_t{1} << 40;
    return true;
  }
};

// Each value stands for a group of checks that Expect makes straight after the button was pressed.
// Expect pumps no frames of its own, so an outcome has to be visible by the time the click
// returns.
enum class EOutcome {
  Hidden,           // the panel closed, nothing else
  Quit,             // the launcher asked to quit
  Download,         // a download-mode check runs and the panel closed
  Vertify,          // a verification started (the verifying page) and the panel closed
  StillShown,       // the panel stays (the button did something that keeps it)
  StillVertifying,  // the panel closed, the verification goes on, the launcher stays
};

// One tip: how to bring it up, the exact texts it must show and what each button leads to. In rows
// with hasCancel false, the cancel value is a filler that no test reads.
struct TipCase {
  const char* name;
  // The table is built outside the tests, so the lambda gets the running fixture as an argument.
  std::function<void(mwtest::MainWindowFixture&)> open;
  const char* title;
  const char* body;
  const char* ensureCaption;
  EOutcome ensure;
  bool hasCancel;
  EOutcome cancel;
};

// The bool of the parameter picks the button: true presses Ensure, false presses Cancel. Each pair
// runs on a fresh fixture, so tips cannot influence each other.
class TipsTest : public mwtest::MainWindowFixture,
                 public ::testing::WithParamInterface<std::tuple<TipCase, bool>> {};

// The checks are EXPECTs, so one failed condition does not hide the others of the same outcome.
// For Quit only the exit request counts; whether the panel is still up is left open.
void Expect(mwtest::MainWindowFixture& f, EOutcome outcome) {
  switch (outcome) {
    case EOutcome::Hidden:
      EXPECT_FALSE(f.TipsShown());
      EXPECT_FALSE(f.app.exitRequested());
      break;
    case EOutcome::Quit:
      EXPECT_TRUE(f.app.exitRequested());
      break;
    case EOutcome::Download:
      EXPECT_FALSE(f.TipsShown());
      EXPECT_TRUE(f.sub->bGameChecking);
      EXPECT_FALSE(f.app.exitRequested());
      break;
    case EOutcome::Vertify:
      EXPECT_FALSE(f.TipsShown());
      EXPECT_EQ(f.StartPage(), UUI_MainUI::StartPage_Vertifying);
      break;
    case EOutcome::StillShown:
      EXPECT_TRUE(f.TipsShown());
      break;
    case EOutcome::StillVertifying:
      EXPECT_FALSE(f.TipsShown());
      EXPECT_TRUE(f.sub->IsVertifying());
      EXPECT_FALSE(f.app.exitRequested());
      break;
  }
}

TEST_P(TipsTest, TipShowsItsTextsAndItsButtonDoesWhatItSays) {
  const auto& [tip, pressEnsure] = GetParam();
  // Created before the launcher starts, so its disk queries get the large answer from the
  // beginning. As a local it goes away at the end of the test body, before the fixture is torn
  // down.
  RoomyDisk disk;
  InstallGame();
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  // Some lambdas use ASSERT macros, which return from the lambda only. After such a failure the
  // body carries on to its own wait for the tip.
  tip.open(*this);
  ASSERT_TRUE(Pump([&] { return TipsShown(); }, 10));
  EXPECT_EQ(TextOf("Text_MainUITipsTitle"), tip.title);
  EXPECT_EQ(TextOf("Text_MainUITipsDesc"), tip.body);
  EXPECT_EQ(TextOf("Text_Ensure"), tip.ensureCaption);
  EXPECT_EQ(IsClickable("Button_Cancel"), tip.hasCancel);
  if (pressEnsure) {
    ASSERT_TRUE(Click("Button_Ensure"));
    Expect(*this, tip.ensure);
  } else {
    ASSERT_TRUE(Click("Button_Cancel"));
    Expect(*this, tip.cancel);
  }
  // The plain caption comes back for the next tip.
  if (!app.exitRequested()) {
    // Any tip with the plain caption would do here. The check matters after ExtractionFailed,
    // whose caption is "retry": its Ensure run gets here and must read "Ensure" again, while its
    // Cancel run has asked to quit and skips this block.
    main->ShowNoEnoughSpaceTip();
    EXPECT_EQ(TextOf("Text_Ensure"), "Ensure");
  }
}

// Rows raise their tip in one of three ways: by broadcasting the event the window listens to, by
// calling the window's Show method, or by going through the buttons and messages a user would
// cause.
const TipCase kTips[] = {
    {"NoSpace",
     [](auto& f) { f.sub->OnDownloadGameFailedEvent.broadcast(EHttpServiceCode::WriteFailed); },
     "No Enough Space", "There is not enough space on the disk, please free up space and try again",
     "Ensure", EOutcome::Hidden, false, EOutcome::Hidden},
    {"DownloadFailed",
     [](auto& f) { f.sub->OnDownloadFailedEvent.broadcast(EHttpServiceCode::BadResponse); },
     "download Failed",
     "Game file download failed, please check the network Settings and try again.", "Ensure",
     EOutcome::Download, true, EOutcome::Hidden},
    {"ExtractionFailed", [](auto& f) { f.sub->OnUnZipFailedEvent.broadcast(true); }, "Promot",
     "Failed to extract the game file. Click retry to try to resolve the problem.", "retry",
     EOutcome::Hidden, true, EOutcome::Quit},
    {"ArchiveCheckFailed", [](auto& f) { f.sub->OnUnZipFailedEvent.broadcast(false); }, "Promot",
     "Game file verification failed, please download again.", "Ensure", EOutcome::Download, true,
     EOutcome::Hidden},
    {"Repair",
     [](auto& f) {
       ASSERT_TRUE(f.Click("Btn_MoreSetting"));
       ASSERT_TRUE(f.Click("Btn_Repair"));
     },
     "One-click Repair",
     "The current game installation directory will be scanned to see if the game files are "
     "damaged or missing.",
     "Ensure", EOutcome::Vertify, true, EOutcome::Hidden},
    {"VertifySuccess", [](auto& f) { f.gi->OnVertifyGameEvent.broadcast(true, true); },
     "Vertify Result", "The game file is intact, you can start the game!", "Ensure",
     EOutcome::Hidden, false, EOutcome::Hidden},
    {"VertifyFailure", [](auto& f) { f.gi->OnVertifyGameEvent.broadcast(true, false); },
     "Vertify Result", "Game file verification failed, click OK to re-download resources", "Ensure",
     EOutcome::Download, true, EOutcome::Hidden},
    {"LocateFailed",
     [](auto& f) {
       // Static, so the object outlives the lambda that registers a pointer to it. The assignment
       // below gives it a fresh list of one answer, the test root, each time the row runs.
       static eng::ui::FakeDesktopPlatform dialog;
       dialog = eng::ui::FakeDesktopPlatform({f.root.path("")});
       eng::ui::registerDesktopPlatformModule("DesktopPlatformEX", &dialog);
       ASSERT_TRUE(f.Click("Btn_MoreSetting"));
       ASSERT_TRUE(f.Click("Btn_InstalledLocation"));
       // The dialog is taken out right after the click, so the folder has to be asked for within
       // the click itself.
       eng::ui::registerDesktopPlatformModule("DesktopPlatformEX", nullptr);
     },
     "Locate Failed",
     "The selected directory does not contain the game executable file, please select the "
     "correct directory",
     "Ensure", EOutcome::Hidden, false, EOutcome::Hidden},
    {"UpdateGame", [](auto& f) { f.main->ShowUpdateGameTip(); }, "",
     "new version detected. Update now?", "Ensure", EOutcome::Download, true, EOutcome::Hidden},
    {"LaunchFailed", [](auto& f) { f.main->ShowLaunchFailedTip(); }, "Launch failed.",
     "the local game lacks the permissions to run or is an invalid version.", "Ensure",
     EOutcome::Quit, false, EOutcome::Hidden},
    {"AlreadyRunning",
     [](auto& f) {
       GetDownloadSettings()->SDKChannel = "Epic";
       f.PublishVersion("1.2.3.0", {});  // the installed game is current
       ASSERT_TRUE(f.Click("Button_Start"));
       // Both conditions are awaited: a window brought back before the launch has hidden it could
       // be hidden again afterwards.
       ASSERT_TRUE(f.Pump([&] { return !f.GameStarts().empty() && !f.WindowVisible(); }));
       f.gi->ShowMainWindowFromTray();
       // The game's window, as the desktop reports it.
       for (int pid : f.GamePids()) f.host.fake().setRemoteWindow(pid, true);
       ASSERT_TRUE(f.main->IsGameRunning());
       // Quitting on the start is the Epic channel's own rule; the window stays for the tip.
       f.app.clearExitRequest();
       // The request had to be cleared before this point. The row expects Quit, and a request left
       // from the start would satisfy that without Ensure doing anything.
       f.main->ShowDuplicateInstanceTip();
     },
     "Vertify Result", "Game is already launching - cannot open duplicate instances.", "Ensure",
     EOutcome::Quit, false, EOutcome::Hidden},
    {"TestEnded", [](auto& f) { f.main->ShowTestEndedTip(); }, "test ended",
     "the test has ended. Thank you for your participation!", "Ensure", EOutcome::Quit, false,
     EOutcome::Hidden},
    {"CloseWhileVertifying",
     [](auto& f) {
       // A verification that takes a while: one large (sparse) file to hash.
       const std::string big = f.GameFile("Zelan/Content/Paks/big.pak");
       std::filesystem::create_directories(std::filesystem::path(big).parent_path());
       eng::files::writeAtomic(big, "");
       // The empty file is stretched to 2^30 bytes, so a gigabyte is there to hash without a
       // gigabyte being written.
       std::filesystem::resize_file(big, std::uintmax_t{1} << 30);
       // The hash list names the large file, which puts it into the verification. Its md5 "00" is
       // no full digest and cannot match, but the row is only interested in the time while hashing
       // is under way.
       f.remote.write(mwtest::PackagePath("-1", "Hash.json").substr(1),
                      R"({"Zelan/Content/Paks/big.pak": {"md5": "00", "zipName": "Big.7z"}})");
       f.sub->VertifyGame();
       // The close must arrive during the verification; sent earlier, it would meet an idle
       // launcher and show no such tip.
       ASSERT_TRUE(f.Pump([&] { return f.sub->IsVertifying(); }));
       // With these two settings an idle launcher exits at once without asking, as CloseChoiceTest
       // shows. The tip therefore proves that running work overrides a remembered choice.
       GetDeveloperSettings()->bExitWhenClose = true;
       GetDeveloperSettings()->bNoMoreRestrictions = true;
       f.host.windows().sendMessage(f.host.gameWindow(), win::WM_CLOSE, 0, 0);
     },
     "close Launcher",
     "Closing the initiator interrupts the verification process. Check whether to close the "
     "initiator.",
     "Ensure", EOutcome::Quit, true, EOutcome::StillVertifying},
    {"CloseWhileDownloading",
     [](auto& f) {
       GetDeveloperSettings()->bExitWhenClose = true;
       GetDeveloperSettings()->bNoMoreRestrictions = true;
       // The flag alone stands in for a check. It is reset straight after the message, so the
       // close handler has to read it while the message is being handled.
       f.sub->bGameChecking = true;  // a check-mode check runs (the periodic one, say)
       f.host.windows().sendMessage(f.host.gameWindow(), win::WM_CLOSE, 0, 0);
       f.sub->bGameChecking = false;
     },
     "close Launcher",
     "Closing the initiator interrupts the download process. Check whether to close the "
     "initiator.",
     "Ensure", EOutcome::Quit, true, EOutcome::Hidden},
};

// Every tip with its Ensure, and with its Cancel where it has one.
std::vector<std::tuple<TipCase, bool>> TipButtons() {
  // The 14 tips give 14 Ensure cases, and the 8 that have a Cancel add one more each, 22 in all.
  std::vector<std::tuple<TipCase, bool>> out;
  for (const TipCase& tip : kTips) {
    out.emplace_back(tip, true);
    if (tip.hasCancel) out.emplace_back(tip, false);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryTip, TipsTest, ::testing::ValuesIn(TipButtons()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and wants them unique. That is why the table's names have no
                           // spaces and the button is appended, as in Repair_Ensure and
                           // Repair_Cancel.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_Ensure" : "_Cancel");
                         });

// The close choice, asked by the desktop's close: what the boxes choose, what is saved, and that
// "don't remind me again" closes later without asking.
class CloseChoiceTest : public mwtest::MainWindowFixture {
 protected:
  // The message is handled before this returns; the test looks for the panel right afterwards
  // without pumping.
  void RequestClose() { host.windows().sendMessage(host.gameWindow(), win::WM_CLOSE, 0, 0); }
  bool Ticked(const char* name) { return FindAs<eng::ui::CheckBox>(name)->isChecked(); }
};

TEST_F(CloseChoiceTest, ChoicesMinimiseExitAndRemember) {
  struct Row {
    const char* name;
    std::vector<const char*> clicks;  // boxes clicked, then the button
    bool hidden;                      // the window went to the tray
    bool quit;
    bool savedExit;
    bool savedNoMore;
  };
  // Two rows click a box that is already ticked: it stays ticked, since the boxes act as a radio
  // pair. The cancel row ticks both Exit and the remember box and still expects false for both
  // settings, because only Ensure saves.
  const Row rows[] = {
      {"minimise (default)", {"Button_Ensure"}, true, false, false, false},
      {"minimise ticked again stays ticked",
       {"CheckBox_Minimize", "Button_Ensure"},
       true,
       false,
       false,
       false},
      {"exit", {"CheckBox_Exit", "Button_Ensure"}, false, true, true, false},
      {"exit, exit unticked again stays exit",
       {"CheckBox_Exit", "CheckBox_Exit", "Button_Ensure"},
       false,
       true,
       true,
       false},
      {"minimise and remember",
       {"CheckBox_NoMoreRestrictions", "Button_Ensure"},
       true,
       false,
       false,
       true},
      {"exit and remember",
       {"CheckBox_Exit", "CheckBox_NoMoreRestrictions", "Button_Ensure"},
       false,
       true,
       true,
       true},
      {"cancel",
       {"CheckBox_Exit", "CheckBox_NoMoreRestrictions", "Button_Cancel"},
       false,
       false,
       false,
       false},
  };
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All rows share one launcher, so each begins by undoing the last. A remembered choice left at
    // true would make the next close skip the panel, and bExitWhenClose at false is what ticks
    // Minimize first.
    GetDeveloperSettings()->bExitWhenClose = false;
    GetDeveloperSettings()->bNoMoreRestrictions = false;
    app.clearExitRequest();
    gi->ShowMainWindowFromTray();
    Frames(2);
    RequestClose();
    ASSERT_TRUE(TipsShown());
    EXPECT_EQ(TextOf("Text_MainUITipsTitle"), "exit Launcher");
    EXPECT_EQ(TextOf("Text_Minimize"), "minimize to system tray");
    EXPECT_TRUE(Ticked("CheckBox_Minimize"));
    EXPECT_FALSE(Ticked("CheckBox_Exit"));
    for (const char* click : row.clicks) ASSERT_TRUE(Click(click)) << click;
    // Two bools that differ mean one is ticked and the other is not, which rules out both and
    // neither.
    EXPECT_NE(Ticked("CheckBox_Minimize"), Ticked("CheckBox_Exit")) << "exactly one";
    EXPECT_EQ(!WindowVisible(), row.hidden);
    EXPECT_EQ(app.exitRequested(), row.quit);
    EXPECT_EQ(GetDeveloperSettings()->bExitWhenClose, row.savedExit);
    EXPECT_EQ(GetDeveloperSettings()->bNoMoreRestrictions, row.savedNoMore);
    if (!row.quit) {
      EXPECT_FALSE(TipsShown());
    }
    // A row that quits may still have its panel up, and the next row must start without one.
    main->HideTips();
    if (row.savedNoMore) {
      // Remembered: the next close does it at once.
      app.clearExitRequest();
      // The window is shown again and the exit request cleared, so what is seen below comes from
      // the second close and not from the first.
      gi->ShowMainWindowFromTray();
      Frames(2);
      RequestClose();
      EXPECT_FALSE(TipsShown());
      EXPECT_EQ(!WindowVisible(), row.hidden);
      EXPECT_EQ(app.exitRequested(), row.quit);
    }
  }
}

}  // namespace

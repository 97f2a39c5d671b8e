// The two screens: the failure panel and its close button, and the success screen's restart of
// the launcher (a recording stand-in launcher shows the exact argv) with the batch file.
#include "updater/UI_SucceedBase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/WidgetClass.h"
#include "tests/updater/ListenerFixture.h"
#include "updater/UI_DownLoadingBase.h"
#include "updater/content/ListenerContent.h"

namespace {

using listenertest::kSlow;
using listenertest::ListenerTest;

// A stand-in program that writes its argv, one argument a line, to `Out`.
void WriteRecorder(const std::string& Path, const std::string& Out) {
  // The script writes to a ".part" file and renames it at the end, because WaitForFile() only
  // checks that the file exists and could otherwise return while it is half written. "$0" comes
  // first, so the path the program was started by is recorded too. Out goes into the script
  // without quotes and must hold no spaces.
  eng::files::writeAtomic(
      Path, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > " + Out +
                ".part\nmv " + Out + ".part " + Out + "\n");
  ::chmod(Path.c_str(), 0755);
}

// Applies kSlow itself, so callers pass plain seconds. The file is checked before the clock, so
// one that already exists is found at once.
bool WaitForFile(const std::string& Path, double Seconds) {
  const auto End =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds * kSlow);
  while (!eng::files::exists(Path)) {
    if (std::chrono::steady_clock::now() > End) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class ListenerScreens : public ListenerTest {
 protected:
  // No update run picks a version in these tests, so TargetVersion is set by hand; the launcher's
  // arguments are checked against it later.
  void SetUp() override {
    ListenerTest::SetUp();
    updater::content::RegisterListenerContent();
    MakeGameMode();
    GameMode->TargetVersion = "1.2.4";
  }
  // Makes a new screen on each call and hands it to the caller. GameMode->SucceedWidget is not set
  // by this.
  std::shared_ptr<updater::UUI_SucceedBase> MakeSucceed() {
    const eng::ui::WidgetClass* Class = eng::ui::loadWidgetClass(updater::content::kSucceedAsset);
    EXPECT_NE(Class, nullptr);
    return eng::ui::createWidget<updater::UUI_SucceedBase>(*Class, GameInstance.get());
  }
};

TEST_F(ListenerScreens, TheSuccessScreenStartsTheLauncherWithTheNewVersionAndForceOpenAndQuits) {
  // BeginPlay makes this game mode the world's (the run itself stays idle).
  Start("Language=en");
  WriteRecorder(Root.Path("ZelanLauncher.exe"), Root.Dir.file("launcher-argv.txt"));
  WriteRecorder(Root.Path("ExtractListener.bat"), Root.Dir.file("bat-argv.txt"));
  auto Screen = MakeSucceed();
  ASSERT_NE(Screen, nullptr);
  Screen->OpenZelanLauncher();
  // The launcher runs as a process of its own, so its file can appear some time after
  // OpenZelanLauncher() returns.
  ASSERT_TRUE(WaitForFile(Root.Dir.file("launcher-argv.txt"), 10));
  // Three lines: the program's own path from "$0", then the two arguments in this order.
  EXPECT_EQ(Root.Dir.read("launcher-argv.txt"),
            Root.Path("ZelanLauncher.exe") + "\n-TargetLauncherVersion=1.2.4\n-ForceOpen\n");
  // No listener archive is waiting: the batch file runs as one argument of /bin/sh.
  ASSERT_TRUE(WaitForFile(Root.Dir.file("bat-argv.txt"), 10));
  EXPECT_EQ(Root.Dir.read("bat-argv.txt"), Root.Path("ExtractListener.bat") + "\n");
  EXPECT_TRUE(GameInstance->exitRequested());
  GameMode->EndPlay();
}

TEST_F(ListenerScreens, AListenerArchiveThatChangedSinceItsCheckKeepsTheBatchFileFromRunning) {
  Start("Language=en");
  // Sets up by hand what the check looks at after a full package: the flag and a base entry with
  // the MD5 of the listener archive. The file written below has other bytes, so its sum differs.
  GameMode->bFullPackage = true;
  updater::FVersionInfo Base;
  Base.PatchVersion = 1100000;
  Base.bBaseVersion = true;
  Base.LauncherListenerMD5 = eng::md5Hex("verified listener");
  GameMode->RemoteVersionList.VersionList.put(1100000, Base);
  WriteRecorder(Root.Path("ZelanLauncher.exe"), Root.Dir.file("launcher-argv.txt"));
  WriteRecorder(Root.Path("ExtractListener.bat"), Root.Dir.file("bat-argv.txt"));
  Root.Write(
      "ZelanLauncherListener/ZelanLauncherListener/Saved/PersistentDownloadDir/TempPatch/"
      "ZelanLauncherListener.7z",
      "changed listener");
  eng::LogCapture Log;
  MakeSucceed()->OpenZelanLauncher();
  // Only the batch file is held back; the launcher itself still starts and the updater still
  // quits.
  ASSERT_TRUE(WaitForFile(Root.Dir.file("launcher-argv.txt"), 10));
  EXPECT_TRUE(Log.contains("ExtractListener.bat skipped"));
  // That a file does not appear cannot be waited for, so a fixed pause gives a batch file started
  // by mistake the time to write its arguments.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(Root.Dir.exists("bat-argv.txt"));
  EXPECT_TRUE(GameInstance->exitRequested());

  // With the verified bytes the batch file runs.
  Root.Write(
      "ZelanLauncherListener/ZelanLauncherListener/Saved/PersistentDownloadDir/TempPatch/"
      "ZelanLauncherListener.7z",
      "verified listener");
  MakeSucceed()->OpenZelanLauncher();
  // Only the batch file's output is checked on this second try, as the launcher's file and the
  // exit request are already there from the first.
  EXPECT_TRUE(WaitForFile(Root.Dir.file("bat-argv.txt"), 10));
  GameMode->EndPlay();
}

TEST_F(ListenerScreens, AMissingLauncherIsShownAndTheScreenStays) {
  Start("Language=en");
  eng::LogCapture Log;
  auto Screen = MakeSucceed();
  Screen->OpenZelanLauncher();
  EXPECT_TRUE(Log.contains("ZelanLauncher.exe 文件不存在！"));
  // Without a launcher to hand over to, the updater must stay open, so that the user can read the
  // tip and close the screen.
  EXPECT_FALSE(GameInstance->exitRequested());
  auto* Tips = dynamic_cast<eng::ui::TextBlock*>(Screen->getWidgetFromName("Text_SucceedTips"));
  ASSERT_NE(Tips, nullptr);
  EXPECT_FALSE(Tips->getText().isEmpty());
  // Closing only quits.
  Screen->CloseSucceedPanel();
  EXPECT_TRUE(GameInstance->exitRequested());
  GameMode->EndPlay();
}

TEST_F(ListenerScreens, AFailureShowsThePanelWithItsCodeAndItsCloseButtonEndsAtOnce) {
  Start("Language=en");
  // Start() has already put up the downloading screen; the cast also checks that it is of the
  // expected class.
  auto Screen = std::dynamic_pointer_cast<updater::UUI_DownLoadingBase>(GameMode->UpdateWidget);
  ASSERT_NE(Screen, nullptr);
  auto* Panel =
      dynamic_cast<eng::ui::CanvasPanel*>(Screen->getWidgetFromName("Panel_DownloadTips"));
  ASSERT_NE(Panel, nullptr);
  EXPECT_EQ(Panel->visibility(), eng::ui::Visibility::Collapsed);
  // Reports the failure straight to the game mode, so the panel is tested without a failing
  // download. 104 is the code of a failed unpacking and has to appear both in the field and as
  // text.
  GameMode->UpdateStep(104);
  EXPECT_EQ(Panel->visibility(), eng::ui::Visibility::SelfHitTestInvisible);
  EXPECT_EQ(Screen->FailureCode, 104);
  auto* Code = dynamic_cast<eng::ui::TextBlock*>(Screen->getWidgetFromName("Text_FailureCode"));
  ASSERT_NE(Code, nullptr);
  EXPECT_EQ(Code->getText().toString(), "104");
  auto* Close = dynamic_cast<eng::ui::Button*>(Screen->getWidgetFromName("Button_Close"));
  ASSERT_NE(Close, nullptr);
  // Fires the click handler directly, without a mouse event.
  Close->OnClicked.broadcast();
  // This button takes the forced exit, which the fixture counts, and not the normal exit request
  // that closing the success screen makes.
  EXPECT_EQ(ForcedExits, 1);
  EXPECT_FALSE(GameInstance->exitRequested());
  GameMode->EndPlay();
}

TEST_F(ListenerScreens, TheLatestVersionLeavesTheDownloadingScreenUnchanged) {
  Start("Language=en");
  auto Screen = std::dynamic_pointer_cast<updater::UUI_DownLoadingBase>(GameMode->UpdateWidget);
  ASSERT_NE(Screen, nullptr);
  // Code 2 means up to date. It is neither a failure nor a finished update, so the failure panel
  // stays hidden and no success screen is made.
  GameMode->UpdateStep(2);
  auto* Panel =
      dynamic_cast<eng::ui::CanvasPanel*>(Screen->getWidgetFromName("Panel_DownloadTips"));
  EXPECT_EQ(Panel->visibility(), eng::ui::Visibility::Collapsed);
  EXPECT_EQ(GameMode->SucceedWidget, nullptr);
  GameMode->EndPlay();
}

}  // namespace

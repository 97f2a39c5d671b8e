/*
 * Builds the whole screen as one fixed-position tree, failure panel included, then refreshes only
 * the bar and the percentage each tick. buildTree keeps pointers to those two widgets for
 * nativeTick; the others are held by the tree alone and have to be found by name. nativeTick pulls
 * the value from the game mode, so nothing has to push progress to this screen.
 */
#include "updater/content/WBP_DownLoading.h"

#include <cmath>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/Image.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/TextBlock.h"
#include "updater/ZelanLauncherListenerGameModeBase.h"

using namespace eng::ui;

namespace updater::content {

namespace {

constexpr Color kBackground{18, 22, 30, 255};
constexpr Color kPanel{30, 36, 48, 245};
constexpr Color kAccent{214, 164, 64, 255};

Text Loc(const char* Key, const char* Source) {
  return Text::localized("ZelanLauncher", Key, Source);
}

std::shared_ptr<TextBlock> MakeText(const std::string& Name, Text Value, float Size,
                                    Color Tint = Color{}) {
  auto Block = std::make_shared<TextBlock>(Name);
  Block->setText(std::move(Value));
  Block->setFontSize(Size);
  Block->setColorAndOpacity(Tint);
  return Block;
}

}  // namespace

std::shared_ptr<Widget> WBP_DownLoading::buildTree() {
  auto Root = std::make_shared<CanvasPanel>("Root");
  auto Background = std::make_shared<Image>("Image_Background");
  Background->setColorAndOpacity(kBackground);
  Root->addChildAt(Background, Rect{0, 0, 678, 485});
  Root->addChildAt(
      MakeText("Text_Title", Loc("ListenerUpdating", "Updating ZelanLauncher"), 22.f, kAccent),
      Rect{40, 150, 598, 34});
  Root->addChildAt(MakeText("Text_Hint",
                            Loc("ListenerUpdatingHint",
                                "The launcher starts again when the update is installed."),
                            14.f),
                   Rect{40, 192, 598, 24});
  Progress = std::make_shared<ProgressBar>("ProgressBar_Download");
  Progress->setFillColorAndOpacity(kAccent);
  Root->addChildAt(Progress, Rect{40, 250, 520, 14});
  Percent = MakeText("Text_Percent", Text::fromString("0%"), 14.f);
  // The box ends at 572 + 66 = 638, the title's right edge (40 + 598), and starts 12 units after
  // the bar's end at 560.
  Root->addChildAt(Percent, Rect{572, 244, 66, 24});

  // The failure panel covers the screen; it is shown by OnPatchFailed.
  auto Tips = std::make_shared<CanvasPanel>("Panel_DownloadTips");
  auto Frame = std::make_shared<Image>("Image_TipsFrame");
  Frame->setColorAndOpacity(kPanel);
  // Centred in 678 x 485: (678 - 500) / 2 = 89 and (485 - 260) / 2 = 112.5, cut to 112. The panel
  // itself sits at 0,0, so its children use screen coordinates.
  Tips->addChildAt(Frame, Rect{89, 112, 500, 260});
  Tips->addChildAt(
      MakeText("Text_FailureTitle", Loc("ListenerFailed", "The update failed"), 20.f, kAccent),
      Rect{113, 132, 452, 30});
  Tips->addChildAt(MakeText("Text_FailureBody",
                            Loc("ListenerFailedBody",
                                "Check the network and start the launcher again. Error code:"),
                            14.f),
                   Rect{113, 180, 380, 48});
  // Starts empty; no member keeps this widget, so code that fills it depends on the name.
  Tips->addChildAt(MakeText("Text_FailureCode", Text(), 14.f, kAccent), Rect{497, 180, 68, 24});
  auto Close = std::make_shared<Button>("Button_Close");
  auto Caption = MakeText("Text_Close", Loc("Close", "Close"), 14.f);
  Caption->setJustification(HAlign::Center);
  Close->setContent(Caption);
  Tips->addChildAt(Close, Rect{249, 300, 180, 40});
  Tips->setVisibility(Visibility::Collapsed);
  Root->addChildAt(Tips, Rect{0, 0, 678, 485});
  return Root;
}

void WBP_DownLoading::nativeTick(float /*DeltaSeconds*/) {
  const AZelanLauncherListenerGameModeBase* GameMode = GetGameMode();
  // Without a game mode, or before buildTree has run, there is nothing to update. Percent is
  // created right after Progress, so one check covers both.
  if (!GameMode || !Progress) return;
  const float Value = GameMode->DownLoadPercent;
  Progress->setPercent(Value);
  // Rounds down: 0.999 gives 99.9 and shows 99%, not an early 100%.
  Percent->setText(
      Text::fromString(std::to_string(static_cast<int>(std::floor(Value * 100.f))) + "%"));
}

}  // namespace updater::content

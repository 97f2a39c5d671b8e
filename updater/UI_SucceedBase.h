// UUI_SucceedBase: the native class of the success screen "WBP_Succeed". Its content class
// calls OpenZelanLauncher from its restart button and CloseSucceedPanel from its close button.
//
// OpenZelanLauncher starts "<root>/ZelanLauncher.exe" with the arguments
// "-TargetLauncherVersion=<v>" and "-ForceOpen" (each one argv element, no shell), then
// "/bin/sh <root>/ExtractListener.bat" (the path one argv element) once the downloaded
// "ZelanLauncherListener.7z" in "TempPatch/" still has its verified MD5 (a changed archive is
// logged and the batch file skipped), and quits. A missing launcher program is logged and shown
// in the optional text `Text_SucceedTips`; the screen then stays.
// Main thread only; owned by the viewport while shown.
#pragma once

#include <memory>

#include "engine/ui/UserWidget.h"

namespace eng::ui {
class TextBlock;
}

namespace updater {

class AZelanLauncherListenerGameModeBase;

class UUI_SucceedBase : public eng::ui::UserWidget {
 public:
  UUI_SucceedBase();

  // Quits without starting the launcher.
  void CloseSucceedPanel();
  void OpenZelanLauncher();
  void RequestMinimize();

 protected:
  AZelanLauncherListenerGameModeBase* GetGameMode() const;
  // The batch file may run: no listener archive is waiting, or it still has its verified MD5.
  bool ListenerArchiveMayBeUnpacked() const;

  std::shared_ptr<eng::ui::TextBlock> Text_SucceedTips;  // optional
};

}  // namespace updater

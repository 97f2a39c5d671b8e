// UUI_UpdateTips: the launcher update prompt, which starts the self-updater.
//
// The update subsystem creates it from the class registered under
// "/Game/Blueprints/UI/UpdateTips/WBP_UpdateTips.WBP_UpdateTips_C" when it finds a newer
// launcher, shows it at z-order 2 and fills it through ShowVersionAndContent (a content event).
// The prompt offers no way to keep the old launcher: Button_Ensure starts the self-updater
// "ZelanLauncherListener/ZelanLauncherListener.exe" below the launcher's root and quits; Close()
// (the prompt's close button, or too little disk space) reports the cancelled prompt and quits.
//
// The self-updater is started detached from an argv vector (ListenerCommandLine.h), never
// through a shell, and inherits no descriptor but its standard ones, so nothing of the launcher
// (its lock files, sockets) stays open in it. Starting needs 3 GiB free on the launcher's file
// system (statvfs of the launcher's root folder, the space an ordinary user may fill). When the
// self-updater is missing or cannot be started, the prompt says so and stays; the user can try
// again or close it.
//
// Threads: main thread only. Ownership: the viewport owns the prompt; the update subsystem keeps
// it as UpdateWidget.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "launcher/ui/UI_Base.h"
#include "launcher/update/LauncherUpdateWidgets.h"

namespace eng::ui {
class Button;
}

class UUI_UpdateTips : public UUI_Base, public IUpdateTipsWidget {
 public:
  // The self-updater below the launcher's root folder.
  static constexpr const char* kListenerRelativePath =
      "ZelanLauncherListener/ZelanLauncherListener.exe";
  // Free bytes the self-updater needs (3 GiB).
  static constexpr uint64_t kRequiredFreeBytes = 3221225472ull;

  UUI_UpdateTips();

  // IUpdateTipsWidget.
  const eng::CiMap<FString>& GetLanguageMap() const override { return LanguageMap; }
  // Content event: shows the version, the log's date (seconds; -1: none) and its text.
  void ShowVersionAndContent(const FString& Version, const int64_t& Date,
                             const FString& Content) override {}

  // Button_Ensure: the free-space check, then the self-updater's start and the quit.
  void OnEnsureClicked();
  // Leaves the parent, reports the cancelled prompt and quits the launcher.
  void Close() override;

  // The self-updater's arguments for the current settings and update size.
  std::vector<FString> MakeListenerArgumentsNow() const;

  // Launcher language code -> update-log language key (content fills it).
  eng::CiMap<FString> LanguageMap;
  std::shared_ptr<eng::ui::Button> Button_Ensure;

 protected:
  void nativeConstruct() override;
  // Content events for the failures the user must see; the prompt stays. Defaults: nothing.
  virtual void ShowListenerMissingTip() {}
  virtual void ShowListenerStartFailedTip() {}

 private:
  void QuitLauncher();
  bool bQuitting = false;
};

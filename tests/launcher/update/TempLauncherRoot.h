// A temporary launcher root for the update-engine tests: the folder plays the folder of the
// executable, so the project folder is <root>/ZelanLauncher/ and the settings objects are
// created afresh from the files below it. Also resets the process-wide state the update engine
// keeps (examine flag, current culture). Restores the real root when it goes away.
#pragma once

#include "engine/core/Config.h"
#include "engine/core/Paths.h"
#include "engine/ui/Localization.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "tests/support/TempDir.h"

#include <string>
#include <string_view>

class TempLauncherRoot {
 public:
  TempLauncherRoot() {
    eng::paths::setRootOverride(dir_.path());
    eng::resetAllSettingsDefaults();
    UCommonFunctionLibrary::SetExamineMode(false);
    eng::ui::Localization::get().setCurrentLanguage("en", false);
  }
  ~TempLauncherRoot() {
    UCommonFunctionLibrary::SetExamineMode(false);
    eng::ui::Localization::get().setCurrentLanguage("en", false);
    eng::paths::setRootOverride("");
    eng::resetAllSettingsDefaults();
  }
  TempLauncherRoot(const TempLauncherRoot&) = delete;
  TempLauncherRoot& operator=(const TempLauncherRoot&) = delete;

  // The root folder, without a trailing "/".
  const std::string& root() const { return dir_.path(); }
  // root() + "/" + rel.
  std::string path(std::string_view rel) const { return dir_.file(rel); }
  const test::TempDir& dir() const { return dir_; }

  // Copies a shipped file of content/Config into the project's configuration folder.
  void installShippedConfig(const std::string& name) const {
    dir_.write("ZelanLauncher/Config/" + name,
               test::readFile(std::string(ZL_SOURCE_DIR) + "/content/Config/" + name));
  }

 private:
  test::TempDir dir_;
};

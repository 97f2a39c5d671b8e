// Helpers of the widget-model tests: a temporary launcher root and small content classes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Config.h"
#include "engine/core/Paths.h"

namespace eng::ui::test {

// A fresh folder that plays the launcher root for one test; removed afterwards.
class TempRoot {
 public:
  TempRoot() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zl-ui-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    eng::paths::setRootOverride(dir_);
    eng::resetAllSettingsDefaults();
  }
  ~TempRoot() {
    eng::paths::setRootOverride("");
    eng::resetAllSettingsDefaults();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace eng::ui::test

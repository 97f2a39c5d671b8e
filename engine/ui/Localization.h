// Localization: string tables per culture, the current culture and its saved choice.
//
// String tables are JSON files "<culture>.json" in a folder (by default the project's
// Content/Localization/), read through the mounted view (engine/core/MountedFiles.h), each one
// object of namespaces, each an object of key -> text:
//   { "MainUI": { "UpdateGame": "Update Game" }, "ZelanLauncherNS": { "Exit": "exit" } }
// A look-up tries the current culture and then its parents (zh-Hant-TW, zh-Hant, zh); culture
// names compare ignoring case. A key that no table has shows its source text.
//
// The current culture is process-wide. setCurrentLanguage() switches it, saves it (when asked) as
// [Internationalization] Language= of the user's GameUserSettings config, and raises
// OnCultureChanged after the switch (only when the culture really changed). initialize() applies
// the saved language, or the system's default language when none is saved, without saving.
//
// Threads: tables and the current culture are guarded by a mutex, so Text::toString() may be
// called from any thread; setCurrentLanguage(), initialize() and OnCultureChanged belong to the
// main thread.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Config.h"
#include "engine/core/Delegate.h"

namespace eng::ui {

// [Internationalization] of the user's GameUserSettings config.
class InternationalizationSettings : public eng::SettingsObject {
 public:
  InternationalizationSettings() : SettingsObject("GameUserSettings", "Internationalization") {
    property("Language", &Language);
  }
  std::string Language;
};

class Localization {
 public:
  static Localization& get();

  // Loads every "*.json" of `folder` as the table of the culture named by the file; returns how
  // many loaded. Broken files are logged and skipped.
  int loadStringTables(const std::string& folder);
  int loadStringTables();  // the project's Content/Localization/
  bool loadStringTable(const std::string& culture, const std::string& path);
  void addString(const std::string& culture, const std::string& ns, const std::string& key,
                 const std::string& text);
  // Forgets every table and goes back to culture "en" (tests).
  void reset();
  std::vector<std::string> cultures() const;

  std::string lookup(std::string_view ns, std::string_view key, std::string_view source) const;

  std::string currentCulture() const;
  // Switches the culture; false for an empty name. With `saveToConfig` the choice is written to
  // the user settings at once.
  bool setCurrentLanguage(const std::string& culture, bool saveToConfig = true);
  // The language saved in the user settings, or empty.
  std::string savedLanguage() const;
  void initialize();

  eng::MulticastDelegate<> OnCultureChanged;

 private:
  Localization() = default;
  mutable std::mutex mutex_;
  // culture (lower case) -> "ns\x1Fkey" -> text
  std::map<std::string, std::map<std::string, std::string>> tables_;
  std::string culture_ = "en";
};

// The user's preferred interface language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG; "zh_TW.UTF-8" becomes "zh-TW"); "en-US" when none is set or it is "C" / "POSIX".
std::string systemDefaultLanguage();

}  // namespace eng::ui

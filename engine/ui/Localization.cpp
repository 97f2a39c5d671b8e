/*
 * Keeps translated texts in one process-wide object and resolves them for the current culture.
 * JSON files are merged into per-culture maps, and a lookup walks from the current culture towards
 * its parents before falling back to the source text. One mutex guards both the maps and the
 * culture name; file reading, config saving and the change broadcast run outside it. Load the
 * tables before the first text is shown, since loading raises no event.
 */
#include "engine/ui/Localization.h"

#include <cstdlib>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/MountedFiles.h"
#include "engine/core/Paths.h"
#include "engine/core/Strings.h"
#include "engine/ui/Text.h"

namespace eng::ui {

namespace {
// The unit separator keeps pairs apart that plain joining would merge, such as "ab" + "c" and "a"
// + "bc".
std::string tableKey(std::string_view ns, std::string_view key) {
  std::string k(ns);
  k.push_back('\x1F');
  k.append(key);
  return k;
}
}  // namespace

Localization& Localization::get() {
  static Localization* instance = new Localization();  // lives to the process end
  return *instance;
}

int Localization::loadStringTables(const std::string& folder) {
  int n = 0;
  for (const std::string& name : eng::mounted::listFiles(folder)) {
    if (!eng::iendsWith(name, ".json")) continue;
    if (loadStringTable(name.substr(0, name.size() - 5), eng::paths::join(folder, name))) ++n;
  }
  return n;
}

int Localization::loadStringTables() {
  return loadStringTables(eng::paths::projectContentDir() + "Localization/");
}

bool Localization::loadStringTable(const std::string& culture, const std::string& path) {
  std::string text;
  eng::Json doc;
  if (!eng::mounted::loadText(path, text) || !eng::parseJson(text, doc) || !doc.is_object()) {
    ZL_LOG(LogEngine, Warning, "String table cannot be read: %s", path);
    return false;
  }
  // Parsed into a local map first, so the lock is held only for the merge. Existing keys are
  // overwritten and the others stay, so several files can add to one culture.
  std::map<std::string, std::string> table;
  for (auto& [ns, keys] : doc.items()) {
    if (!keys.is_object()) continue;
    for (auto& [key, value] : keys.items()) {
      if (value.is_string()) table[tableKey(ns, key)] = value.get<std::string>();
    }
  }
  std::lock_guard lock(mutex_);
  auto& dst = tables_[eng::toLower(culture)];
  for (auto& [k, v] : table) dst[k] = v;
  return true;
}

void Localization::addString(const std::string& culture, const std::string& ns,
                             const std::string& key, const std::string& text) {
  std::lock_guard lock(mutex_);
  tables_[eng::toLower(culture)][tableKey(ns, key)] = text;
}

// Changes the culture without broadcasting, so listeners are not told.
void Localization::reset() {
  std::lock_guard lock(mutex_);
  tables_.clear();
  culture_ = "en";
}

std::vector<std::string> Localization::cultures() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& [c, t] : tables_) out.push_back(c);
  return out;
}

std::string Localization::lookup(std::string_view ns, std::string_view key,
                                 std::string_view source) const {
  const std::string k = tableKey(ns, key);
  std::lock_guard lock(mutex_);
  std::string c = eng::toLower(culture_);
  while (!c.empty()) {
    auto t = tables_.find(c);
    if (t != tables_.end()) {
      auto it = t->second.find(k);
      if (it != t->second.end()) return it->second;
    }
    // Cuts the last subtag: "zh-hant-tw" becomes "zh-hant", then "zh", then the loop ends. A key
    // absent from a regional table is thus still found in its parent's.
    auto dash = c.rfind('-');
    if (dash == std::string::npos) break;
    c.resize(dash);
  }
  return std::string(source);
}

std::string Localization::currentCulture() const {
  std::lock_guard lock(mutex_);
  return culture_;
}

bool Localization::setCurrentLanguage(const std::string& culture, bool saveToConfig) {
  std::string name = eng::trim(culture);
  if (name.empty()) return false;
  bool changed;
  {
    std::lock_guard lock(mutex_);
    changed = culture_ != name;
    culture_ = name;
  }
  if (saveToConfig) {
    auto& s = eng::getMutableDefault<InternationalizationSettings>();
    s.Language = name;
    s.saveConfig();
  }
  // Must stay outside the lock: a handler that refreshes its texts comes back through lookup(),
  // which takes the same non-recursive mutex.
  if (changed) OnCultureChanged.broadcast();
  return true;
}

std::string Localization::savedLanguage() const {
  return eng::trim(eng::getMutableDefault<InternationalizationSettings>().Language);
}

void Localization::initialize() {
  std::string saved = savedLanguage();
  // Passing false keeps a system default from being stored as the user's choice.
  setCurrentLanguage(saved.empty() ? systemDefaultLanguage() : saved, false);
}

std::string systemDefaultLanguage() {
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s(v);
    s = s.substr(0, s.find(':'));  // LANGUAGE is a preference list
    s = s.substr(0, s.find('.'));  // encoding
    s = s.substr(0, s.find('@'));  // modifier
    // Tested after the cuts, so "C.UTF-8" counts as "C" and the next variable is tried.
    if (s.empty() || s == "C" || s == "POSIX") continue;
    for (char& c : s) {
      if (c == '_') c = '-';
    }
    return s;
  }
  return "en-US";
}

// Resolved anew on each call, so a kept result does not follow a later culture switch.
FString Text::toString() const {
  if (!localized_) return source_;
  return Localization::get().lookup(ns_, key_, source_);
}

}  // namespace eng::ui

// Configuration files and settings objects.
//
// IniFile is one configuration file in memory: sections in file order, each holding keys in
// file order with one text value each. Section and key names compare ignoring ASCII case (the
// first spelling is kept). The parser is tolerant: it skips blank lines, comments (";" or "#"),
// lines without "=", keys before the first section and broken section headers, and takes the
// last value of a repeated key.
// Damage: a line that is not text (a NUL or control byte, invalid UTF-8, or a character that the
// decoding could not map) is skipped, and a section header without its "]" is skipped with the
// keys below it; damage() names the first such line. load() logs one warning per file and damage
// naming the file and the line. save() never replaces a damaged file without a copy: when the
// file it is about to replace is damaged, its bytes are first kept as "<name>.bad" beside it (an
// older copy of that name is replaced), and the save fails when that copy cannot be written. A
// value is stored unquoted; serialize() writes it in double quotes, with "\\", "\"", "\n", "\r" and
// "\t" escaped, when it begins or ends with a blank or a quote or holds a line break or tab, so
// every text reads back exactly and a value never spans two lines. Files are read with the
// byte-order-mark detection of eng::files::loadText and written atomically in the automatic text
// encoding of eng::files::saveText.
//
// SettingsObject is the base of a settings class: a derived class owns its values as plain
// members (with their code defaults as default member initialisers) and registers each one in
// its constructor with property(). loadConfig() layers two files over the current values:
//   1. paths::projectConfigDir() + "Default" + configName + ".ini" (shipped with the program,
//      read through the mounted view of MountedFiles.h, so a pak's copy wins over the loose one),
//   2. paths::userConfigDir() + configName + ".ini" (the user's saved copy).
// A key missing from a layer, or whose text does not parse as the property's type, leaves the
// value the layers below gave. saveConfig() rewrites only this class's section of the user's
// saved copy (other sections are kept), and keeps there only the values that differ from the
// reference: the Default file's value, or the code default where the Default file has none. So a
// value that an update ships in its Default file takes effect instead of being hidden for ever
// by an old saved copy.
//
// Text forms: bool "True"/"False" (read: true/false/1/0 in any case); integers in decimal;
// float and double as "%f" ("21600.000000") when that reads back exactly, else the shortest text
// that does; std::string as it is; DateTime "yyyy.mm.dd-hh.mm.ss" (read: that form or ticks).
//
// Threads: getMutableDefault<T>() may be called from any thread; the first call creates and
// loads the one default object of T under a lock, and later calls return the same object.
// loadConfig(), saveConfig() and every write of a property belong to the main thread.
// Properties are plain members: reading one on a worker thread while the main thread assigns it
// is a data race, which matters most for std::string values (a torn read can crash). An owner
// whose std::string property is read by worker threads publishes the value itself (for example
// an immutable copy swapped under its own lock); the launcher does so for its one such property.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/core/OrderedMap.h"
#include "engine/core/Time.h"

namespace eng {

class IniFile {
 public:
  // The first damaged line found by the last parse() or load(); line 0 when there was none.
  struct Damage {
    int line = 0;        // 1-based line number
    std::string reason;  // "not text" or "section header without \"]\""
  };

  // Replaces the content by the parsed text.
  void parse(std::string_view text);
  // Replaces the content by the file's; false (content emptied) when it cannot be read.
  bool load(const std::string& path);
  std::string serialize() const;
  // Writes serialize() atomically, creating folders.
  bool save(const std::string& path) const;

  // The value of a key, or nullptr.
  const std::string* get(std::string_view section, std::string_view key) const;
  // Sets a value, adding the section and key at the end when they are new.
  void set(std::string_view section, std::string_view key, std::string_view value);
  // Removes a key; true when it was there.
  bool remove(std::string_view section, std::string_view key);
  // Removes a section with all its keys; true when it was there.
  bool removeSection(std::string_view section);

  bool hasSection(std::string_view section) const;
  std::vector<std::string> sections() const;
  // Keys of a section in file order (empty when the section is missing).
  std::vector<std::string> keys(std::string_view section) const;
  bool empty() const { return sections_.empty(); }
  const Damage& damage() const { return damage_; }

 private:
  CiMap<CiMap<std::string>> sections_;
  Damage damage_;
};

// Reads a shipped configuration file (a Default layer) through the mounted view, so the copy in
// the last pak that holds it wins over the loose file. False (ini emptied) when neither has it.
bool loadShippedIni(IniFile& ini, const std::string& path);

class SettingsObject {
 public:
  // configName e.g. "LauncherDeveloperSettings"; section e.g.
  // "/Script/ZelanLauncher.LauncherDeveloperSettings".
  SettingsObject(std::string configName, std::string section);
  virtual ~SettingsObject() = default;
  SettingsObject(const SettingsObject&) = delete;
  SettingsObject& operator=(const SettingsObject&) = delete;

  const std::string& configName() const { return configName_; }
  const std::string& section() const { return section_; }
  // projectConfigDir() + "Default" + configName + ".ini"
  std::string defaultConfigPath() const;
  // userConfigDir() + configName + ".ini"
  std::string userConfigPath() const;

  // Layers the Default file and then the user's saved copy over the current values.
  void loadConfig();
  // Writes the values that differ from the reference into the user's saved copy; false (and an
  // error line) when the saved copy exists but cannot be read, or cannot be written.
  bool saveConfig();

 protected:
  // Registers a config property under its name; call in the derived constructor, in declaration
  // order, while the member still holds its code default. The member must outlive this object.
  void property(std::string_view name, bool* value);
  void property(std::string_view name, int32_t* value);
  void property(std::string_view name, int64_t* value);
  void property(std::string_view name, uint64_t* value);
  void property(std::string_view name, float* value);
  void property(std::string_view name, double* value);
  void property(std::string_view name, std::string* value);
  void property(std::string_view name, DateTime* value);

 private:
  using Target =
      std::variant<bool*, int32_t*, int64_t*, uint64_t*, float*, double*, std::string*, DateTime*>;
  struct Property {
    std::string name;
    Target target;
    std::string codeDefault;  // text form of the value at registration
  };
  void add(std::string_view name, Target target);

  std::string configName_;
  std::string section_;
  std::vector<Property> properties_;
};

// Called whenever a SettingsObject::saveConfig() fails, with the saved copy's path, on the
// saving thread, so the program can tell its user; an empty handler removes it. Any thread.
void setConfigSaveFailureHandler(std::function<void(const std::string& path)> handler);

// Text forms of config values (see the top of this file). The parse functions leave `out`
// unchanged and return false when the text does not parse.
std::string configValueText(bool v);
std::string configValueText(int32_t v);
std::string configValueText(int64_t v);
std::string configValueText(uint64_t v);
std::string configValueText(float v);
std::string configValueText(double v);
std::string configValueText(const std::string& v);
std::string configValueText(const DateTime& v);
bool parseConfigValue(std::string_view text, bool& out);
bool parseConfigValue(std::string_view text, int32_t& out);
bool parseConfigValue(std::string_view text, int64_t& out);
bool parseConfigValue(std::string_view text, uint64_t& out);
bool parseConfigValue(std::string_view text, float& out);
bool parseConfigValue(std::string_view text, double& out);
bool parseConfigValue(std::string_view text, std::string& out);
bool parseConfigValue(std::string_view text, DateTime& out);

namespace detail {
// The default object registered for `type`, created by `make` and loaded on first use.
SettingsObject& settingsDefault(std::type_index type, std::unique_ptr<SettingsObject> (*make)());
}  // namespace detail

// The one default object of settings class T, created and loadConfig()'d on first use.
template <class T>
T& getMutableDefault() {
  static_assert(std::is_base_of_v<SettingsObject, T>, "T must derive from eng::SettingsObject");
  return static_cast<T&>(detail::settingsDefault(
      typeid(T), []() -> std::unique_ptr<SettingsObject> { return std::make_unique<T>(); }));
}

// Tests: forgets every default object, so the next getMutableDefault<T>() creates and loads a
// new one (e.g. after a new root override). Objects handed out before stay alive until the
// process ends, so stale references do not dangle, but they are no longer the defaults.
void resetAllSettingsDefaults();

}  // namespace eng

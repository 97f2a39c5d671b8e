// The per-user registry: a small store of typed values under key paths.
//
// Keys are paths like "Software\Microsoft\Windows\CurrentVersion\Run", written with "\" between
// their parts; a leading "HKEY_CURRENT_USER\" or "HKCU\" is accepted and dropped (every key lives
// under the current user). Key paths and value names ignore ASCII case; the first spelling is
// kept. Values are strings or 32-bit numbers ("dwords").
//
// Storage: one JSON file, "$XDG_CONFIG_HOME/ZelanLauncher/registry.json" (XDG_CONFIG_HOME
// defaulting to ~/.config), readable and writable only by the user (mode 0600, its folder 0700).
// Every call reads the file afresh; a change is written to a temporary file in the same folder,
// synced and renamed over the old one, so readers see the old or the new store, never a mix.
// Changes from several processes are serialised by an flock on "<file>.lock". A file that cannot
// be parsed is moved aside to "<file>.corrupt" by the next change (reads just find nothing).
//
// Threads: any thread; every call is one locked transaction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng::os {

class Registry {
 public:
  enum class Type {
    String,  // text (UTF-8)
    Dword,   // unsigned 32-bit number
  };
  struct Value {
    Type type = Type::String;
    std::string string;
    uint32_t dword = 0;
  };

  // `filePath` empty: defaultPath(). Tests pass a file in a temp folder.
  explicit Registry(std::string filePath = {});

  static std::string defaultPath();
  const std::string& path() const { return path_; }

  bool getValue(std::string_view key, std::string_view name, Value& out) const;
  // False when the value is missing or of the other type.
  bool getString(std::string_view key, std::string_view name, std::string& out) const;
  bool getDword(std::string_view key, std::string_view name, uint32_t& out) const;
  // Creates the key when needed; replaces a value of either type. False when the store cannot be
  // written.
  bool setString(std::string_view key, std::string_view name, std::string_view value);
  bool setDword(std::string_view key, std::string_view name, uint32_t value);
  // True when the value is not there afterwards (also when it never was).
  bool deleteValue(std::string_view key, std::string_view name);
  // Deletes the key with its values and every key below it. True when none is left.
  bool deleteKey(std::string_view key);
  bool keyExists(std::string_view key) const;
  // Names of the key's values in the order they were first set.
  std::vector<std::string> valueNames(std::string_view key) const;

  // The canonical form of a key path: root prefix dropped, no empty parts.
  static std::string normalizeKey(std::string_view key);

 private:
  bool write(const std::string& text) const;
  std::string path_;
};

}  // namespace eng::os

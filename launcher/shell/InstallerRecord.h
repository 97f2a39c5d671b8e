// The installer's record "setting.ini" in the launcher's root folder.
//
// The installer creates the file; the launcher reads it and changes single values in it, and
// never creates it: the record counts as present only when it loads with at least one section,
// and only a present record is written. A change rewrites the whole file atomically (a temporary
// file renamed over it), so a crash leaves the old or the new record. A value holding a line
// break is refused, because it would end its line and add keys of its own to the file. The file
// is read in UTF-8 (with or without a byte-order mark) or UTF-16 with its byte-order mark, and
// written back in the encoding it was found in, so the installer and uninstaller keep reading it.
//
// Every use loads the file afresh; nothing is cached. Main thread (no shared state).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Config.h"
#include "engine/core/Files.h"
#include "engine/core/Strings.h"

class FInstallerRecord {
 public:
  // GetLauncherDir()/setting.ini.
  static FString GetPath();

  // Loads the record; false when it is not present.
  bool Load();
  bool IsPresent() const { return bPresent; }
  // A value of the loaded record, or null.
  const FString* Get(std::string_view Section, std::string_view Key) const;
  // A boolean value: "true", "yes", "on" (any case) or a non-zero number is true; anything else,
  // and a missing value, is false.
  bool GetBool(std::string_view Section, std::string_view Key) const;
  // The encoding the record was found in.
  eng::files::TextEncoding GetEncoding() const { return Encoding; }

  // Sets one value in the record on disk and writes it back. False when the record is not
  // present, the value holds a line break, or the file cannot be written.
  static bool WriteValue(std::string_view Section, std::string_view Key, std::string_view Value);

 private:
  eng::IniFile Ini;
  eng::files::TextEncoding Encoding = eng::files::TextEncoding::Utf8;
  bool bPresent = false;
};

/*
 * Reads and changes single values of the installer's ini file. Get() answers null until Load() has
 * succeeded, while WriteValue() works on a record of its own, so an object loaded earlier keeps
 * its old values until it is loaded again.
 */
#include "launcher/shell/InstallerRecord.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "launcher/update/CommonFunctionLibrary.h"

FString FInstallerRecord::GetPath() {
  return eng::paths::join(UCommonFunctionLibrary::GetLauncherDir(), "setting.ini");
}

bool FInstallerRecord::Load() {
  bPresent = Ini.load(GetPath()) && !Ini.sections().empty();
  return bPresent;
}

const FString* FInstallerRecord::Get(std::string_view Section, std::string_view Key) const {
  return bPresent ? Ini.get(Section, Key) : nullptr;
}

bool FInstallerRecord::WriteValue(std::string_view Section, std::string_view Key,
                                  std::string_view Value) {
  if (Value.find_first_of("\r\n") != std::string_view::npos) {
    ZL_LOG(LogTemp, Warning, "setting.ini: value of %s holds a line break and is not written",
           std::string(Key));
    return false;
  }
  FInstallerRecord Record;
  // Loaded just before the change because save() writes the whole record, and the other keys
  // should be those now on disk.
  if (!Record.Load()) return false;
  Record.Ini.set(Section, Key, Value);
  if (!Record.Ini.save(GetPath())) {
    ZL_LOG(LogTemp, Error, "setting.ini could not be written: %s", GetPath());
    return false;
  }
  return true;
}

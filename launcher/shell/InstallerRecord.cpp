#include "launcher/shell/InstallerRecord.h"

#include <cstdlib>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "launcher/update/CommonFunctionLibrary.h"

FString FInstallerRecord::GetPath() {
  return eng::paths::join(UCommonFunctionLibrary::GetLauncherDir(), "setting.ini");
}

bool FInstallerRecord::Load() {
  FString Text;
  if (eng::files::loadText(GetPath(), Text, Encoding)) {
    Ini.parse(Text);
  } else {
    Ini = eng::IniFile{};
  }
  bPresent = !Ini.sections().empty();
  return bPresent;
}

bool FInstallerRecord::GetBool(std::string_view Section, std::string_view Key) const {
  const FString* Value = Get(Section, Key);
  if (!Value) return false;
  const FString Text = eng::trim(*Value);
  if (eng::iequals(Text, "true") || eng::iequals(Text, "yes") || eng::iequals(Text, "on")) {
    return true;
  }
  // A number: its leading digits, as the engine's text-to-number conversion reads them.
  return std::atoll(Text.c_str()) != 0;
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
  if (!Record.Load()) return false;
  Record.Ini.set(Section, Key, Value);
  if (!eng::files::saveTextAs(GetPath(), Record.Ini.serialize(), Record.Encoding)) {
    ZL_LOG(LogTemp, Error, "setting.ini could not be written: %s", GetPath());
    return false;
  }
  return true;
}

// Start at logon: the registry's "Run" value of a program, and its desktop equivalent.
//
// setRunValue() stores the program's path as the value `name` under
// "Software\Microsoft\Windows\CurrentVersion\Run" of the per-user registry (Registry.h) and writes
// "<autostart folder>/<name>.desktop", the entry the desktop session starts at logon;
// deleteRunValue() removes both. The autostart folder is "$XDG_CONFIG_HOME/autostart"
// (XDG_CONFIG_HOME defaulting to ~/.config).
//
// The entry's Exec line holds the path as one argument, quoted by the desktop-entry rules: inside
// double quotes, '"', '`', '$' and '\' get a backslash, and each backslash of that text is doubled
// again by the string escaping of the file; '%' becomes "%%". A path with a line break or another
// control character cannot be written as one line and is refused (nothing is changed).
//
// Threads: any thread; the registry change is one locked transaction and the entry is written
// atomically (temporary file renamed over it).
#pragma once

#include <string>
#include <string_view>

#include "engine/os/Registry.h"

namespace eng::os::autostart {

inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The autostart folder, without a trailing "/".
std::string autostartDir();
std::string desktopFilePath(std::string_view name);

// The Exec-line form of one argument (quoted only when it needs it).
std::string quoteExecArgument(std::string_view argument);
// The whole desktop entry for the program at `programPath`.
std::string desktopEntry(std::string_view name, std::string_view programPath);

// Registry value and desktop entry; false when the path is refused or either cannot be written.
bool setRunValue(Registry& registry, std::string_view name, std::string_view programPath);
// True when neither is left afterwards.
bool deleteRunValue(Registry& registry, std::string_view name);

}  // namespace eng::os::autostart

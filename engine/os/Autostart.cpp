/*
 * Registers a program to start at logon in two places, a registry value and a desktop entry file,
 * and removes both again. setRunValue() checks its input, stores the value and writes the text
 * from desktopEntry(), which quotes the path through quoteExecArgument(). Setting and deleting
 * both find the file through desktopFilePath(), so they must be given the same name.
 */
#include "engine/os/Autostart.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Strings.h"
#include "engine/os/UserFolders.h"

namespace eng::os::autostart {

std::string autostartDir() {
  return configHome() + "/autostart";
}

std::string desktopFilePath(std::string_view name) {
  return autostartDir() + "/" + std::string(name) + ".desktop";
}

std::string quoteExecArgument(std::string_view argument) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  bool needsQuotes = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
  std::string out;
  if (needsQuotes) out += '"';
  for (char c : argument) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    // With quotes, /a b$c becomes "/a b\\$c". A backslash in the path comes out as four: two from
    // here and two from the branch below.
    if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) {
      // The quoting rule's backslash, itself escaped by the file's string rule.
      out += "\\\\";
    }
    if (c == '\\') {
      out += "\\\\";
      continue;
    }
    out += c;
  }
  if (needsQuotes) out += '"';
  return out;
}

std::string desktopEntry(std::string_view name, std::string_view programPath) {
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + std::string(name) + "\n";
  text += "Exec=" + quoteExecArgument(programPath) + "\n";
  text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

bool setRunValue(Registry& registry, std::string_view name, std::string_view programPath) {
  // The name becomes both a file name and a line of the entry, so it may hold neither '/' nor a
  // line break.
  if (programPath.empty() || eng::hasControlCharacter(programPath) ||
      eng::hasControlCharacter(name) || name.find('/') != std::string_view::npos) {
    ZL_LOG(LogEngine, Warning, "Start at logon: refused program path or name");
    return false;
  }
  const bool stored = registry.setString(kRunKey, name, programPath);
  const bool written =
      eng::files::writeAtomic(desktopFilePath(name), desktopEntry(name, programPath));
  if (!written) ZL_LOG(LogEngine, Warning, "Start at logon: %s not written", desktopFilePath(name));
  return stored && written;
}

bool deleteRunValue(Registry& registry, std::string_view name) {
  // Both removals are tried before the results are combined, so a failure of one does not skip the
  // other.
  const bool deleted = registry.deleteValue(kRunKey, name);
  const std::string path = desktopFilePath(name);
  const bool removed = !eng::files::exists(path) || eng::files::remove(path);
  return deleted && removed;
}

}  // namespace eng::os::autostart

/*
 * Registers a program as handler of a URI scheme in two places: the registry store and the
 * desktop's own handler database. registerUriScheme() checks its input, then writes the registry
 * values, the desktop entry and the default-handler setting in that order, and reports each step
 * separately. The small functions before it build the names and texts it writes.
 */
#include "engine/os/UriScheme.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Strings.h"
#include "engine/os/Autostart.h"
#include "engine/os/Process.h"
#include "engine/os/UserFolders.h"

namespace eng::os::urischeme {
bool isValidScheme(std::string_view scheme) {
  // The cast matters: isalpha() is undefined for negative char values, which non-ASCII bytes can
  // be.
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (char c : scheme) {
    const auto b = static_cast<unsigned char>(c);
    if (!std::isalnum(b) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string applicationsDir() {
  return dataHome() + "/applications";
}

std::string handlerFileName(std::string_view scheme) {
  return "zelan-" + std::string(scheme) + ".desktop";
}

std::string commandText(std::string_view programPath) {
  return "\"" + std::string(programPath) + "\" \"%1\"";
}

std::string handlerEntry(std::string_view scheme, std::string_view programPath) {
  std::string text = "[Desktop Entry]\nType=Application\nName=ZelanLauncher\n";
  // %u stays outside the quoted program path because field codes may not stand inside a quoted
  // argument of an Exec line.
  text += "Exec=" + autostart::quoteExecArgument(programPath) + " %u\n";
  text += "MimeType=x-scheme-handler/" + std::string(scheme) + ";\n";
  text += "NoDisplay=true\nTerminal=false\n";
  return text;
}

Result registerUriScheme(Registry& registry, std::string_view scheme,
                         std::string_view programPath) {
  Result result;
  if (!isValidScheme(scheme) || programPath.empty() || eng::hasControlCharacter(programPath)) {
    ZL_LOG(LogEngine, Warning, "URI scheme: refused scheme or program path");
    return result;
  }
  const std::string key = "Software\\Classes\\" + std::string(scheme);
  // The chain stops at the first failed write, but the desktop steps below run even so.
  result.registry =
      registry.setString(key, "URL Protocol", "") &&
      registry.setString(key, "", "URL:" + std::string(scheme) + " Protocol") &&
      registry.setString(key + "\\shell\\open\\command", "", commandText(programPath));

  const std::string file = handlerFileName(scheme);
  result.handlerEntry =
      eng::files::writeAtomic(applicationsDir() + "/" + file, handlerEntry(scheme, programPath));
  // xdg-mime is given this entry by file name, so without the entry there is nothing to make the
  // default.
  if (!result.handlerEntry) return result;
  const RunResult mime = runToCompletion(
      {"xdg-mime", "default", file, "x-scheme-handler/" + std::string(scheme)}, 10.0);
  // The exit code counts only if the program started and finished in time.
  result.defaultHandler = mime.started && !mime.timedOut && mime.exitCode == 0;
  if (!result.defaultHandler) {
    ZL_LOG(LogEngine, Warning, "URI scheme: xdg-mime did not register %s: %s", std::string(scheme),
           mime.started ? mime.output : mime.error);
  }
  return result;
}

}  // namespace eng::os::urischeme

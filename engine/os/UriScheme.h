// URI schemes: the registry's scheme class of a program, and its desktop equivalent.
//
// registerUriScheme() writes the registry key "Software\Classes\<scheme>" of the per-user registry
// (Registry.h): the value "URL Protocol" (empty), the default value "URL:<scheme> Protocol" and
// the default value of its subkey "shell\open\command", which names the program and the address
// ("\"<program>\" \"%1\""). The desktop's equivalent is a handler entry
// "<data home>/applications/zelan-<scheme>.desktop" with MimeType x-scheme-handler/<scheme> and an
// Exec line that passes the address as one argument, made the scheme's default handler with
// `xdg-mime default` (started from an argument vector, never through a shell). The data home is
// $XDG_DATA_HOME, defaulting to ~/.local/share.
//
// Only schemes of the address syntax are accepted (a letter, then letters, digits, "+", "-" and
// "."), because the scheme becomes part of a file name and a MIME type. Default values of
// registry keys are stored under the value name "".
//
// Threads: any thread; it may block for up to the xdg-mime time-out (10 s).
#pragma once

#include <string>
#include <string_view>

#include "engine/os/Registry.h"

namespace eng::os::urischeme {

struct Result {
  bool registry = false;        // the scheme's registry key and its command were written
  bool handlerEntry = false;    // the desktop handler entry was written
  bool defaultHandler = false;  // xdg-mime made it the scheme's default handler
};

bool isValidScheme(std::string_view scheme);
std::string applicationsDir();
std::string handlerFileName(std::string_view scheme);  // "zelan-<scheme>.desktop"
// The registry command text: the program in double quotes, a blank, "%1" in double quotes.
std::string commandText(std::string_view programPath);
std::string handlerEntry(std::string_view scheme, std::string_view programPath);

Result registerUriScheme(Registry& registry, std::string_view scheme, std::string_view programPath);

}  // namespace eng::os::urischeme

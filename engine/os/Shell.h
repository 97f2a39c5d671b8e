// Opening a URL or a file with the desktop's default handler.
//
// The opener program ("xdg-open" unless changed) is started detached with exactly two arguments,
// the program and the target, through the process layer (no shell), so the target cannot turn
// into options or commands. Only http, https and file URLs and paths of existing files or folders
// are opened; anything else (other schemes, text beginning with "-", control characters) is
// refused. An existing relative path is made absolute first.
//
// Threads: any thread. The opener program setting is process-wide.
#pragma once

#include <string>

namespace eng::os {

// Opens `target`; true when the opener was started (not whether the desktop found a handler).
bool openWithDefaultHandler(const std::string& target);

// The program that opens targets; tests point it at a script of their own. Empty restores
// "xdg-open".
void setOpenerProgram(std::string program);
std::string openerProgram();

}  // namespace eng::os

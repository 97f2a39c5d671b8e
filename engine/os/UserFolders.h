// The current user's folders, as the desktop conventions name them.
//
// homeFolder(): $HOME when it is absolute, else the password database's entry, else "/".
// configHome(): $XDG_CONFIG_HOME when absolute, else homeFolder() + "/.config".
// dataHome(): $XDG_DATA_HOME when absolute, else homeFolder() + "/.local/share".
// runtimeFolder(): the per-user folder of locks and sockets: $XDG_RUNTIME_DIR when it is an
// absolute, real folder (no symlink) of ours that nobody else may write into (mode 0700 or
// stricter), else "/tmp/zelan-<uid>", created with mode 0700, checked to be a real folder owned
// by us and closed to others again if somebody opened it. Empty (and logged) when no safe folder
// can be had. No trailing "/".
// Read afresh on every call (tests point the variables at temp folders). Any thread.
#pragma once

#include <string>

namespace eng::os {

std::string homeFolder();
std::string configHome();
std::string dataHome();
std::string runtimeFolder();

}  // namespace eng::os

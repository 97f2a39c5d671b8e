// The current user's folders, as the desktop conventions name them.
//
// homeFolder(): $HOME when it is absolute, else the password database's entry, else "/".
// configHome(): $XDG_CONFIG_HOME when absolute, else homeFolder() + "/.config".
// dataHome(): $XDG_DATA_HOME when absolute, else homeFolder() + "/.local/share".
// Read afresh on every call (tests point the variables at temp folders). Any thread.
#pragma once

#include <string>

namespace eng::os {

std::string homeFolder();
std::string configHome();
std::string dataHome();

}  // namespace eng::os

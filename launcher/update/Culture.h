// The engine's current culture name (for example "en", "zh-Hant", "fr").
//
// A small process-wide holder until the localisation layer owns the culture: the UI sets it when
// the user picks a language, the update engine reads it to map it to the launcher's language
// codes. Both functions take a mutex, so any thread may call them. The value starts as "en".
#pragma once

#include <string>

namespace eng::culture {

std::string GetCurrentCultureName();
void SetCurrentCultureName(std::string name);

}  // namespace eng::culture

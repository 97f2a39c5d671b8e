/*
 * Builds version strings by rearranging split parts or formatting a list entry's numbers.
 */
#include "launcher/update/GameVersionText.h"

#include <string>
#include <vector>

FString SwapFirstTwoVersionParts(const FString& version, std::size_t parts) {
  const std::vector<std::string> p = eng::split(version, ".", false);
  // Passing this test also guarantees that p[1] and each p[i] below exist.
  if (parts < 2 || p.size() < parts) return version;
  FString out = p[1] + "." + p[0];
  for (std::size_t i = 2; i < parts; ++i) out += "." + p[i];
  return out;
}

FString FullVersionText(const FVersionInfo& info) {
  return eng::format("%d.%d.%d.%d", info.Major, info.Minor, info.Revamp, info.PatchKey);
}

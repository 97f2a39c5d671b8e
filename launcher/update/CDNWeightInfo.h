// One entry of a weighted CDN table, as the CDN-table events supply it. Plain value; its JSON
// form (the shipped CDN tables) has the members CDNPath, IsGlobal and Weight.
#pragma once

#include "engine/core/Json.h"
#include "engine/core/Strings.h"

#include <cstdint>

struct FCDNWeightInfo {
  FString CDNPath;        // CDN base address
  bool IsGlobal = false;  // belongs to the overseas CDN set
  int32_t Weight = 0;     // selection weight

  bool operator==(const FCDNWeightInfo&) const = default;
};
ZL_JSON_FIELDS(FCDNWeightInfo, CDNPath, IsGlobal, Weight)

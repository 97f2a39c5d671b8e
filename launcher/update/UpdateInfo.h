// One update log of the launcher, by language. Plain value.
#pragma once

#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"

#include <cstdint>

struct FUpdateInfo {
  eng::CiMap<FString> UpdateLog;  // language key -> log text
  FString UpdateLogVersion;       // version label of the log
  int64_t UpdateTime = 0;         // seconds
  int32_t IncrementId = 0;        // the log's id
};

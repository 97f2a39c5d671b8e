// The analytics properties of the pre-download's end event "game_predownload_end".
//
// Success: {"game_version", "is_success": "0", "download_time", "package_size", "language"}.
// Failure: {"game_version", "is_success": "1", "fail_reason", "download_time", "package_size",
// "language"}. "download_time" is a number (whole seconds since the start), the other values are
// strings. The start event "game_predownload_start" has the properties of the game download's
// start event (MakeGameDownloadStartProperties). Pure functions.
#pragma once

#include "engine/core/Strings.h"
#include "engine/core/Time.h"

#include <cstdint>

inline constexpr const char* kPreDownloadStartEventName = "game_predownload_start";
inline constexpr const char* kPreDownloadEndEventName = "game_predownload_end";

struct FPreDownloadEventInfo {
  FString GameVersion;          // GetCurrentGameVersion
  FString Language;             // GetCurrentLanguage
  int64_t PackageSize = 0;      // PreGameTotalSize
  eng::DateTime DownloadStart;  // PreDownloadStartTime; ticks 0: no pre-download was started
};

// `failReason` is used only when !bSuccess.
FString MakePreDownloadEndProperties(const FPreDownloadEventInfo& info, bool bSuccess,
                                     const FString& failReason, eng::DateTime now);

// The analytics properties of the game download's start and end events.
//
// The download start event ("gamehall_update_start" / "game_download_start") and the end event
// ("gamehall_update_end" / "game_download_end", sent at a failed check chain, a failed or
// finished extraction) carry one condensed JSON object. FGameDownloadEventInfo is what the
// update subsystem knows when it builds them; it is a plain value, so the extraction thread
// works on its own copy. The functions are pure (the time comes in as an argument).
#pragma once

#include <cstdint>

#include "engine/core/Json.h"
#include "engine/core/Strings.h"
#include "engine/core/Time.h"

struct FGameDownloadEventInfo {
  bool bGameUpdate = false;     // the game was installed when the download started
  FString PackageId;            // GetNewGameVersion, sent only with bGameUpdate
  FString GameVersion;          // GetCurrentGameVersion (end) / the reordered setting (start)
  FString Language;             // GetCurrentLanguage
  int64_t PackageSize = 0;      // GameTotalSize
  eng::DateTime DownloadStart;  // ticks 0: no download was started in this run
};

// "gamehall_update_end" when the game was installed at the start, else "game_download_end".
FString GameDownloadEndEventName(bool bGameUpdate);
// "gamehall_update_start" / "game_download_start".
FString GameDownloadStartEventName(bool bGameUpdate);

// {"package_id"?, "package_size", "game_version", "language"}, all strings.
FString MakeGameDownloadStartProperties(const FGameDownloadEventInfo& info, bool bWithPackageId);
// {"package_id"?, "game_version", "is_success", "fail_reason", "download_time", "package_size",
// "language"}; "download_time" is the whole seconds since DownloadStart (0 when it is unset).
FString MakeGameDownloadEndProperties(const FGameDownloadEventInfo& info, bool bSuccess,
                                      const FString& failReason, eng::DateTime now);
// The tail both download end events share: appends "download_time" (whole seconds since
// downloadStart, 0 when it is unset), "package_size" and "language" to props and writes it.
FString FinishDownloadEndProperties(eng::Json& props, eng::DateTime downloadStart,
                                    int64_t packageSize, const FString& language,
                                    eng::DateTime now);

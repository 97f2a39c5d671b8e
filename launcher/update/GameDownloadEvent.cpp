/*
 * Builds event names and condensed JSON property strings for a game download's start and end. The
 * start object is filled and written in one function; the end object is begun by
 * MakeGameDownloadEndProperties and handed to FinishDownloadEndProperties, which appends to the
 * caller's object and serializes it. No state is kept between calls.
 */
#include "launcher/update/GameDownloadEvent.h"

#include "engine/core/Json.h"

FString GameDownloadEndEventName(bool bGameUpdate) {
  return bGameUpdate ? "gamehall_update_end" : "game_download_end";
}

FString GameDownloadStartEventName(bool bGameUpdate) {
  return bGameUpdate ? "gamehall_update_start" : "game_download_start";
}

FString MakeGameDownloadStartProperties(const FGameDownloadEventInfo& info, bool bWithPackageId) {
  eng::Json props = eng::Json::object();
  if (bWithPackageId) props["package_id"] = info.PackageId;
  props["package_size"] = eng::format("%lld", static_cast<long long>(info.PackageSize));
  props["game_version"] = info.GameVersion;
  props["language"] = info.Language;
  return eng::writeJsonCondensed(props);
}

FString MakeGameDownloadEndProperties(const FGameDownloadEventInfo& info, bool bSuccess,
                                      const FString& failReason, eng::DateTime now) {
  eng::Json props = eng::Json::object();
  if (info.bGameUpdate) props["package_id"] = info.PackageId;
  props["game_version"] = info.GameVersion;
  props["is_success"] = bSuccess ? "0" : "1";
  props["fail_reason"] = failReason;
  return FinishDownloadEndProperties(props, info.DownloadStart, info.PackageSize, info.Language,
                                     now);
}

FString FinishDownloadEndProperties(eng::Json& props, eng::DateTime downloadStart,
                                    int64_t packageSize, const FString& language,
                                    eng::DateTime now) {
  // The tick difference is divided as an integer, so 2.9 seconds are sent as 2. An unset start
  // keeps the 0 instead of yielding the whole tick count of now.
  int64_t seconds = 0;
  if (downloadStart.ticks != 0) {
    seconds = (now - downloadStart).ticks / eng::Timespan::kTicksPerSecond;
  }
  props["download_time"] = seconds;
  props["package_size"] = eng::format("%lld", static_cast<long long>(packageSize));
  props["language"] = language;
  return eng::writeJsonCondensed(props);
}

#include "launcher/update/PreDownloadEvent.h"

#include "engine/core/Json.h"

FString MakePreDownloadEndProperties(const FPreDownloadEventInfo& info, bool bSuccess,
                                     const FString& failReason, eng::DateTime now) {
  eng::Json props = eng::Json::object();
  props["game_version"] = info.GameVersion;
  props["is_success"] = bSuccess ? "0" : "1";
  if (!bSuccess) props["fail_reason"] = failReason;
  int64_t seconds = 0;
  if (info.DownloadStart.ticks != 0) {
    seconds = (now - info.DownloadStart).ticks / eng::Timespan::kTicksPerSecond;
  }
  props["download_time"] = seconds;
  props["package_size"] = eng::format("%lld", static_cast<long long>(info.PackageSize));
  props["language"] = info.Language;
  return eng::writeJsonCondensed(props);
}

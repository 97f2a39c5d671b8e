/*
 * Builds the fields particular to the pre-download's end event and leaves the shared ones to
 * FinishDownloadEndProperties, which returns the final text.
 */
#include "launcher/update/PreDownloadEvent.h"

#include "engine/core/Json.h"
#include "launcher/update/GameDownloadEvent.h"

FString MakePreDownloadEndProperties(const FPreDownloadEventInfo& info, bool bSuccess,
                                     const FString& failReason, eng::DateTime now) {
  eng::Json props = eng::Json::object();
  props["game_version"] = info.GameVersion;
  // Reversed against a usual flag: "0" is success, "1" failure.
  props["is_success"] = bSuccess ? "0" : "1";
  if (!bSuccess) props["fail_reason"] = failReason;
  return FinishDownloadEndProperties(props, info.DownloadStart, info.PackageSize, info.Language,
                                     now);
}

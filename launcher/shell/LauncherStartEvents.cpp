/*
 * Turns plain start-up values into what the launcher's analytics set-up needs: a click id, channel
 * ids, a timestamp and condensed JSON strings. Nothing here is kept between calls except the two
 * compiled patterns, so the functions can be called in any order. The click id links them: an
 * empty one, meaning none was found, is still written by one attribute builder and left out by the
 * other.
 */
#include "launcher/shell/LauncherStartEvents.h"

#include <regex>

#include "engine/core/DateTimeParse.h"
#include "engine/core/Json.h"

FString GetInstallerClickId(const FString& InstallExeName) {
  // Function-local statics are compiled once, on the first call, and their initialisation is
  // thread-safe.
  static const std::regex Pattern(R"(clickid_([^.]+)\.exe)");
  static const std::regex Safe(R"([A-Za-z0-9_-]+)");
  std::smatch Match;
  if (!std::regex_search(InstallExeName, Match, Pattern)) return {};
  FString ClickId = Match[1].str();
  // regex_match must cover the whole id, while the search above accepts a hit anywhere in the
  // name. "setup_clickid_ab-12.exe" gives "ab-12"; "clickid_ab (1).exe" is found as "ab (1)" and
  // rejected here for its space and brackets.
  if (!std::regex_match(ClickId, Safe)) return {};
  return ClickId;
}

FLauncherChannelIds GetLauncherChannelIds(const FString& SDKChannel) {
  if (eng::iequals(SDKChannel, "Epic")) return {"295", "10539", ""};
  if (eng::iequals(SDKChannel, "osdelivery")) return {"240", "10549", "307"};
  if (eng::iequals(SDKChannel, "Google")) return {"315", "10559", ""};
  // An empty or unknown channel ends here too, and shares its first id with "osdelivery".
  return {"240", "10377", ""};
}

int64_t GetInstallTimeSeconds(const FString* InstallStartTime) {
  eng::DateTime Start;
  // The null test must come first, as the parse dereferences the pointer. "1970-01-01 00:01:30"
  // would give 90; a result of 0 can mean the epoch itself or a failure.
  if (!InstallStartTime || !eng::parseDateTime(*InstallStartTime, Start)) return 0;
  // Integer division truncates toward zero, also for a time before 1970.
  return (Start.ticks - eng::DateTime::kUnixEpochTicks) / eng::Timespan::kTicksPerSecond;
}

FString MakeAllEventAttribute(const FString& ClickId) {
  eng::Json Object = eng::Json::object();
  Object["#click_id"] = ClickId;
  return eng::writeJsonCondensed(Object);
}

FString MakePublicAttribute(const FString& DeviceKey, const FString& ClickId) {
  eng::Json Object = eng::Json::object();
  Object["#device_key"] = DeviceKey;
  // An empty id leaves the key out here, whereas MakeAllEventAttribute() writes it with an empty
  // value.
  if (!ClickId.empty()) Object["#click_id"] = ClickId;
  return eng::writeJsonCondensed(Object);
}

FString MakeUpdateStarterOpenProperties(const FString& TargetLauncherVersion,
                                        const FString& Language) {
  eng::Json Props = eng::Json::object();
  Props["starter_version"] = TargetLauncherVersion;
  Props["language"] = Language;
  return eng::writeJsonCondensed(Props);
}

FString MakeStarterInstallEndProperties(const FString& LauncherVersion, int64_t InstallTime,
                                        const FString& Language) {
  eng::Json Props = eng::Json::object();
  Props["is_success"] = "0";
  Props["fail_reason"] = "";
  Props["starter_version"] = LauncherVersion;
  Props["install_time"] = InstallTime;
  Props["language"] = Language;
  return eng::writeJsonCondensed(Props);
}

FString MakeStarterOpenProperties(bool bFirstOpen, const FString& LauncherVersion,
                                  const FString& Language) {
  eng::Json Props = eng::Json::object();
  Props["is_first"] = bFirstOpen ? "1" : "0";
  Props["starter_version"] = LauncherVersion;
  Props["language"] = Language;
  return eng::writeJsonCondensed(Props);
}

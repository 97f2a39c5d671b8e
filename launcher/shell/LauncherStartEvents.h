// The pieces of the launcher's analytics set-up that do not need the SDK: the installer's click
// id, the channel ids of the distribution channel, the install time and the property objects of
// the start events and attributes.
//
// Property objects are built with the JSON library and printed condensed, keys in the order the
// log service expects; values are strings except "install_time", a number. Pure functions, any
// thread.
#pragma once

#include <cstdint>

#include "engine/core/Strings.h"

// The click id in an installer's file name: the first group of the first match of
// "clickid_([^.]+)\.exe". Empty without a match, and also when the id holds anything but ASCII
// letters, digits, "_" and "-" (it is sent to the log service and handed to the game).
FString GetInstallerClickId(const FString& InstallExeName);

// The channel ids the SDK reports for a distribution channel (compared ignoring case).
struct FLauncherChannelIds {
  FString ChannelId;
  FString AppChannelId;
  FString ImgChannelId;
};
FLauncherChannelIds GetLauncherChannelIds(const FString& SDKChannel);

// Whole seconds from 1970-01-01 00:00:00 to the date and time written in InstallStartTime (no
// time-zone conversion; a fraction of a second is dropped toward zero). 0 when the value is
// missing or not a date and time.
int64_t GetInstallTimeSeconds(const FString* InstallStartTime);

// {"#click_id": ClickId}
FString MakeAllEventAttribute(const FString& ClickId);
// {"#device_key": DeviceKey, "#click_id": ClickId}; "#click_id" only with a click id.
FString MakePublicAttribute(const FString& DeviceKey, const FString& ClickId);

// "update_starter_open": {"starter_version", "language"}.
FString MakeUpdateStarterOpenProperties(const FString& TargetLauncherVersion,
                                        const FString& Language);
// "starter_install_end": {"is_success": "0", "fail_reason": "", "starter_version",
// "install_time" (number), "language"}.
FString MakeStarterInstallEndProperties(const FString& LauncherVersion, int64_t InstallTime,
                                        const FString& Language);
// "starter_open": {"is_first": "1" or "0", "starter_version", "language"}.
FString MakeStarterOpenProperties(bool bFirstOpen, const FString& LauncherVersion,
                                  const FString& Language);

// Build profile of the analytics SDK.
//
// One source tree, two builds: the launcher's (target `analytics`) and the self-updater's older,
// smaller one (target `analytics_listener`, compiled with ZL_QUILL_LISTENER=1). What the older
// build lacks is absent from its headers, so a caller of the wrong build fails to compile rather
// than at run time. Never link both builds into one program: they define the same classes.
#pragma once

#ifndef ZL_QUILL_LISTENER
#define ZL_QUILL_LISTENER 0
#endif

namespace quill {

// True in the launcher's build, false in the self-updater's.
inline constexpr bool kLauncherBuild = !ZL_QUILL_LISTENER;

// The version this build reports in "#sdk_version" and GetSDKVersion.
inline constexpr const char* kSdkVersion = ZL_QUILL_LISTENER ? "1.3.5" : "1.4.1";
inline constexpr const char* kSdkType = "ue-Launcher";
inline constexpr const char* kPlatform = "CLIENT";
inline constexpr const char* kOs = "WINDOWS";
inline constexpr const char* kNetworkType = "wifi";
inline constexpr const char* kDataSource = "native_sdk";

}  // namespace quill

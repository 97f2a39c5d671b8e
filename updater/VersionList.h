// The self-updater's build of the version list "VersionList.json": entries by integer key in
// file order, each with its version text parts, patch version, full-package flag and the MD5s of
// the two archives of a base version. Read with the engine's JSON mapping (member names ignoring
// case, unknown members ignored, missing ones left at their defaults). Plain values; reentrant.
#pragma once

#include <cstdint>

#include "engine/core/Json.h"
#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "launcher/update/RemoteDocument.h"

namespace updater {

struct FVersionInfo {
  int32_t Major = 0;            // first part of the version text
  int32_t Minor = 0;            // second part
  int32_t Revamp = 0;           // third part
  int32_t PatchVersion = 0;     // compared with the installed patch version
  bool bBaseVersion = false;    // delivered as the full package of two archives
  FString LauncherMD5;          // MD5 of "ZelanLauncher.7z" of this base version
  FString LauncherListenerMD5;  // MD5 of "ZelanLauncherListener.7z" of this base version

  bool operator==(const FVersionInfo&) const = default;
};
ZL_JSON_FIELDS(FVersionInfo, Major, Minor, Revamp, PatchVersion, bBaseVersion, LauncherMD5,
               LauncherListenerMD5)

struct FVersionList {
  eng::OrderedMap<int32_t, FVersionInfo> VersionList;

  bool operator==(const FVersionList&) const = default;
};
ZL_JSON_FIELDS(FVersionList, VersionList)

// Parses a version list. False when the text is not a JSON object or a value cannot be
// converted (Out may then hold what was read before the failure).
bool ReadVersionListJson(const FString& Text, FVersionList& Out,
                         ERefusalLog Log = ERefusalLog::Reader);

}  // namespace updater

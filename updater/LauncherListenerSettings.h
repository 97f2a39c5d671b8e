// The self-updater's settings: CDN bases, the branch word, the CDN-table flags and the public key
// that release lists are signed with, in the config section
// "/Script/ZelanLauncherListener.LauncherListenerSettings" of the "LauncherListenerSettings" files.
//
// There is one live object, the class default object returned by GetListenerSettings(); the
// self-updater reads it on the main thread. `CDN` is rewritten in memory by every CDN choice and
// never saved. Address defaults are empty: the shipped Default ini and the deployment give them.
#pragma once

#include "engine/core/Config.h"
#include "engine/core/Strings.h"

namespace updater {

class ULauncherListenerSettings : public eng::SettingsObject {
 public:
  ULauncherListenerSettings();

  // Take the overseas entries of the external CDN table.
  bool bGlobalPak = false;
  // Not read by the self-updater (the analytics SDK has its own settings).
  bool bDebugQuillSDK = true;
  // True: the CDN table comes from GetExternalCDNData, false: from GetInternalCDNData.
  bool RealCDN = false;
  // Branch folder in every remote path.
  FString PakBranch = "Trunk";
  // The current CDN base; set by the CDN choice.
  FString CDN;
  // CDN base while the marker "IntervalVersion.txt" exists.
  FString InternalCDN;
  // CDN base while only the marker "IntervalVersion2.txt" exists.
  FString InternalCDN2;
  // Not read by the self-updater.
  bool bShowLogInShipping = false;
  // Base64 of the raw 32-byte Ed25519 key that signs "VersionList.json" and the pak lists. Empty:
  // the lists are taken unsigned (with one warning a run).
  FString UpdatePublicKey;
};

// The class default object (created and loaded on first use). Never null.
ULauncherListenerSettings* GetListenerSettings();

}  // namespace updater

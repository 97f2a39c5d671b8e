/*
 * Binds each config key to the member of the same name through property(), and hands out the
 * shared class default object, so a write through the returned pointer is seen by later callers
 * too.
 */
#include "updater/LauncherListenerSettings.h"

namespace updater {

ULauncherListenerSettings::ULauncherListenerSettings()
    : eng::SettingsObject("LauncherListenerSettings",
                          "/Script/ZelanLauncherListener.LauncherListenerSettings") {
  property("bGlobalPak", &bGlobalPak);
  property("bDebugQuillSDK", &bDebugQuillSDK);
  property("RealCDN", &RealCDN);
  property("PakBranch", &PakBranch);
  property("CDN", &CDN);
  property("InternalCDN", &InternalCDN);
  property("InternalCDN2", &InternalCDN2);
  property("bShowLogInShipping", &bShowLogInShipping);
  property("UpdatePublicKey", &UpdatePublicKey);
}

ULauncherListenerSettings* GetListenerSettings() {
  return &eng::getMutableDefault<ULauncherListenerSettings>();
}

}  // namespace updater

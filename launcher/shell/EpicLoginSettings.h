// Settings of the store login hand-off, in the config section
// "/Script/ZelanLauncher.EpicLoginSettings" of the "EpicLoginSettings" files.
//
// The deployment supplies every value (the shipped Default ini or the user's copy); all four are
// empty in the code, and the login is skipped (with one warning) while any of them is empty or a
// host does not use https. The client credential is a secret: it is only ever sent in the
// Authorization header of the token request to ApiHost and never logged.
//
// There is one live object, the class default returned by GetEpicLoginSettings(); main thread.
#pragma once

#include "engine/core/Config.h"
#include "engine/core/Strings.h"

class UEpicLoginSettings : public eng::SettingsObject {
 public:
  UEpicLoginSettings();

  // OAuth client id of the launcher (letters and digits); also names the URI scheme "eos.<id>".
  FString ClientId;
  // Base64 text of "<client id>:<client secret>", sent as "Authorization: Basic <credential>".
  FString ClientCredential;
  // Account service API host with its scheme, e.g. "https://api.example"; the token endpoint is
  // below it.
  FString ApiHost;
  // Account service web host with its scheme; the authorisation page is below it.
  FString WebHost;

  // True when all four are set and both hosts begin with "https://" and name a host.
  bool IsComplete() const;
};

// The class default object (created and loaded on first use). Never null.
UEpicLoginSettings* GetEpicLoginSettings();

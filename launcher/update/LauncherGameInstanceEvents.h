// The events of the launcher's game instance that the update engine raises and binds.
//
// The launcher's game instance derives from eng::GameInstance and from this class; the update
// subsystem finds them with a dynamic_cast of its game instance (a game instance without them,
// as in some tests, simply gets no events). All events are raised and bound on the main thread.
#pragma once

#include "engine/core/Delegate.h"
#include "engine/core/Strings.h"

class ILauncherGameInstanceEvents {
 public:
  virtual ~ILauncherGameInstanceEvents() = default;

  // The settings changed in a way the widgets show (the game version text).
  eng::MulticastDelegate<> OnApplySettingsEvent;
  // End of a check-mode game version check: true when the game is out of date.
  eng::MulticastDelegate<bool> OnGetRemoteGameVersionEvent;
  // A verification started (false, false) or ended (true, success).
  eng::MulticastDelegate<bool, bool> OnVertifyGameEvent;
  // The game folder changed; the new location.
  eng::MulticastDelegate<const FString&> OnGameLocationChangedEvent;
  // The display language changed; the new language code.
  eng::MulticastDelegate<const FString&> OnGameLanguageChangedEvent;
  // The game process ended.
  eng::MulticastDelegate<> OnGameExitEvent;

  void BroadcastApplySettings() { OnApplySettingsEvent.broadcast(); }
};

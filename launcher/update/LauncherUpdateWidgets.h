// What the launcher update check needs of two widgets of the UI layer, which builds on this
// module: the update prompt (UUI_UpdateTips) and the settings panel (UUI_Settings). The widget
// classes implement these interfaces; the update subsystem finds them among the viewport's
// top-level user widgets by these interfaces, so it never depends on the UI layer.
//
// Threads: main thread only, like every widget.
#pragma once

#include <cstdint>

#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"

// The launcher update prompt.
class IUpdateTipsWidget {
 public:
  virtual ~IUpdateTipsWidget() = default;
  // Launcher language code -> language key of the update logs.
  virtual const eng::CiMap<FString>& GetLanguageMap() const = 0;
  // Fills the prompt: the new version ("1.2.3"), the log's time in seconds (-1 when there is no
  // log in the current language) and the log's text.
  virtual void ShowVersionAndContent(const FString& Version, const int64_t& Date,
                                     const FString& Content) = 0;
};

// The settings panel.
class ILauncherSettingsPanel {
 public:
  virtual ~ILauncherSettingsPanel() = default;
  // A manual check found no newer launcher: the panel says so.
  virtual void ShowLatestVersionTip() = 0;
};

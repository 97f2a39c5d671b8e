// Names and texts the launcher's shell shares between its start-up, its game-process monitor and
// the game start. Values only; no threads, no ownership.
#pragma once

namespace zelan {

// The game's executable file name; also the process name the monitor watches.
inline constexpr const char* kGameExecutableName = "Zelan.exe";
// The default game folder name below the project or the launcher root folder.
inline constexpr const char* kDefaultGameFolderName = "Marl Game";
// The system-wide lock of the launcher's single instance.
inline constexpr const char* kSingleInstanceLockName = "ZelanLauncher";
// Process names of a running launcher.
inline constexpr const char* kLauncherProcessNames[] = {"ZelanLauncher.exe",
                                                        "ZelanLauncher-Win64-Shipping.exe"};
// Process names of a running self-updater.
inline constexpr const char* kListenerProcessNames[] = {"ZelanLauncherListener.exe",
                                                        "ZelanLauncherListener-Win64-Shipping.exe"};
// The asset path of the main window's widget class.
inline constexpr const char* kMainUIClassPath =
    "WidgetBlueprint'/Game/Blueprints/UI/MainUI/WBP_MainUI.WBP_MainUI_C'";
// Fixed frame rates: window shown / hidden in the tray.
inline constexpr float kShownFrameRate = 60.f;
inline constexpr float kTrayFrameRate = 10.f;
// The game's restart request, below the game folder.
inline constexpr const char* kAutoRestartFileName = "AutoRestart.tmp";

}  // namespace zelan

// The launcher's default content: the widget classes registered under their asset paths, the
// project's displayed title and the application icon (window and tray picture).
//
// RegisterDefaultContent() runs once at start-up on the main thread, after the UI host exists
// (the icon is decoded by the host's image decoder; without one, as in a headless run, the icon
// stays empty and the tray shows the backend's plain picture).
#pragma once

namespace content {

inline constexpr const char* kProjectDisplayedTitle = "ZelanLauncher";
inline constexpr const char* kApplicationIconAsset = "/Game/Icons/TrayIcon.TrayIcon";

void RegisterDefaultContent();

}  // namespace content

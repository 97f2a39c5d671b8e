// The self-updater's default content: the two screens registered under their asset paths
// ("/Game/UI/WBP_DownLoading.WBP_DownLoading_C" and "/Game/UI/WBP_Succeed.WBP_Succeed_C") and
// the project's displayed title. RegisterListenerContent() runs once at start-up on the main
// thread, after the UI host exists.
#pragma once

namespace updater::content {

inline constexpr const char* kDownLoadingAsset = "/Game/UI/WBP_DownLoading.WBP_DownLoading_C";
inline constexpr const char* kSucceedAsset = "/Game/UI/WBP_Succeed.WBP_Succeed_C";
inline constexpr const char* kProjectDisplayedTitle = "ZelanLauncherListener";

void RegisterListenerContent();

}  // namespace updater::content

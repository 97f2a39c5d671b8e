// A small program around the update subsystem, for the test that kills the process installing a
// game and starts it again.
//
//   update_harness <launcher root> <cdn base>
//
// Plays the launcher: the root folder stands for the launcher's folder (settings, the archiver
// link "7-Zip/7z.exe", the registry stand-in below "xdg"), the game folder is <root>/Game. It
// runs the start-up check, then the download-mode check (download, digest check, extraction,
// installed record), ticking frames like the app loop, and prints "INSTALLED" or "FAILED <code>".
//
// Exit status: 0 installed, 1 failed, 2 on bad arguments, 3 when nothing ended within 120 s.
// Main thread plus the engine's transport, extraction and verification threads.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/app/GameInstance.h"
#include "engine/app/MainThread.h"
#include "engine/app/Tickable.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "launcher/update/LauncherGameInstanceEvents.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

namespace {

class FHarnessGameInstance : public eng::GameInstance, public ILauncherGameInstanceEvents {};

// Runs frames until `done` holds; false after `seconds`.
template <class Pred>
bool Pump(Pred done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    eng::runMainThreadTasks();
    eng::tickAllTickables(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: update_harness <launcher root> <cdn base>\n");
    return 2;
  }
  const std::string root = argv[1];
  eng::setLogToStderr(false);
  setenv("XDG_CONFIG_HOME", (root + "/xdg").c_str(), 1);
  eng::paths::setRootOverride(root);
  GetDeveloperSettings()->SetGameLocation(root + "/Game");
  GetDownloadSettings()->LauncherDownloadCDN = argv[2];

  int exitCode = 3;
  {
    eng::http::Manager http;
    std::shared_ptr<UHttpService> service = UHttpService::Create(&http);
    auto gi = std::make_shared<FHarnessGameInstance>();
    UUpdateGameInstanceSubsystem* sub = gi->addSubsystem<UUpdateGameInstanceSubsystem>();
    sub->SetHttpService(service);
    sub->SetTrackLogSink([](const FString&, const FString&) {});
    int32_t failure = 0;
    bool ended = false;
    sub->OnDownloadGameFailedEvent.add([&](int32_t code) { failure = code, ended = true; });
    sub->OnDownloadFailedEvent.add([&](int32_t code) { failure = code, ended = true; });
    sub->OnUnZipFailedEvent.add([&](bool) { failure = -1, ended = true; });
    gi->init();
    if (Pump([&] { return !sub->bGameChecking && service->IsIdle(); }, 60)) {
      sub->CheckGameVersion(true);
      if (Pump([&] { return ended || sub->bUnZipSuccess; }, 120)) {
        if (sub->bUnZipSuccess) {
          std::printf("INSTALLED\n");
          exitCode = 0;
        } else {
          std::printf("FAILED %d\n", failure);
          exitCode = 1;
        }
      }
    }
    std::fflush(stdout);
    sub->WaitForExtractionThread();
    gi->shutdown();
  }
  return exitCode;
}

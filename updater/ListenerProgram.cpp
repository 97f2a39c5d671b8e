#include "updater/ListenerProgram.h"

#include <csignal>
#include <string>

#include "analytics/LinuxQuillPlatform.h"
#include "analytics/NewQuillSubsystem.h"
#include "engine/app/App.h"
#include "engine/app/GameInstance.h"
#include "engine/app/Tickable.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/MountedFiles.h"
#include "engine/core/Paths.h"
#include "engine/http/Http.h"
#include "engine/ui/GeneralProjectSettings.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/WindowSystem.h"
#include "updater/ZelanLauncherListenerGameModeBase.h"

namespace updater {

namespace {

volatile std::sig_atomic_t gExitSignal = 0;

void OnExitSignal(int Signal) {
  gExitSignal = Signal;
}

// Turns a termination signal into an orderly exit on the next frame.
class FExitSignalWatch : public eng::Tickable {
 public:
  explicit FExitSignalWatch(eng::App& InApp) : App(InApp) {}
  void tick(float) override {
    if (gExitSignal != 0 && !App.exitRequested()) {
      ZL_LOG(LogTemp, Log, "Signal %d: the self-updater exits", static_cast<int>(gExitSignal));
      App.requestExit();
    }
  }

 private:
  eng::App& App;
};

void InstallExitSignals() {
  struct sigaction Action {};
  Action.sa_handler = &OnExitSignal;
  sigemptyset(&Action.sa_mask);
  sigaction(SIGTERM, &Action, nullptr);
  sigaction(SIGINT, &Action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void OpenLogFile() {
  const std::string Path =
      eng::paths::join(eng::paths::projectLogDir(), "ZelanLauncherListener.log");
  constexpr int64_t kMaxLogBytes = int64_t{16} << 20;
  if (eng::files::size(Path) > kMaxLogBytes) {
    eng::files::move(
        Path, eng::paths::join(eng::paths::projectLogDir(), "ZelanLauncherListener-backup.log"));
  }
  eng::files::makeDirs(eng::paths::projectLogDir());
  eng::setLogFile(Path);
}

}  // namespace

int RunZelanLauncherListener(int& argc, char** argv, const FListenerProgram& Program) {
  eng::CommandLine::fromArgv(argc, argv);
  eng::paths::setProjectName("ZelanLauncherListener");
  OpenLogFile();
  ZL_LOG(LogTemp, Log, "ZelanLauncherListener starts: %s", eng::CommandLine::get());
  // The shipped configuration and content are read through the project's mounted paks.
  eng::mounted::mountProjectPaks();
  InstallExitSignals();

  eng::App App;
  FExitSignalWatch SignalWatch(App);
  std::unique_ptr<eng::ui::UiHost> Host;
  if (Program.MakeHost) Host = Program.MakeHost(argc, argv, eng::CommandLine::get());
  if (!Host) {
    ZL_LOG(LogTemp, Error, "No UI host: the self-updater ends");
    return 1;
  }
  eng::ui::UiHost::set(Host.get());
  ZL_LOG(LogTemp, Log, "UI host: %s", Host->name());
  if (Program.RegisterContent) Program.RegisterContent();

  eng::ui::Localization& Texts = eng::ui::Localization::get();
  Texts.loadStringTables();
  Texts.initialize();

  auto GameInstance = std::make_shared<eng::GameInstance>();
  GameInstance->addSubsystem<UNewQuillSubsystem>();
  App.setGameInstance(GameInstance);
  GameInstance->init();

  eng::ui::GameWindowDesc Window;
  Window.title = ::GetGeneralProjectSettings().ProjectDisplayedTitle;
  Window.width = 678;
  Window.height = 485;
  Host->openGameWindow(Window);
  quill::linuxPlatform().setViewportSize(
      quill::QuillViewportSize{double(Window.width), double(Window.height)});

  // Another start brings this window back (and then ends itself).
  auto ShownOwner = std::make_shared<int>(0);
  Host->windows().OnShownByOtherProcess.addWeak(ShownOwner, [](eng::ui::WindowHandle, int Command) {
    if (Command != eng::ui::win::SW_HIDE) {
      ZL_LOG(LogTemp, Log, "The self-updater window was shown by another start");
    }
  });

  {
    AZelanLauncherListenerGameModeBase GameMode;
    GameMode.SetGameInstance(GameInstance);
    GameMode.EnableFrameTicks();
    GameMode.BeginPlay();
    if (eng::ui::WindowHandle GameWindow = Host->gameWindow()) {
      Host->windows().showWindow(GameWindow, eng::ui::win::SW_SHOWNORMAL);
      Host->windows().setForegroundWindow(GameWindow);
    }
    if (Program.OnPlayStarted) Program.OnPlayStarted(GameMode);

    const int ExitCode = Host->run(App);
    ZL_LOG(LogTemp, Log, "ZelanLauncherListener exits (%d)", ExitCode);
    GameMode.EndPlay();
    GameInstance->shutdown();
    eng::http::Manager::get().shutdown();
    eng::ui::UiHost::set(nullptr);
    return ExitCode;
  }
}

}  // namespace updater

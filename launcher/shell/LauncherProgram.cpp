#include "launcher/shell/LauncherProgram.h"

#include <csignal>
#include <string>

#include "analytics/LinuxQuillPlatform.h"
#include "analytics/NewQuillSubsystem.h"
#include "engine/app/App.h"
#include "engine/app/Tickable.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/MountedFiles.h"
#include "engine/core/Paths.h"
#include "engine/ui/GameUserSettings.h"
#include "engine/ui/GeneralProjectSettings.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiHost.h"
#include "launcher/shell/EpicLogin.h"
#include "launcher/shell/LauncherShellConstants.h"
#include "launcher/shell/SystemErrorEvent.h"
#include "launcher/shell/WindowSystemActiveQuery.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/shell/ZelanLauncherGameModeBase.h"
#include "launcher/update/ActiveWindowQuery.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

namespace {

volatile std::sig_atomic_t gExitSignal = 0;

void OnExitSignal(int Signal) {
  gExitSignal = Signal;
}

// Turns a termination signal into an orderly exit on the next frame (the loop runs at least ten
// frames a second, so the exit follows within a tenth of a second).
class FExitSignalWatch : public eng::Tickable {
 public:
  explicit FExitSignalWatch(eng::App& InApp) : App(InApp) {}
  void tick(float) override {
    if (gExitSignal != 0 && !App.exitRequested()) {
      ZL_LOG(LogTemp, Log, "Signal %d: the launcher exits", static_cast<int>(gExitSignal));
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
  const std::string Path = GetLauncherLogFilePath();
  // Several starts append to one file (a second start logs why it ended); a large file is put
  // aside first.
  constexpr int64_t kMaxLogBytes = int64_t{16} << 20;
  if (eng::files::size(Path) > kMaxLogBytes) {
    eng::files::move(Path,
                     eng::paths::join(eng::paths::projectLogDir(), "ZelanLauncher-backup.log"));
  }
  eng::files::makeDirs(eng::paths::projectLogDir());
  eng::setLogFile(Path);
}

}  // namespace

std::string GetLauncherLogFilePath() {
  return eng::paths::join(eng::paths::projectLogDir(), "ZelanLauncher.log");
}

int RunZelanLauncher(int& argc, char** argv, const FLauncherProgram& Program) {
  eng::CommandLine::set(eng::CommandLine::fromArgv(argc, argv));
  OpenLogFile();
  // The store's login codes on the command line are secrets: the log shows them masked.
  ZL_LOG(LogTemp, Log, "ZelanLauncher starts: %s",
         FEpicLogin::HideLoginCodes(eng::CommandLine::get()));
  // Shipped configuration and content are read through the paks from here on.
  eng::mounted::mountProjectPaks();
  ZL_LOG(LogTemp, Log, "Launcher version %s, patch version %d",
         GetDeveloperSettings()->LauncherVersion, GetDeveloperSettings()->PatchVersion);
  InstallExitSignals();
  zelan::InstallSystemErrorHandler();

  eng::App App;
  FExitSignalWatch SignalWatch(App);
  std::unique_ptr<eng::ui::UiHost> Host;
  if (Program.MakeHost) Host = Program.MakeHost(argc, argv, eng::CommandLine::get());
  if (!Host) {
    ZL_LOG(LogTemp, Error, "No UI host: the launcher ends");
    return 1;
  }
  eng::ui::UiHost::set(Host.get());
  ZL_LOG(LogTemp, Log, "UI host: %s", Host->name());
  if (Program.RegisterContent) Program.RegisterContent();

  eng::ui::Localization& Texts = eng::ui::Localization::get();
  Texts.loadStringTables();
  Texts.initialize();

  FWindowSystemActiveQuery ActiveQuery(Host->windows());
  SetActiveWindowQuery(&ActiveQuery);

  auto GameInstance = std::make_shared<UZelanGameInstance>();
  UNewQuillSubsystem* Quill = GameInstance->addSubsystem<UNewQuillSubsystem>();
  UUpdateGameInstanceSubsystem* Update = GameInstance->addSubsystem<UUpdateGameInstanceSubsystem>();
  // The update engine's events (also sent from the extraction thread) go to the analytics SDK,
  // which serialises its own calls. Both subsystems live as long as the game instance.
  if (Quill && Update) {
    Update->SetTrackLogSink([Quill](const FString& EventName, const FString& Properties) {
      Quill->UploadTrackLog(EventName, Properties);
    });
  }
  App.setGameInstance(GameInstance);
  GameInstance->init();

  eng::ui::GameWindowDesc Window;
  Window.title = GetGeneralProjectSettings().ProjectDisplayedTitle;
  const eng::ui::GameUserSettings& Video = eng::ui::GameUserSettings::get();
  Window.width = Video.appliedWidth() > 0 ? Video.appliedWidth() : 1344;
  Window.height = Video.appliedHeight() > 0 ? Video.appliedHeight() : 642;
  Window.icon = GetGeneralProjectSettings().ApplicationIcon;
  Host->openGameWindow(Window);
  // The analytics documents carry the screen size of the launcher's window.
  quill::linuxPlatform().setViewportSize(
      quill::QuillViewportSize{double(Window.width), double(Window.height)});

  AZelanLauncherGameModeBase GameMode;
  GameMode.StartPlay(GameInstance);
  if (eng::ui::WindowHandle GameWindow = Host->gameWindow()) {
    Host->windows().showWindow(GameWindow, eng::ui::win::SW_SHOWNORMAL);
    Host->windows().setForegroundWindow(GameWindow);
  }
  if (Program.OnPlayStarted) Program.OnPlayStarted(*GameInstance);

  const int ExitCode = Host->run(App);
  ZL_LOG(LogTemp, Log, "ZelanLauncher exits (%d)", ExitCode);

  GameMode.EndPlay();
  GameInstance->shutdown();
  SetActiveWindowQuery(nullptr);
  eng::ui::UiHost::set(nullptr);
  return ExitCode;
}

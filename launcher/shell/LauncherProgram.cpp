#include "launcher/shell/LauncherProgram.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analytics/LinuxQuillPlatform.h"
#include "analytics/NewQuillSubsystem.h"
#include "engine/app/App.h"
#include "engine/app/Tickable.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Config.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/MountedFiles.h"
#include "engine/core/Paths.h"
#include "engine/core/Strings.h"
#include "engine/ui/GameUserSettings.h"
#include "engine/ui/GeneralProjectSettings.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/UserNotices.h"
#include "launcher/shell/EpicLogin.h"
#include "launcher/shell/LauncherCommandLine.h"
#include "launcher/shell/LauncherShellConstants.h"
#include "launcher/shell/SystemErrorEvent.h"
#include "launcher/shell/WindowSystemActiveQuery.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/shell/ZelanLauncherGameModeBase.h"
#include "launcher/shell/ZelanMainWindow.h"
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

// The launcher's version as its settings give it (the saved copy over the shipped file), read
// without warnings: the settings themselves are loaded, and warn about damage, once the log is
// open.
std::string ReadLauncherVersion() {
  ULauncherDeveloperSettings Probe;
  std::string Version;
  eng::IniFile Shipped;
  eng::loadShippedIni(Shipped, Probe.defaultConfigPath());
  if (const std::string* Value = Shipped.get(Probe.section(), "LauncherVersion")) Version = *Value;
  std::string Text;
  if (eng::files::loadText(Probe.userConfigPath(), Text)) {
    eng::IniFile User;
    User.parse(Text);
    if (const std::string* Value = User.get(Probe.section(), "LauncherVersion")) Version = *Value;
  }
  return eng::trim(Version);
}

// The project's Saved folder must take new files (settings, records, the log). When it does not,
// the user is told on stderr at once; returns false then.
bool CheckSavedFolderIsWritable() {
  const std::string Folder = eng::paths::projectSavedDir();
  eng::files::makeDirs(Folder);
  std::string Probe = eng::paths::join(Folder, ".write-test-XXXXXX");
  const int Fd = mkstemp(Probe.data());
  if (Fd >= 0) {
    close(Fd);
    unlink(Probe.c_str());
    return true;
  }
  const std::string Reason = std::strerror(errno);
  ZL_LOG(LogTemp, Warning,
         "The folder %s cannot be written (%s): settings, download records and the log are not "
         "saved; the installed game can still be started",
         Folder, Reason);
  return false;
}

// The same for the user, as a tip of the main window (once its texts are loaded).
void PostSavedFolderNotice() {
  const std::string Folder = eng::paths::projectSavedDir();
  std::string Text = eng::ui::Localization::get().lookup(
      "ZelanLauncherNS", "SavedNotWritable",
      "Cannot write to {0}: settings and download progress are not saved.");
  if (const std::size_t At = Text.find("{0}"); At != std::string::npos) {
    Text.replace(At, 3, Folder);
  }
  eng::ui::postUserNotice("SavedNotWritable", Text);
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
  switch (GetLauncherEarlyAction(argc, argv)) {
    case ELauncherEarlyAction::PrintHelp:
      std::fputs(GetLauncherHelpText().c_str(), stdout);
      return 0;
    case ELauncherEarlyAction::PrintVersion: {
      // The shipped settings may sit in the paks; a broken pak is not this output's business.
      const bool bToStderr = eng::logToStderr();
      eng::setLogToStderr(false);
      eng::mounted::mountProjectPaks();
      eng::setLogToStderr(bToStderr);
      std::fputs(GetLauncherVersionText(ReadLauncherVersion()).c_str(), stdout);
      return 0;
    }
    case ELauncherEarlyAction::Run:
      break;
  }
  eng::CommandLine::set(eng::CommandLine::fromArgv(argc, argv));
  {
    // Shipped configuration and content are read through the paks from here on. The paks are
    // mounted before the log opens, quietly: their lines follow the run's first line, which
    // names the version the settings give.
    std::vector<eng::LogLine> MountLines;
    {
      const bool bToStderr = eng::logToStderr();
      eng::setLogToStderr(false);
      eng::LogCapture Capture;
      eng::mounted::mountProjectPaks();
      MountLines = Capture.lines();
      eng::setLogToStderr(bToStderr);
    }
    OpenLogFile();
    const std::string Version = ReadLauncherVersion();
    // The store's login codes on the command line are secrets: the log shows them masked.
    ZL_LOG(LogTemp, Log, "ZelanLauncher starts: pid %d, version %s, command line: %s",
           static_cast<int>(getpid()), Version.empty() ? "(not set)" : Version,
           FEpicLogin::HideLoginCodes(eng::CommandLine::get()));
    for (const eng::LogLine& Line : MountLines) {
      eng::logWrite(eng::LogCategory{Line.category.c_str()}, Line.level, Line.text);
    }
  }
  ZL_LOG(LogTemp, Log, "Launcher version %s, patch version %d",
         GetDeveloperSettings()->LauncherVersion, GetDeveloperSettings()->PatchVersion);
  const std::vector<std::string> Unknown = FindUnknownLauncherOptions(argc, argv);
  if (!Unknown.empty()) {
    std::string List;
    for (const std::string& Option : Unknown) List += (List.empty() ? "" : " ") + Option;
    ZL_LOG(LogTemp, Warning, "Unknown command-line options are ignored: %s",
           FEpicLogin::HideLoginCodes(List));
  }
  const bool bSavedWritable = CheckSavedFolderIsWritable();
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
  if (!bSavedWritable) {
    PostSavedFolderNotice();
  } else {
    // A settings file that cannot be written later on (a full disk, a file made read-only) is
    // told too: the change holds only until the launcher closes.
    eng::setConfigSaveFailureHandler([](const std::string& Path) {
      std::string Text = eng::ui::Localization::get().lookup(
          "ZelanLauncherNS", "SettingsNotSaved",
          "{0} could not be saved: the change lasts until the launcher closes.");
      if (const std::size_t At = Text.find("{0}"); At != std::string::npos) {
        Text.replace(At, 3, Path.substr(Path.rfind('/') + 1));
      }
      eng::ui::postUserNotice("SettingsNotSaved", Text);
    });
  }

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
  // From now on the program's notices for the user are tips of the main window; the ones held
  // since the start show at once. Without a main window they stay held (and were logged).
  if (FindZelanMainWindow()) {
    eng::ui::setUserNoticeListener([](const eng::ui::UserNotice& Notice) {
      if (std::shared_ptr<IZelanMainWindow> Window = FindZelanMainWindow()) {
        Window->ShowUserNotice(Notice.text);
      }
    });
  }
  if (Program.OnPlayStarted) Program.OnPlayStarted(*GameInstance);

  const int ExitCode = Host->run(App);
  ZL_LOG(LogTemp, Log, "ZelanLauncher exits (%d)", ExitCode);

  GameMode.EndPlay();
  eng::ui::setUserNoticeListener({});
  GameInstance->shutdown();
  eng::setConfigSaveFailureHandler({});
  SetActiveWindowQuery(nullptr);
  eng::ui::UiHost::set(nullptr);
  return ExitCode;
}

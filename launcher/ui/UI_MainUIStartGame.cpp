// The game start of the main window: the version check first, then the game's arguments and a
// detached start of "Zelan.exe" from the game folder, then the window goes to the tray.
#include <cerrno>
#include <cstring>
#include <regex>
#include <string_view>

#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/os/Process.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/WindowSystem.h"
#include "launcher/shell/EpicLogin.h"
#include "launcher/shell/InstallerRecord.h"
#include "launcher/shell/LauncherShellConstants.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/ui/UI_MainUI.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

using eng::ui::Visibility;

namespace {

// The launcher's own command line split into its arguments again: blanks outside double quotes
// separate them, the quotes themselves are dropped.
std::vector<FString> SplitArguments(std::string_view Line) {
  // A quote only switches the quoted state, so -Name="a b" -x gives -Name=a b and -x. Runs of
  // blanks produce no empty arguments, but an explicit "" does, because the quote alone sets
  // bHaveArgument. If a closing quote is absent, the rest of the line joins the last argument.
  std::vector<FString> Out;
  FString Current;
  bool bQuoted = false;
  bool bHaveArgument = false;
  for (char C : Line) {
    if (C == '"') {
      bQuoted = !bQuoted;
      bHaveArgument = true;
    } else if (!bQuoted && (C == ' ' || C == '\t')) {
      if (bHaveArgument) Out.push_back(std::move(Current));
      // The moved-from string has an unspecified value, so it is cleared before the next argument
      // is collected.
      Current.clear();
      bHaveArgument = false;
    } else {
      Current += C;
      bHaveArgument = true;
    }
  }
  if (bHaveArgument) Out.push_back(std::move(Current));
  return Out;
}

// The launcher's window options, which the game must not inherit.
bool IsWindowOption(const FString& Argument) {
  // The whole argument is compared, ignoring case. Any other -Res value is passed on to the game.
  return eng::iequals(Argument, "-Windowed") || eng::iequals(Argument, "-Res=1344x642");
}

// The id is taken from a file name and ends up as a game argument, so regex_match must cover the
// whole string: an empty id, or one with a blank or a quote, is refused.
bool IsPlainClickId(const FString& Id) {
  static const std::regex Plain("[A-Za-z0-9_-]+");
  return std::regex_match(Id, Plain);
}

}  // namespace

// Only opens the start: it asks for a version check and sets bIsCheckingGameVersion.
// OnGetRemoteGameVersion does the actual launch when the answer arrives and finds that flag set.
void UUI_MainUI::StartGame() {
  eng::TimerManager* Manager = Timers();
  const bool bTimerRunning = Manager && Manager->isTimerActive(StartGameTimer);
  // The checking flag alone does not block a new start. It stays set after the timer has fired
  // without an answer, and the retry from the failed-check tip must still get through.
  if (bGameStarting || (bIsCheckingGameVersion && bTimerRunning)) {
    ZL_LOG(LogTemp, Log, "StartGame: a start is already under way");
    return;
  }
  if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem()) Update->CheckGameVersion(false);
  bIsCheckingGameVersion = true;
  // OnGetRemoteGameVersion makes the window Visible again, or the Cancel action of the
  // failed-check tip does.
  setVisibility(Visibility::SelfHitTestInvisible);
  if (Manager) {
    Manager->clearTimer(StartGameTimer);
    // One shot after three seconds. It leaves bIsCheckingGameVersion set, so a late answer can
    // still start the game unless the user cancels the tip first.
    StartGameTimer = Manager->setTimer(
        shared_from_this(),
        [this] {
          StartGameTimer.invalidate();
          SetStartGameEnable();
          // The check ended without an answer (the CDN could not be asked): the user is told
          // instead of a start button that does nothing.
          UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
          if (bIsCheckingGameVersion && Update && !Update->bGameChecking) {
            ShowVersionCheckFailedTip();
          }
        },
        3.0f, false);
  }
}

// Handles the answer of a version check, whether or not a start is waiting for it. A pending
// download is served first; the rest runs only for a check that StartGame began.
void UUI_MainUI::OnGetRemoteGameVersion(bool bOutofVersion) {
  InitMainUI();
  ZL_LOG(LogTemp, Log, "click_id执行OnGetRemoteGameVersion: bIsCheckingGameVersion: %d",
         bIsCheckingGameVersion ? 1 : 0);
  if (bDownloadPending) {
    // A download click that came while this check ran.
    bDownloadPending = false;
    DownloadGame();
  }
  if (!bIsCheckingGameVersion) return;
  // Cleared before anything else happens, so a second answer cannot launch the game twice.
  bIsCheckingGameVersion = false;
  setVisibility(Visibility::Visible);
  if (bOutofVersion) {
    ShowUpdateGameTip();
    return;
  }
  ZL_LOG(LogTemp, Log, "click_id执行bOutofVersion: %d", 0);

  // Not a pure getter: it also clears and saves the first-open flag, so call it once per launch.
  const std::vector<FString> Arguments = BuildGameArguments();
  FString Logged;
  for (const FString& Argument : Arguments) {
    // The joined string is for the log alone. The game gets the separate elements of Argv, so an
    // argument containing blanks stays in one piece.
    if (!Logged.empty()) Logged += ' ';
    Logged += Argument;
  }
  // The game receives the login codes; the log does not.
  ZL_LOG(LogTemp, Log, "运行时命令行:%s", FEpicLogin::HideLoginCodes(Logged));

  const FString Executable =
      eng::paths::join(GetDeveloperSettings()->GameLocation, zelan::kGameExecutableName);
  std::vector<FString> Argv;
  Argv.reserve(Arguments.size() + 1);
  // By convention the first element is the program itself; the game's own arguments follow it.
  Argv.push_back(Executable);
  Argv.insert(Argv.end(), Arguments.begin(), Arguments.end());
  std::string Error;
  // Detached: the game gets none of our descriptors and is reaped when it ends.
  const int Pid = eng::os::startDetached(Argv, {}, &Error);
  // bGameStarting is still false here, so a failed launch does not block the next attempt.
  if (Pid <= 0) {
    ZL_LOG(LogTemp, Log,
           "The game could not be started and there is no elevated start on this system: %s",
           Error);
    ZL_LOG(LogTemp, Warning, "启动游戏失败，错误码：%lld", static_cast<long long>(errno));
    ShowLaunchFailedTip();
    if (UZelanGameInstance* Instance = GetZelanGameInstance())
      Instance->NotifyGameStartEndedInTip();
    return;
  }
  ZL_LOG(LogTemp, Log, "The game started (pid %d)", Pid);
  bGameStarting = true;
  eng::TimerManager* Manager = Timers();
  // Without timers the closing steps run at once and the window is not sent to the tray.
  if (!Manager) {
    bGameStarting = false;
    SetStartGameDisable();
    TryCloseEpicLauncher();
    return;
  }
  // An answer after one second leaves two seconds on the check timer. If it still fired, it would
  // call SetStartGameEnable after the game had started.
  Manager->clearTimer(StartGameTimer);
  Manager->setTimer(
      shared_from_this(),
      [this] {
        bGameStarting = false;
        SetStartGameDisable();
        TryCloseEpicLauncher();
        if (UZelanGameInstance* Instance = GetZelanGameInstance()) Instance->MinimizeToTray();
      },
      0.1f, false);
}

// The order is StartArgs, -dx11, the launcher's own arguments without its window options, then the
// click id.
std::vector<FString> UUI_MainUI::BuildGameArguments() {
  std::vector<FString> Arguments;
  for (const auto& [Key, Value] : StartArgs) {
    // Key lang with value en becomes -lang=en; with an empty value it becomes just -lang.
    Arguments.push_back(Value.empty() ? "-" + Key : "-" + Key + "=" + Value);
  }
  ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  if (Settings->bStartDX11) Arguments.push_back("-dx11");
  for (FString& Argument : SplitArguments(eng::CommandLine::get())) {
    if (!IsWindowOption(Argument)) Arguments.push_back(std::move(Argument));
  }

  ZL_LOG(LogTemp, Log, "click_id安装时bFirstOpenGame:%d", Settings->bFirstOpenGame ? 1 : 0);
  // A one-time flag: it is saved as false immediately, so later launches find it cleared.
  if (Settings->bFirstOpenGame) {
    Settings->bFirstOpenGame = false;
    Settings->saveConfig();
  }

  FInstallerRecord Record;
  // A record that cannot be loaded is no error; the game simply starts without a click id.
  if (!Record.Load()) {
    ZL_LOG(LogTemp, Log, "安装时未找到Setting文件，读取click_id失败");
    return Arguments;
  }
  const FString* InstallerName = Record.Get("Setting", "InstallExeName");
  // A missing entry becomes an empty name, which cannot match the pattern and so ends in the log
  // line below.
  const FString Name = InstallerName ? *InstallerName : FString();
  static const std::regex ClickIdPattern("clickid_([^.]+)\\.exe");
  std::smatch Match;
  // The search may match anywhere in the name: Setup_clickid_ab-12.exe yields clickid=ab-12,
  // without a leading dash. The pattern itself accepts anything but a dot, so clickid_a b.exe
  // matches it and is then turned down by IsPlainClickId.
  if (std::regex_search(Name, Match, ClickIdPattern) && IsPlainClickId(Match[1].str())) {
    Arguments.push_back("clickid=" + Match[1].str());
  } else {
    ZL_LOG(LogTemp, Log, "安装时安装包名称不合法，读取click_id失败:%s", Name);
  }
  return Arguments;
}

// A process counts only once it owns a top-level window, so a game that is still loading without
// one, or has lost its window, is reported as not running. Without a window system the answer is
// false too.
bool UUI_MainUI::IsGameRunning() const {
  eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get();
  if (!Windows) return false;
  for (const eng::os::ProcessInfo& Process : eng::os::findProcesses(zelan::kGameExecutableName)) {
    if (Windows->findFirstTopLevelWindowOfProcess(Process.pid)) return true;
  }
  return false;
}

// Quits the launcher only on the Epic channel, compared without regard to case; on other channels
// it just logs.
void UUI_MainUI::TryCloseEpicLauncher() {
  const FString& Channel = GetDownloadSettings()->SDKChannel;
  ZL_LOG(LogTemp, Log, "TryCloseEpicLauncher %s", Channel);
  if (eng::iequals(Channel, "Epic")) QuitLauncher();
}

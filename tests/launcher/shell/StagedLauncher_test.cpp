// The staged launcher (`cmake --install` of this build into a temp root) on a desktop, run as a
// real process: the options it answers before it starts, a display that cannot be opened, a
// read-only root, damaged config files and a control socket left by a killed launcher. Each row
// checks the exit code, the line on stderr and that no value the user wrote is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef ZL_HAVE_QT_HOST
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#endif

#include "engine/core/Config.h"
#include "engine/core/Files.h"
#include "engine/core/Strings.h"
#include "engine/os/Process.h"
#include "engine/ui/WindowControl.h"
#include "tests/launcher/shell/ShellTestSupport.h"
#include "tests/support/TempDir.h"

using eng::os::WaitResult;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kSlow = 5.0;
#else
constexpr double kSlow = 1.0;
#endif

constexpr const char* kDeveloperSection = "/Script/ZelanLauncher.LauncherDeveloperSettings";
constexpr const char* kUserGameLocation = "/data/Games/Marl Game";

bool Contains(const std::string& Text, const std::string& Needle) {
  return Text.find(Needle) != std::string::npos;
}

std::size_t Count(const std::string& Text, const std::string& Needle) {
  std::size_t N = 0;
  for (std::size_t At = Text.find(Needle); At != std::string::npos;
       At = Text.find(Needle, At + Needle.size())) {
    ++N;
  }
  return N;
}

// True when the line begins with a log stamp "[yyyy.mm.dd-hh.mm.ss:mmm]".
bool IsLogStamp(std::string_view Line) {
  constexpr std::string_view Form = "[dddd.dd.dd-dd.dd.dd:ddd]";
  if (Line.size() < Form.size()) return false;
  for (std::size_t I = 0; I < Form.size(); ++I) {
    const bool bDigit = Line[I] >= '0' && Line[I] <= '9';
    if (Form[I] == 'd' ? !bDigit : Line[I] != Form[I]) return false;
  }
  return true;
}

// Runs a command to its end; its exit code (-1 when it could not run).
int RunToEnd(const std::vector<std::string>& Argv, std::string* Output = nullptr) {
  eng::os::ChildProcess Child;
  eng::os::SpawnOptions Options;
  Options.captureOutput = true;
  if (!Child.start(Argv, Options)) return -1;
  std::string Out;
  while (Child.wait(0.05) == WaitResult::TimedOut) Out += Child.readAvailable();
  Out += Child.readAvailable();
  if (Output) *Output = Out;
  return Child.exitCode();
}

// A user and mount namespace of our own lets the test remount the root read-only; it works for
// root too, to whom file modes give no protection.
bool CanRemountReadOnly() {
  static const bool bCan = RunToEnd({"/usr/bin/unshare", "-rm", "true"}) == 0;
  return bCan;
}

std::string MakePrivateFolder(const std::string& Path) {
  std::filesystem::create_directories(Path);
  chmod(Path.c_str(), 0700);
  return Path;
}

// One staged launcher root with its own runtime folder, config home and output files.
struct FStage {
  FStage() {
    Runtime = MakePrivateFolder(Io.file("runtime"));
    ConfigHome = MakePrivateFolder(Io.file("config"));
    std::string Output;
    const int Code =
        RunToEnd({ZL_CMAKE_COMMAND, "--install", ZL_BINARY_DIR, "--prefix", Root.path()}, &Output);
    EXPECT_EQ(Code, 0) << Output;
  }
  std::string Exe() const { return Root.file("ZelanLauncher.exe"); }
  std::string Saved(const std::string& Rel) const {
    return Root.file("ZelanLauncher/Saved/" + Rel);
  }
  std::string UserConfig(const std::string& Name) const { return Saved("Config/Linux/" + Name); }
  std::string Stdout() const { return test::readFile(Io.file("stdout")); }
  std::string Stderr() const { return test::readFile(Io.file("stderr")); }

  test::TempDir Root;
  test::TempDir Io;
  std::string Runtime;
  std::string ConfigHome;
};

// The launcher of `Stage` with `Args`, stdout and stderr into files; under a read-only remount of
// the root when asked.
std::unique_ptr<eng::os::ChildProcess> StartLauncher(const FStage& Stage,
                                                     const std::vector<std::string>& Args,
                                                     bool bReadOnlyRoot) {
  std::vector<std::string> Argv;
  if (bReadOnlyRoot) {
    Argv = {"/usr/bin/unshare",
            "-rm",
            "/bin/sh",
            "-c",
            "out=$1; err=$2; root=$3; shift 3; mount --bind \"$root\" \"$root\" && "
            "mount -o remount,bind,ro \"$root\" || exit 90; exec \"$@\" >\"$out\" 2>\"$err\"",
            "sh",
            Stage.Io.file("stdout"),
            Stage.Io.file("stderr"),
            Stage.Root.path()};
  } else {
    Argv = {"/bin/sh",
            "-c",
            "out=$1; err=$2; shift 2; exec \"$@\" >\"$out\" 2>\"$err\"",
            "sh",
            Stage.Io.file("stdout"),
            Stage.Io.file("stderr")};
  }
  Argv.push_back(Stage.Exe());
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  auto Child = std::make_unique<eng::os::ChildProcess>();
  std::string Error;
  EXPECT_TRUE(Child->start(Argv, {}, &Error)) << Error;
  return Child;
}

bool WaitForStderr(const FStage& Stage, const std::vector<std::string>& Needles, double Seconds) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  while (std::chrono::steady_clock::now() < End) {
    const std::string Err = Stage.Stderr();
    bool bAll = true;
    for (const std::string& Needle : Needles) bAll = bAll && Contains(Err, Needle);
    if (bAll) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The settings file the user wrote: the game folder, and the version the release set.
std::string UserDeveloperSettings() {
  return std::string("[") + kDeveloperSection + "]\nGameLocation=" + kUserGameLocation +
         "\nLauncherVersion=1.2.3\n";
}

// The user's game folder is still in their file, or in the ".bad" copy of it.
void ExpectUserGameLocationKept(const FStage& Stage, const std::string& OldBytes) {
  const std::string Path = Stage.UserConfig("LauncherDeveloperSettings.ini");
  eng::IniFile Ini;
  std::string Text;
  ASSERT_TRUE(eng::files::loadText(Path, Text)) << Path;
  Ini.parse(Text);
  const std::string* Location = Ini.get(kDeveloperSection, "GameLocation");
  if (Location && *Location == kUserGameLocation) return;
  EXPECT_EQ(test::readFile(Path + ".bad"), OldBytes) << "the game folder is gone: " << Text;
}

// A process id that no process has: a child that has ended and was reaped.
pid_t EndedPid() {
  const pid_t Pid = fork();
  if (Pid == 0) _exit(0);
  waitpid(Pid, nullptr, 0);
  return Pid;
}

// Leaves a bound socket file behind, as a launcher killed with SIGKILL does.
bool LeaveSocketFile(const std::string& Path) {
  const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un Addr{};
  Addr.sun_family = AF_UNIX;
  std::snprintf(Addr.sun_path, sizeof Addr.sun_path, "%s", Path.c_str());
  const bool bOk = bind(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr) == 0;
  close(Fd);
  return bOk;
}

struct FRow {
  const char* Name;
  std::vector<std::string> Args;
  std::vector<std::pair<const char*, const char*>> Env;  // over the offscreen display
  // Writes the row's files into the stage; returns the user file it damages ("" for none).
  std::function<std::string(FStage&)> Prepare;
  bool bRuns;  // the launcher starts and stays until SIGTERM
  bool bReadOnlyRoot;
  int ExitCode;
  // Lines (parts of lines) that stderr must hold, each exactly once.
  std::function<std::vector<std::string>(const FStage&)> Stderr;
  std::string Stdout;  // a part of stdout (for the rows that print)
};

}  // namespace

TEST(StagedLauncher, EachDesktopFaultIsToldInOneLineWithItsExitCodeAndNoUserValueIsLost) {
  const std::string Random = test::randomBytes(3000, 17);
  const std::string BrokenHeader =
      "[/Script/Engine.GameUserSettings]\r\nResolutionSizeX=1344\r\n[Internationalization\r\n"
      "Language=de\r\n";
  std::string StaleSocket;

  const std::vector<FRow> Rows = {
      {"--help",
       {"--help"},
       {},
       nullptr,
       false,
       false,
       0,
       [](const FStage&) { return std::vector<std::string>{}; },
       "-TargetLauncherVersion=<value>"},
      {"--version",
       {"--version", "-ForceOpen"},
       {},
       nullptr,
       false,
       false,
       0,
       [](const FStage&) { return std::vector<std::string>{}; },
       "ZelanLauncher 1.2.3\n"},
      {"an unknown option",
       {"-ForceOpen", "-NoSuchOption=1", "-epicenv=Prod"},
       {},
       nullptr,
       true,
       false,
       0,
       [](const FStage&) {
         return std::vector<std::string>{
             "Warning: Unknown command-line options are ignored: -NoSuchOption=1 -epicenv=Prod"};
       },
       ""},
      {"DISPLAY=:99",
       {"-ForceOpen"},
       {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":99"}},
       nullptr,
       false,
       false,
       3,
       [](const FStage&) {
         return std::vector<std::string>{
             "Error: The display \":99\" cannot be opened with the Qt platform \"xcb\""};
       },
       ""},
      {"a read-only launcher root",
       {"-ForceOpen"},
       {},
       nullptr,
       true,
       true,
       0,
       [](const FStage& S) {
         return std::vector<std::string>{
             "Warning: The folder " + S.Saved("") + " cannot be written (",
             "Warning: The log file " + S.Saved("Logs/ZelanLauncher.log") + " cannot be opened"};
       },
       ""},
      {"a random-bytes GameUserSettings.ini",
       {"-ForceOpen"},
       {},
       [&](FStage& S) {
         S.Root.write("ZelanLauncher/Saved/Config/Linux/GameUserSettings.ini", Random);
         return S.UserConfig("GameUserSettings.ini");
       },
       true,
       false,
       0,
       [](const FStage& S) {
         const std::string P = S.UserConfig("GameUserSettings.ini");
         return std::vector<std::string>{"Warning: Config file " + P + " is damaged at line ",
                                         "its old content is kept in " + P + ".bad"};
       },
       ""},
      {"a broken section header",
       {"-ForceOpen"},
       {},
       [&](FStage& S) {
         S.Root.write("ZelanLauncher/Saved/Config/Linux/GameUserSettings.ini", BrokenHeader);
         return S.UserConfig("GameUserSettings.ini");
       },
       true,
       false,
       0,
       [](const FStage& S) {
         const std::string P = S.UserConfig("GameUserSettings.ini");
         return std::vector<std::string>{
             "Warning: Config file " + P + " is damaged at line 3 (section header without \"]\")",
             "its old content is kept in " + P + ".bad"};
       },
       ""},
      {"a stale control socket",
       {"-ForceOpen"},
       {},
       [&](FStage& S) {
         StaleSocket = S.Runtime + "/zl-window-" + std::to_string(EndedPid()) + ".sock";
         EXPECT_TRUE(LeaveSocketFile(StaleSocket));
         return std::string();
       },
       true,
       false,
       0,
       [](const FStage& S) {
         return std::vector<std::string>{"Window control sockets of ended processes removed from " +
                                         S.Runtime + "/: 1"};
       },
       ""},
  };

  for (const FRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    // Without namespaces a user other than root gets a read-only root from the file modes.
    const bool bRemount = Row.bReadOnlyRoot && CanRemountReadOnly();
    if (Row.bReadOnlyRoot && !bRemount && geteuid() == 0) {
      std::cout
          << "[ NOTE     ] row skipped: no mount namespace, and file modes do not stop root\n";
      continue;
    }
    if (std::string(Row.Name) == "DISPLAY=:99" && eng::files::exists("/tmp/.X11-unix/X99")) {
      ADD_FAILURE() << "a display :99 runs on this machine";
      continue;
    }
    FStage Stage;
    shelltest::ScopedEnv Runtime("XDG_RUNTIME_DIR", Stage.Runtime);
    shelltest::ScopedEnv ConfigHome("XDG_CONFIG_HOME", Stage.ConfigHome);
    std::vector<std::unique_ptr<shelltest::ScopedEnv>> Env;
    Env.push_back(std::make_unique<shelltest::ScopedEnv>("QT_QPA_PLATFORM", "offscreen"));
    Env.push_back(std::make_unique<shelltest::ScopedEnv>("WAYLAND_DISPLAY", ""));
    Env.push_back(std::make_unique<shelltest::ScopedEnv>("QT_SCALE_FACTOR", "1"));
    for (const auto& [Name, Value] : Row.Env) {
      Env.push_back(std::make_unique<shelltest::ScopedEnv>(Name, Value));
    }

    const std::string Settings = UserDeveloperSettings();
    Stage.Root.write("ZelanLauncher/Saved/Config/Linux/LauncherDeveloperSettings.ini", Settings);
    std::string Damaged, DamagedBytes;
    if (Row.Prepare) {
      Damaged = Row.Prepare(Stage);
      if (!Damaged.empty()) DamagedBytes = test::readFile(Damaged);
    }
    const std::vector<std::string> Needles = Row.Stderr(Stage);

    if (Row.bReadOnlyRoot && !bRemount) RunToEnd({"/bin/chmod", "-R", "a-w", Stage.Root.path()});
    auto Child = StartLauncher(Stage, Row.Args, bRemount);
    if (Row.bRuns) {
      std::vector<std::string> Ready = Needles;
      Ready.push_back("UI host: qt");
      Ready.push_back("Current Language");  // Init has run, with its settings saved
      EXPECT_TRUE(WaitForStderr(Stage, Ready, 20.0 * kSlow)) << Stage.Stderr();
      Child->sendSignal(SIGTERM);
    }
    ASSERT_EQ(Child->wait(20.0 * kSlow), WaitResult::Exited) << Stage.Stderr();
    EXPECT_EQ(Child->exitCode(), Row.ExitCode) << Stage.Stderr();

    const std::string Err = Stage.Stderr();
    for (const std::string& Needle : Needles)
      EXPECT_EQ(Count(Err, Needle), 1u) << Needle << "\n" << Err;
    EXPECT_FALSE(Contains(Err, "Aborted") || Contains(Err, "core dumped") ||
                 Contains(Err, "This application failed to start"))
        << Err;
    if (!Row.Stdout.empty()) {
      EXPECT_TRUE(Contains(Stage.Stdout(), Row.Stdout)) << Stage.Stdout();
      EXPECT_EQ(Err, "") << "nothing else starts";
      EXPECT_FALSE(eng::files::exists(Stage.Saved("Logs/ZelanLauncher.log")));
    }
    if (Row.bRuns && !Row.bReadOnlyRoot) {
      // The log file begins the run with its process id, version and command line.
      const std::string Log = test::readFile(Stage.Saved("Logs/ZelanLauncher.log"));
      const std::string First = Log.substr(0, Log.find('\n'));
      EXPECT_TRUE(IsLogStamp(First)) << First;
      EXPECT_TRUE(
          eng::startsWith(std::string_view(First).substr(std::min<std::size_t>(25, First.size())),
                          "[  0]LogTemp: Display: ZelanLauncher starts: pid "))
          << First;
      EXPECT_TRUE(Contains(First, ", version 1.2.3, command line: -ForceOpen")) << First;
      for (const std::string& Needle : Needles) EXPECT_TRUE(Contains(Log, Needle)) << Needle;
    }
    if (Row.bReadOnlyRoot) {
      EXPECT_EQ(test::readFile(Stage.UserConfig("LauncherDeveloperSettings.ini")), Settings);
      EXPECT_FALSE(eng::files::exists(Stage.Saved("Logs")));
    }
    if (!Damaged.empty()) {
      EXPECT_EQ(test::readFile(Damaged + ".bad"), DamagedBytes);
      eng::IniFile Rewritten;
      std::string Text;
      ASSERT_TRUE(eng::files::loadText(Damaged, Text));
      Rewritten.parse(Text);
      EXPECT_EQ(Rewritten.damage().line, 0) << Text;
      ASSERT_NE(Rewritten.get("/Script/Engine.GameUserSettings", "ResolutionSizeX"), nullptr);
    }
    if (!StaleSocket.empty() && std::string(Row.Name) == "a stale control socket") {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(StaleSocket)));
    }
    ExpectUserGameLocationKept(Stage, Settings);
    if (Row.bReadOnlyRoot && !bRemount) RunToEnd({"/bin/chmod", "-R", "u+w", Stage.Root.path()});
  }
}

// The stage carries the desktop entry and the icon of the launcher: the entry starts the staged
// program by its absolute path, quoted as desktop entries require (the root's name here holds a
// blank and a "$").
TEST(StagedLauncher, TheStageCarriesADesktopEntryThatStartsTheStagedProgramAndItsIcon) {
  test::TempDir Parent;
  const std::string Root = Parent.file("Zelan $Games");
  std::string Output;
  ASSERT_EQ(RunToEnd({ZL_CMAKE_COMMAND, "--install", ZL_BINARY_DIR, "--prefix", Root}, &Output), 0)
      << Output;
  const std::string Entry = test::readFile(Root + "/ZelanLauncher.desktop");
  // Keys as the file has them (no unquoting).
  std::map<std::string, std::string> Keys;
  std::istringstream Lines(Entry);
  std::string Line;
  std::getline(Lines, Line);
  EXPECT_EQ(Line, "[Desktop Entry]");
  while (std::getline(Lines, Line)) {
    const std::size_t Eq = Line.find('=');
    if (Eq != std::string::npos) Keys[Line.substr(0, Eq)] = Line.substr(Eq + 1);
  }
  EXPECT_EQ(Keys["Type"], "Application");
  EXPECT_EQ(Keys["Name"], "ZelanLauncher");
  EXPECT_EQ(Keys["Icon"], "ZelanLauncher");
  EXPECT_EQ(Keys["Categories"], "Game;");
  EXPECT_EQ(Keys["StartupWMClass"], "ZelanLauncher");
  // The string escapes of the file first (\\ is one \), then the quoting of Exec (\$ is $).
  const std::string& Raw = Keys["Exec"];
  EXPECT_EQ(Raw, "\"" + Parent.path() + "/Zelan \\\\$Games/ZelanLauncher.exe\"");
  std::string Unescaped, Exec;
  for (std::size_t I = 0; I < Raw.size(); ++I) {
    if (Raw[I] == '\\' && I + 1 < Raw.size() && Raw[I + 1] == '\\') ++I;
    Unescaped += Raw[I];
  }
  ASSERT_TRUE(Unescaped.size() > 2 && Unescaped.front() == '"' && Unescaped.back() == '"');
  for (std::size_t I = 1; I + 1 < Unescaped.size(); ++I) {
    if (Unescaped[I] == '\\') ++I;
    Exec += Unescaped[I];
  }
  EXPECT_EQ(Exec, Root + "/ZelanLauncher.exe");
  EXPECT_TRUE(eng::files::exists(Exec));
  const std::string Icon = test::readFile(Root + "/ZelanLauncher.png");
  EXPECT_EQ(Icon.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

#if defined(ZL_HAVE_QT_HOST) && defined(ZL_SCREEN_GRAB_EXE)
namespace {

// An X server of its own (Xvfb) with one screen of the given size; stopped with the object.
class FXvfb {
 public:
  explicit FXvfb(const std::string& Screen) {
    for (int N = 40; N < 90 && Display.empty(); ++N) {
      const std::string Socket = "/tmp/.X11-unix/X" + std::to_string(N);
      if (eng::files::exists(Socket) ||
          eng::files::exists("/tmp/.X" + std::to_string(N) + "-lock")) {
        continue;
      }
      auto Server = std::make_unique<eng::os::ChildProcess>();
      eng::os::SpawnOptions Options;
      Options.captureOutput = true;
      if (!Server->start({"/usr/bin/Xvfb", ":" + std::to_string(N), "-screen", "0", Screen,
                          "-nolisten", "tcp"},
                         Options)) {
        return;
      }
      const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < End && Server->isRunning()) {
        std::filesystem::file_status St = std::filesystem::status(Socket);
        if (std::filesystem::is_socket(St)) {
          Display = ":" + std::to_string(N);
          Process = std::move(Server);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (Display.empty() && Server->isRunning()) Server->sendSignal(SIGKILL);
    }
  }
  ~FXvfb() {
    if (Process && Process->isRunning()) {
      Process->sendSignal(SIGTERM);
      Process->wait(10.0);
    }
  }
  std::string Display;  // empty when no server could be started

 private:
  std::unique_ptr<eng::os::ChildProcess> Process;
};

struct FWindowGeometry {
  bool bViewable = false;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// The launcher's top-level window as the X server has it: found by its class "ZelanLauncher".
std::optional<FWindowGeometry> FindLauncherWindow() {
  std::string Tree;
  if (RunToEnd({"/usr/bin/xwininfo", "-root", "-children"}, &Tree) != 0) return std::nullopt;
  std::string Id;
  std::istringstream Lines(Tree);
  for (std::string Line; std::getline(Lines, Line);) {
    const std::size_t At = Line.find("0x");
    if (At == std::string::npos || !Contains(Line, "\" \"ZelanLauncher\")")) continue;
    Id = Line.substr(At, Line.find(' ', At) - At);
    break;
  }
  if (Id.empty()) return std::nullopt;
  std::string Info;
  if (RunToEnd({"/usr/bin/xwininfo", "-id", Id}, &Info) != 0) return std::nullopt;
  const auto Number = [&](const std::string& Key) {
    const std::size_t At = Info.find(Key + ":");
    return At == std::string::npos ? -100000 : std::atoi(Info.c_str() + At + Key.size() + 1);
  };
  FWindowGeometry G;
  G.bViewable = Contains(Info, "Map State: IsViewable");
  G.X = Number("Absolute upper-left X");
  G.Y = Number("Absolute upper-left Y");
  G.Width = Number("Width");
  G.Height = Number("Height");
  return G;
}

}  // namespace

// At a desktop scale of 1.5 on a 1920 x 1080 screen the 1344 x 642 window would be 2016 x 963
// pixels: the launcher draws itself at 0.95 so the whole window is on the screen. Its picture is
// kept in the build folder (launcher-desktop-scale-1.5.png) for people to look at.
TEST(StagedLauncher, AtADesktopScaleOfOneAndAHalfTheWholeWindowIsOnAFullHdScreen) {
  if (!eng::files::exists("/usr/bin/Xvfb") || !eng::files::exists("/usr/bin/xwininfo")) {
    GTEST_SKIP() << "Xvfb and xwininfo (x11-utils) are set-up packages";
  }
  FXvfb X("1920x1080x24");
  ASSERT_FALSE(X.Display.empty()) << "no X server could be started";
  FStage Stage;
  shelltest::ScopedEnv Runtime("XDG_RUNTIME_DIR", Stage.Runtime);
  shelltest::ScopedEnv ConfigHome("XDG_CONFIG_HOME", Stage.ConfigHome);
  shelltest::ScopedEnv Display("DISPLAY", X.Display);
  shelltest::ScopedEnv Wayland("WAYLAND_DISPLAY", "");
  shelltest::ScopedEnv Platform("QT_QPA_PLATFORM", "xcb");
  std::optional<shelltest::ScopedEnv> Scale;
  Scale.emplace("QT_SCALE_FACTOR", "1.5");
#ifdef __SANITIZE_ADDRESS__
  // The X keyboard library reads a name with strndup past its end under the strict string
  // checks; that library is not ours.
  const char* Asan = std::getenv("ASAN_OPTIONS");
  shelltest::ScopedEnv AsanOptions(
      "ASAN_OPTIONS",
      std::string(Asan ? Asan : "") + (Asan && *Asan ? ":" : "") + "strict_string_checks=0");
#endif

  auto Launcher = StartLauncher(Stage, {"-ForceOpen"}, false);
  ASSERT_TRUE(WaitForStderr(Stage,
                            {"The window of 1344 x 642 does not fit the screen's available 1280 x "
                             "720 at the desktop scale 1.50: it is drawn at 0.95 of its size"},
                            20.0 * kSlow))
      << Stage.Stderr();
  std::optional<FWindowGeometry> Window;
  const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(20.0 * kSlow);
  while (std::chrono::steady_clock::now() < End) {
    Window = FindLauncherWindow();
    if (Window && Window->bViewable &&
        eng::ui::windowcontrol::queryWindow(Launcher->pid(), 200) ==
            eng::ui::windowcontrol::Result::Yes) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(Window && Window->bViewable) << Stage.Stderr();
  EXPECT_GE(Window->X, 0);
  EXPECT_GE(Window->Y, 0);
  EXPECT_LE(Window->X + Window->Width, 1920);
  EXPECT_LE(Window->Y + Window->Height, 1080);
  EXPECT_NEAR(Window->Width, 1916, 2);  // 1344 x 0.95 x 1.5
  EXPECT_NEAR(Window->Height, 915, 2);  // 642 x 0.95 x 1.5

  // The screen's picture: the window's corners are painted, the screen around it is not.
  Scale.reset();
  const std::string Shot = std::string(ZL_BINARY_DIR) + "/launcher-desktop-scale-1.5.png";
  eng::files::remove(Shot);
  QImage Picture;
  for (int Attempt = 0; Attempt < 50; ++Attempt) {
    ASSERT_EQ(RunToEnd({ZL_SCREEN_GRAB_EXE, Shot}), 0);
    Picture = QImage(QString::fromStdString(Shot));
    // Painted once the window's inside differs from the empty screen's black.
    if (!Picture.isNull() &&
        Picture.pixelColor(Window->X + Window->Width / 2, Window->Y + Window->Height / 2) !=
            Picture.pixelColor(0, 0)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(Picture.size(), QSize(1920, 1080));
  const QColor Outside = Picture.pixelColor(0, 0);
  for (const QPoint Corner :
       {QPoint(Window->X + 1, Window->Y + 1), QPoint(Window->X + Window->Width - 2, Window->Y + 1),
        QPoint(Window->X + 1, Window->Y + Window->Height - 2),
        QPoint(Window->X + Window->Width - 2, Window->Y + Window->Height - 2)}) {
    EXPECT_NE(Picture.pixelColor(Corner), Outside) << Corner.x() << "," << Corner.y();
  }

  Launcher->sendSignal(SIGTERM);
  ASSERT_EQ(Launcher->wait(20.0 * kSlow), WaitResult::Exited);
  EXPECT_EQ(Launcher->exitCode(), 0) << Stage.Stderr();
}
#endif

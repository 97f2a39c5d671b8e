// zl-demo-drive: the launcher of a staged root, driven headless by the demo's user (DemoDrive.h).
//
//   zl-demo-drive --root STAGED_ROOT [--screenshot FILE.png] [--time-limit SECONDS]
//                 [--repair | --pre-download] [launcher arguments...]
//
// --repair repairs the installed game from the window before starting it; --pre-download
// pre-downloads the next version from the window first.
//
// It boots the same launcher program as ZelanLauncher.exe, from the staged root, with the Qt host
// on the offscreen platform (so the window is laid out, painted and can be photographed without
// a display), and exits 0 once the demo game ran, 1 with the reason otherwise.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/DefaultContent.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/core/Strings.h"
#include "engine/ui/qt/QtHost.h"
#include "launcher/shell/LauncherProgram.h"
#include "tools/demo-drive/DemoDrive.h"

namespace {
// The report stream and whether the drive reached its end, for the exit hook: the launcher may
// end the process itself (another launcher already runs), bypassing the end of main().
std::FILE* gReport = stdout;
bool gReported = false;
const char* gConsole = "";
}  // namespace

int main(int argc, char** argv) {
  std::string Root;
  FDemoDriveOptions Options;
  std::vector<char*> LauncherArgs = {argv[0]};
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    double Limit = 0;
    if (A == "--root" && I + 1 < argc) {
      Root = argv[++I];
    } else if (A == "--repair") {
      Options.Repair = true;
    } else if (A == "--pre-download") {
      Options.PreDownload = true;
    } else if (A == "--screenshot" && I + 1 < argc) {
      Options.ScreenshotPath = argv[++I];
    } else if (A == "--time-limit" && I + 1 < argc && eng::parseDouble(argv[I + 1], Limit)) {
      Options.TimeLimitSeconds = Limit;
      ++I;
    } else {
      LauncherArgs.push_back(argv[I]);
    }
  }
  if (Root.empty()) {
    std::fprintf(stderr, "usage: zl-demo-drive --root STAGED_ROOT [--screenshot FILE.png]\n");
    return 2;
  }
  Root = eng::paths::convertRelativeToFull(Root);
  eng::paths::setRootOverride(Root);
  // The terminal gets the drive's report only; the launcher's own console output goes to a file
  // beside its log.
  const std::string Console = Root + "/ZelanLauncher/Saved/Logs/DemoDriveConsole.log";
  eng::files::makeDirs(eng::paths::getPath(Console));
  std::fflush(stdout);
  const int ReportFd = dup(1);
  const int ConsoleFd = open(Console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::FILE* Report = ReportFd >= 0 ? fdopen(ReportFd, "w") : nullptr;
  if (Report && ConsoleFd >= 0) {
    fcntl(ReportFd, F_SETFD, FD_CLOEXEC);
    dup2(ConsoleFd, 1);
    dup2(ConsoleFd, 2);
    close(ConsoleFd);
    Options.Out = Report;
  }
  gReport = Options.Out;
  static std::string ConsoleCopy = Console;
  gConsole = ConsoleCopy.c_str();
  std::atexit([] {
    if (gReported) return;
    std::fprintf(gReport, "FAILED: the launcher ended before the game ran; see %s\n", gConsole);
    std::fflush(gReport);
    _exit(1);
  });
  setenv("QT_QPA_PLATFORM", "offscreen", 1);

  std::unique_ptr<FDemoDrive> Drive;
  FLauncherProgram Program;
  Program.MakeHost = [](int& Argc, char** Argv, std::string_view) {
    return std::unique_ptr<eng::ui::UiHost>(std::make_unique<eng::ui::qt::QtHost>(Argc, Argv));
  };
  Program.RegisterContent = [] { content::RegisterDefaultContent(); };
  Program.OnPlayStarted = [&](UZelanGameInstance& GameInstance) {
    std::fprintf(Options.Out, "Launcher started from %s\n  log %s\n  console %s\n", Root.c_str(),
                 GetLauncherLogFilePath().c_str(), Console.c_str());
    std::fflush(Options.Out);
    Drive = std::make_unique<FDemoDrive>(GameInstance, Options);
  };
  int Argc = static_cast<int>(LauncherArgs.size());
  LauncherArgs.push_back(nullptr);
  const int LauncherCode = RunZelanLauncher(Argc, LauncherArgs.data(), Program);
  gReported = true;
  if (!Drive) {
    std::fprintf(Options.Out, "FAILED: the launcher ended (%d) before its window was shown\n",
                 LauncherCode);
    return 1;
  }
  if (Drive->Result() < 0) {
    std::fprintf(Options.Out, "FAILED: the launcher ended (%d) before the game ran\n",
                 LauncherCode);
    return 1;
  }
  const int Result = Drive->Result();
  Drive.reset();
  std::fflush(Options.Out);
  return Result;
}

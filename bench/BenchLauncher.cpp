// The launcher program itself, measured: the same boot as the launcher executable (the program
// boot of launcher/shell with the headless UI host and the default content), with timers of its
// game instance taking the samples. scripts/bench-launcher stages this program in a launcher root
// of its own below /tmp and runs it.
//
//   zl_bench_launcher idle [--hidden] [--seconds=S] [--settle=T]
//        the launcher at rest: shown (60 frames a second), or hidden to the tray as the tray's
//        hide does it (the game instance's MinimizeToTray(): the player controller drops the
//        frame rate to 10). After T seconds (1 by default) of start-up it samples the process's
//        CPU time (user + system, every thread), its frame count and the monotonic clock; S
//        seconds (30 by default) later it samples again and exits the way the tray's Exit does.
//        Prints
//          idle <frames> <cpu s> <wall s> <peak RSS KiB> <frame rate at the end>
//          wakeups <n>                  times any thread was put on a processor over the span
//          thread <name> <cpu s>        one line per thread alive at the end ("main" for the
//                                       main thread), CPU over the span
//   zl_bench_launcher first-frame
//        prints the wall clock (ns since the epoch) at the end of the launcher loop's first frame
//        (after its timers, the last step of a frame), then exits the same way.
//
// Threads: the main thread runs the program; the samples are taken on it by game-instance timers.
// The launcher's own threads (the process monitor, the HTTP transport) are counted
// in the process's CPU time like in any run of the program.
#include <dirent.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/DefaultContent.h"
#include "engine/app/App.h"
#include "engine/ui/HeadlessHost.h"
#include "launcher/shell/LauncherProgram.h"
#include "launcher/shell/ZelanGameInstance.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: zl_bench_launcher idle [--hidden] [--seconds=S] [--settle=T]\n"
               "       zl_bench_launcher first-frame\n");
  return 2;
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of each live thread of this process, by thread id, with its name: the time on a
// processor that the scheduler counted (schedstat, in ns), or utime + stime (clock ticks) when the
// kernel keeps no schedstat.
struct ThreadCpu {
  std::string name;
  double seconds = 0;
  uint64_t wakeups = 0;  // times the thread was put on a processor (schedstat's third field)
};

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<long, ThreadCpu> threadCpu() {
  std::map<long, ThreadCpu> out;
  const double tick = double(sysconf(_SC_CLK_TCK));
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return out;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + entry->d_name;
    ThreadCpu t;
    t.name = readText(base + "/comm");
    while (!t.name.empty() && t.name.back() == '\n') t.name.pop_back();
    if (std::atol(entry->d_name) == long(getpid())) t.name = "main";
    const std::string sched = readText(base + "/schedstat");
    if (!sched.empty()) {
      std::istringstream fields(sched);
      double runNs = 0, waitNs = 0;
      fields >> runNs >> waitNs >> t.wakeups;
      t.seconds = runNs / 1e9;
    } else {
      // utime and stime are the 14th and 15th fields; the name before them is in parentheses
      // and may hold spaces.
      const std::string stat = readText(base + "/stat");
      const std::size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 1));
      std::vector<std::string> fields;
      for (std::string f; rest >> f;) fields.push_back(f);
      if (fields.size() < 13) continue;
      t.seconds = (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / tick;
    }
    out[std::atol(entry->d_name)] = t;
  }
  closedir(dir);
  return out;
}

struct Options {
  bool hidden = false;
  double seconds = 30;
  double settle = 1;
};

struct Sample {
  uint64_t frames = 0;
  double cpu = 0;
  double wall = 0;
  std::map<long, ThreadCpu> threads;

  static Sample now() {
    Sample s;
    s.frames = eng::App::current() ? eng::App::current()->frameCount() : 0;
    s.cpu = cpuSeconds();
    s.wall = monotonicSeconds();
    s.threads = threadCpu();
    return s;
  }
};

// The launcher executable's boot, with the headless host it takes with "-nullrhi" or without a
// display.
FLauncherProgram headlessLauncher() {
  FLauncherProgram program;
  program.MakeHost = [](int&, char**, std::string_view) -> std::unique_ptr<eng::ui::UiHost> {
    return std::make_unique<eng::ui::HeadlessHost>();
  };
  program.RegisterContent = [] { content::RegisterDefaultContent(); };
  return program;
}

// The launcher's own command line: the program name and "-nullrhi"; the bench's options stay
// out of it.
int runLauncher(const char* argv0, FLauncherProgram& program) {
  std::vector<std::string> args = {argv0, "-nullrhi"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = int(args.size());
  return RunZelanLauncher(argc, argv.data(), program);
}

int idle(const char* argv0, const Options& options) {
  FLauncherProgram program = headlessLauncher();
  auto first = std::make_shared<Sample>();
  program.OnPlayStarted = [&options, first](UZelanGameInstance& gi) {
    if (options.hidden) gi.MinimizeToTray();
    eng::TimerManager& timers = gi.timers();
    timers.setTimer(
        [&gi, &timers, &options, first] {
          *first = Sample::now();
          timers.setTimer(
              [&gi, &options, first] {
                const Sample last = Sample::now();
                rusage u{};
                getrusage(RUSAGE_SELF, &u);
                const float rate = eng::App::current() ? eng::App::current()->fixedFrameRate() : 0;
                std::printf("idle %llu %.4f %.4f %ld %.0f\n",
                            static_cast<unsigned long long>(last.frames - first->frames),
                            last.cpu - first->cpu, last.wall - first->wall, u.ru_maxrss,
                            double(rate));
                uint64_t wakeups = 0;
                for (const auto& [tid, t] : last.threads) {
                  const auto before = first->threads.find(tid);
                  const bool known = before != first->threads.end();
                  const double spent = t.seconds - (known ? before->second.seconds : 0);
                  wakeups += t.wakeups - (known ? before->second.wakeups : 0);
                  std::printf("thread %s %.4f\n", t.name.c_str(), spent);
                }
                std::printf("wakeups %llu\n", static_cast<unsigned long long>(wakeups));
                std::fflush(stdout);
                gi.requestExit();
              },
              float(options.seconds), false);
        },
        1.f, false, float(options.settle));
  };
  return runLauncher(argv0, program);
}

int firstFrame(const char* argv0) {
  FLauncherProgram program = headlessLauncher();
  program.OnPlayStarted = [](UZelanGameInstance& gi) {
    // Due at once: it runs in the first frame's timer step, after every timer the launcher set
    // before it.
    gi.timers().setTimer(
        [&gi] {
          timespec ts{};
          clock_gettime(CLOCK_REALTIME, &ts);
          std::printf("%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000ll + ts.tv_nsec);
          std::fflush(stdout);
          gi.requestExit();
        },
        1.f, false, 0.f);
  };
  return runLauncher(argv0, program);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  Options options;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--hidden") {
      options.hidden = true;
    } else if (a.rfind("--seconds=", 0) == 0) {
      options.seconds = std::atof(a.c_str() + 10);
    } else if (a.rfind("--settle=", 0) == 0) {
      options.settle = std::atof(a.c_str() + 9);
    } else {
      return usage();
    }
  }
  if (!(options.seconds > 0) || options.settle < 0) return usage();
  if (mode == "idle") return idle(argv[0], options);
  if (mode == "first-frame") return firstFrame(argv[0]);
  return usage();
}

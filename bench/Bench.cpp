// The launcher's side of the benchmarks, and the generators of their data.
//
// scripts/bench runs every mode below as its own process under GNU time, exactly like the tools
// it is compared with, so wall time, CPU time and peak RSS come from the same place for both.
//
//   zl_bench make-files <dir> <count> <bytes>   count files "part_<i>.7z" of pseudo-random bytes
//   zl_bench make-tree <dir> <MiB>              a game tree of mixed file sizes, about MiB in all
//   zl_bench download [--fps=N] <cdn base> <dir> <url>...
//        the download service fetching every URL in chunked mode into <dir>, ticked by the app
//        loop at N frames a second (60 by default); exit 0 when every download succeeded
//   zl_bench verify [--read-bytes=N] <dir> <md5sum output>
//        the verification worker (one worker, as the update subsystem runs it) over the files
//        and digests that md5sum printed for <dir>, hashing in reads of N bytes (the launcher's
//        default when not given); prints "read-bytes <N>"; exit 0 when every file matched
//   zl_bench extract <staging> <game> <archiver> <name>=<md5>...
//        the extraction run over the staged archives (digests, checks, unpacking with progress);
//        prints "unpack <wall s> <cpu s> <peak RSS KiB>" for the unpack step alone (archiver
//        runs and the deletion of each unpacked archive): from the moment the runnable shows
//        20 % after the digest of every staged archive to its end; CPU of this process and of
//        the archiver children, peak RSS of either
//   zl_bench idle [--fps=N] [--seconds=S]
//        the app loop with an idle download service for S seconds (30 by default)
//   zl_bench first-frame
//        prints the wall clock (ns since the epoch) when the first frame has run
//
// Single main thread plus the engine's worker threads of each mode.
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/Tickable.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/core/Strings.h"
#include "engine/http/Http.h"
#include "launcher/update/F7ZRunnable.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/VertifyGameRunnable.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: zl_bench make-files|make-tree|download|verify|extract|idle|first-frame "
               "...\n");
  return 2;
}

// Options "--name=value" out of the arguments; the rest stays positional.
struct Args {
  std::vector<std::string> positional;
  double fps = 60;
  double seconds = 30;
  long long readBytes = 0;  // 0: the launcher's default

  Args(int argc, char** argv, int from) {
    for (int i = from; i < argc; ++i) {
      const std::string a = argv[i];
      if (eng::startsWith(a, "--fps=")) {
        fps = std::atof(a.c_str() + 6);
      } else if (eng::startsWith(a, "--seconds=")) {
        seconds = std::atof(a.c_str() + 10);
      } else if (eng::startsWith(a, "--read-bytes=")) {
        readBytes = std::atoll(a.c_str() + 13);
      } else {
        positional.push_back(a);
      }
    }
  }
};

// --- data --------------------------------------------------------------------------------------

// Fills `buf` with splitmix64 output; every `compressible`-th 64 KiB block is a repeated phrase
// instead, so archives of the data compress somewhat, as game files do.
void fill(std::string& buf, uint64_t seed, int compressible) {
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  const std::size_t block = 64 << 10;
  static const char phrase[] = "texture mip level 0 of the lobby backdrop, sRGB, BC7; ";
  for (std::size_t off = 0, n = 0; off < buf.size(); off += block, ++n) {
    const std::size_t len = std::min(block, buf.size() - off);
    if (compressible > 0 && n % compressible == 0) {
      for (std::size_t i = 0; i < len; ++i) buf[off + i] = phrase[i % (sizeof phrase - 1)];
      continue;
    }
    for (std::size_t i = 0; i < len; i += 8) {
      uint64_t z = (x += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      z ^= z >> 31;
      std::memcpy(&buf[off + i], &z, std::min<std::size_t>(8, len - i));
    }
  }
}

bool writeFile(const std::string& path, std::size_t size, uint64_t seed, int compressible) {
  eng::files::makeDirs(path.substr(0, path.find_last_of('/')));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string buf;
  const std::size_t piece = 16 << 20;
  for (std::size_t done = 0; done < size; done += piece) {
    buf.resize(std::min(piece, size - done));
    fill(buf, seed * 1000003 + done / piece, compressible);
    out.write(buf.data(), std::streamsize(buf.size()));
  }
  return bool(out);
}

int makeFiles(const Args& a) {
  if (a.positional.size() != 3) return usage();
  const int count = std::atoi(a.positional[1].c_str());
  const std::size_t bytes = std::strtoull(a.positional[2].c_str(), nullptr, 10);
  for (int i = 0; i < count; ++i) {
    if (!writeFile(a.positional[0] + "/part_" + std::to_string(i) + ".7z", bytes, 100 + i, 0))
      return 1;
  }
  return 0;
}

// Mixed sizes: half the bytes in a few large paks, a quarter in 32 MiB movies, the rest in 1 MiB
// and 32 KiB files spread over folders.
int makeTree(const Args& a) {
  if (a.positional.size() != 2) return usage();
  const std::string dir = a.positional[0];
  const std::size_t total = std::strtoull(a.positional[1].c_str(), nullptr, 10) << 20;
  uint64_t seed = 1;
  const std::size_t big = total / 4;
  if (!writeFile(dir + "/Content/Paks/Game-Linux.pak", big, seed++, 3)) return 1;
  for (int i = 0; i < 2; ++i) {
    if (!writeFile(dir + "/Content/Paks/Game-Linux_" + std::to_string(i) + "_P.pak", big / 2,
                   seed++, 3))
      return 1;
  }
  const std::size_t movie = 32 << 20;
  for (std::size_t i = 0; i < total / 4 / movie; ++i) {
    if (!writeFile(dir + "/Content/Movies/m" + std::to_string(i) + ".bk2", movie, seed++, 4))
      return 1;
  }
  const std::size_t mid = 1 << 20;
  for (std::size_t i = 0; i < total / 8 / mid; ++i) {
    if (!writeFile(
            dir + "/Content/Data/d" + std::to_string(i % 16) + "/f" + std::to_string(i) + ".bin",
            mid, seed++, 2))
      return 1;
  }
  const std::size_t small = 32 << 10;
  for (std::size_t i = 0; i < total / 8 / small; ++i) {
    if (!writeFile(
            dir + "/Content/Small/s" + std::to_string(i % 64) + "/f" + std::to_string(i) + ".ini",
            small, seed++, 2))
      return 1;
  }
  return 0;
}

// --- download ----------------------------------------------------------------------------------

// A tick-list entry calling a function every frame.
class FrameHook : public eng::Tickable {
 public:
  explicit FrameHook(std::function<void(float)> fn) : fn_(std::move(fn)) {}
  void tick(float dt) override { fn_(dt); }

 private:
  std::function<void(float)> fn_;
};

int download(const Args& a) {
  if (a.positional.size() < 3) return usage();
  eng::setLogToStderr(false);
  eng::App app;
  app.setFixedFrameRate(float(a.fps));
  eng::http::Manager http;
  std::shared_ptr<UHttpService> service = UHttpService::Create(&http);
  int failures = 0;
  for (std::size_t i = 2; i < a.positional.size(); ++i) {
    const std::string& url = a.positional[i];
    const std::string name = url.substr(url.find_last_of('/') + 1);
    FHttpServiceCompleteDelegate done;
    done.bind([&failures](const FString& u, bool ok, int32_t code, const FHttpContent&) {
      if (!ok) {
        std::fprintf(stderr, "download of %s failed with %d\n", u.c_str(), code);
        ++failures;
      }
    });
    service->AddRequest(a.positional[0], url, a.positional[1] + "/" + name, std::move(done), {}, 1,
                        false);
  }
  FrameHook hook([&](float dt) {
    service->TickService(dt);
    if (service->IsIdle()) app.requestExit();
  });
  app.run();
  return failures == 0 ? 0 : 1;
}

// --- verification ------------------------------------------------------------------------------

class VerifyOwner : public IVertifyGameOwner {
 public:
  void OnVertifyAssetExamined() override {}
  void ReportVertifyResult(bool allGood, const std::vector<FString>& failed) override {
    std::lock_guard<std::mutex> lock(mutex_);
    good_ = allGood;
    failed_ = failed.size();
    done_ = true;
    changed_.notify_all();
  }
  bool wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    if (!good_) std::fprintf(stderr, "verification: %zu archives failed\n", failed_);
    return good_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool good_ = false;
  std::size_t failed_ = 0;
};

int verify(const Args& a) {
  if (a.positional.size() != 2) return usage();
  eng::setLogToStderr(false);
  FVertifyEntryMap entries;
  std::ifstream in(a.positional[1]);
  std::string line;
  while (std::getline(in, line)) {
    // "<32 hex digits>  <path>", the path as find printed it ("./Content/...").
    if (line.size() < 35) continue;
    std::string path = line.substr(34);
    if (eng::startsWith(path, "./")) path.erase(0, 2);
    entries.put(path, FVertifyEntry{"Game.7z", line.substr(0, 32)});
  }
  if (entries.empty()) return 1;
  if (a.readBytes > 0) eng::setMd5ReadBytes(static_cast<std::size_t>(a.readBytes));
  std::printf("read-bytes %zu\n", eng::md5ReadBytes());
  std::fflush(stdout);
  VerifyOwner owner;
  FVertifyGameRunnable worker(&owner, a.positional[0], std::move(entries));
  worker.Start(0);
  return owner.wait() ? 0 : 1;
}

// --- extraction --------------------------------------------------------------------------------

// User plus system CPU seconds of `who` (RUSAGE_SELF or RUSAGE_CHILDREN) so far.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int extract(const Args& a) {
  if (a.positional.size() < 4) return usage();
  eng::setLogToStderr(false);
  FExtractionJob job;
  job.StagingFolder = a.positional[0];
  job.GameFolder = a.positional[1];
  job.ArchiverPath = a.positional[2];
  job.EventInfo = {false, "", "1.0.0.1", "en", 0, eng::DateTime{}};
  for (std::size_t i = 3; i < a.positional.size(); ++i) {
    const std::string& arg = a.positional[i];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) return usage();
    const std::string name = arg.substr(0, eq);
    FGameAssetVersionInfo info{1, arg.substr(eq + 1),
                               eng::files::size(job.StagingFolder + "/" + name), false};
    job.Target.GameVersionList["1"].GameVersionList.put(name, info);
    job.Planned.GameVersionList["1"].GameVersionList.put(name, info);
  }
  // The digest step shows one value per staged ".7z" file; the value after those is the 20 %
  // set right before the first archive is unpacked.
  std::size_t staged = 0;
  for (const std::string& name : eng::files::listDir(job.StagingFolder, true, false)) {
    if (eng::iendsWith(name, ".7z")) ++staged;
  }
  std::size_t calls = 0;
  bool marked = false;
  std::chrono::steady_clock::time_point unpackStart;
  double cpuAtStart = 0;
  EExtractionResult result = EExtractionResult::Stopped;
  F7ZRunnable runnable(
      job,
      [&](int32_t percent) {
        if (++calls != staged + 1) return;
        if (percent != 20) {
          std::fprintf(stderr, "extract: the unpack step did not start at 20 %% (%d)\n", percent);
          return;
        }
        marked = true;
        unpackStart = std::chrono::steady_clock::now();
        cpuAtStart = CpuSeconds(RUSAGE_SELF);
      },
      [](const FString&, const FString&) {},
      [&result](FExtractionOutcome o) { result = o.Result; });
  runnable.Init();
  runnable.Run();
  if (result != EExtractionResult::Succeeded) {
    std::fprintf(stderr, "extraction failed\n");
    return 1;
  }
  if (marked) {
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - unpackStart).count();
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpuAtStart + CpuSeconds(RUSAGE_CHILDREN);
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("unpack %.2f %.2f %ld\n", wall, cpu, std::max(self.ru_maxrss, children.ru_maxrss));
  }
  return 0;
}

// --- the loop ----------------------------------------------------------------------------------

int idle(const Args& a) {
  eng::setLogToStderr(false);
  eng::App app;
  app.setFixedFrameRate(float(a.fps));
  eng::http::Manager http;
  std::shared_ptr<UHttpService> service = UHttpService::Create(&http);
  FrameHook hook([&](float dt) { service->TickService(dt); });
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(a.seconds));
    app.requestExit();
  });
  const uint64_t frames = app.run();
  stopper.join();
  std::printf("frames %llu\n", static_cast<unsigned long long>(frames));
  return 0;
}

int firstFrame() {
  eng::setLogToStderr(false);
  eng::App app;
  eng::http::Manager http;
  std::shared_ptr<UHttpService> service = UHttpService::Create(&http);
  FrameHook hook([&](float dt) { service->TickService(dt); });
  app.runFrame();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::printf("%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000ll + ts.tv_nsec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  const Args args(argc, argv, 2);
  if (mode == "make-files") return makeFiles(args);
  if (mode == "make-tree") return makeTree(args);
  if (mode == "download") return download(args);
  if (mode == "verify") return verify(args);
  if (mode == "extract") return extract(args);
  if (mode == "idle") return idle(args);
  if (mode == "first-frame") return firstFrame();
  return usage();
}

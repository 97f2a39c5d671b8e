#include "launcher/update/F7ZRunnable.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/core/Paths.h"
#include "engine/os/Process.h"
#include "launcher/update/SevenZipProgress.h"

namespace {

using FNameSet = std::unordered_set<std::string, eng::CiHash, eng::CiEqual>;
using FSteadyClock = std::chrono::steady_clock;

// How often the shown percentage follows the archiver's printed progress.
constexpr auto kProgressPeriod = std::chrono::milliseconds(500);
constexpr std::size_t kOutputTailBytes = 4096;
// Helper threads of the digest step. Each reads one archive from start to end; a few streams at
// once keep a fast disk busy without scattering the reads of a slow one too widely.
constexpr unsigned kMaxDigestThreads = 4;

// Milliseconds from now until `when`, rounded up, never negative.
int MsUntil(FSteadyClock::time_point when) {
  const auto left = std::chrono::duration<double, std::milli>(when - FSteadyClock::now());
  return left.count() <= 0 ? 0 : int(std::ceil(left.count()));
}

}  // namespace

F7ZRunnable::F7ZRunnable(FExtractionJob job, FPercentSink percent, FTrackSink track,
                         FOutcomeSink outcome)
    : Job(std::move(job)),
      SetPercentage(std::move(percent)),
      Track(std::move(track)),
      Report(std::move(outcome)),
      StopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

F7ZRunnable::~F7ZRunnable() {
  FinishRemoval();
  if (StopFd >= 0) ::close(StopFd);
}

void F7ZRunnable::RemoveInBackground(const FString& path) {
  FinishRemoval();
  try {
    Removal = std::make_unique<eng::Thread>("F7ZDelete",
                                            [path](std::stop_token) { eng::files::remove(path); });
  } catch (const std::system_error&) {
    eng::files::remove(path);  // no thread to spare: deleted here
  }
}

void F7ZRunnable::FinishRemoval() {
  Removal.reset();  // joins
}

void F7ZRunnable::Stop() {
  bStopRequested = true;
  if (StopFd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(StopFd, &one, sizeof one);
  }
}

void F7ZRunnable::CheckFailure() {
  ZL_LOG(LogTemp, Warning, "解压失败，MD5不匹配");
  eng::files::removeTree(Job.StagingFolder);
  Outcome.Result = EExtractionResult::CheckFailed;
  Report(Outcome);
}

bool F7ZRunnable::HashStagedArchives(eng::CiMap<FString>& digests) {
  std::vector<std::string> names;
  for (std::string& name : eng::files::listDir(Job.StagingFolder, true, false)) {
    if (eng::iendsWith(name, ".7z")) names.push_back(std::move(name));
  }

  // Helpers take the next unhashed name and queue its result; this thread takes the results in
  // the order they finish, so Percentage counts finished digests (1, 2, ...) as before.
  struct FDigest {
    std::size_t Index;
    bool bOk;
    FString Md5;
  };
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<FDigest> results;
  std::size_t next = 0;
  unsigned running = 0;
  auto hashNext = [&]() -> bool {
    std::size_t index;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (bStopRequested || next >= names.size()) return false;
      index = next++;
    }
    FDigest digest{index, false, {}};
    digest.bOk = eng::md5File(eng::paths::join(Job.StagingFolder, names[index]), digest.Md5);
    {
      std::lock_guard<std::mutex> lock(mutex);
      results.push_back(std::move(digest));
    }
    finished.notify_all();
    return true;
  };

  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned helpers = unsigned(std::min<std::size_t>(
      {names.size() > 1 ? names.size() : 0, std::size_t(cores), std::size_t(kMaxDigestThreads)}));
  std::vector<std::unique_ptr<eng::Thread>> pool;
  for (unsigned i = 0; i < helpers; ++i) {
    std::lock_guard<std::mutex> guard(mutex);  // a new helper counts before it can end
    try {
      pool.push_back(std::make_unique<eng::Thread>("F7ZDigest", [&](std::stop_token) {
        while (hashNext()) {
        }
        {
          std::lock_guard<std::mutex> lock(mutex);
          --running;
        }
        finished.notify_all();
      }));
      ++running;
    } catch (const std::system_error&) {
      break;  // no more threads now: the ones running (or this thread) do the rest
    }
  }

  int32_t counter = 0;
  std::size_t taken = 0;
  while (taken < names.size()) {
    std::vector<FDigest> ready;
    if (pool.empty()) {
      // One archive (or none): hashed on this thread.
      if (!hashNext()) break;
    }
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished.wait(lock, [&] { return !results.empty() || running == 0; });
      ready.swap(results);
    }
    if (ready.empty()) break;  // every helper has ended: stopped
    for (FDigest& digest : ready) {
      if (digest.bOk) digests.put(names[digest.Index], std::move(digest.Md5));
      counter = std::clamp(counter + 1, 0, 20);
      if (counter != 0) SetPercentage(counter);
      ++taken;
    }
  }
  pool.clear();  // joins the helpers
  return !bStopRequested && taken == names.size();
}

uint32_t F7ZRunnable::Run() {
  const FNameSet earlier(Job.AlreadyUnpacked.begin(), Job.AlreadyUnpacked.end());

  // Digest step: the ".7z" files directly inside the staging folder.
  eng::CiMap<FString> digests;
  if (!HashStagedArchives(digests)) return 0;

  // Check step: every planned archive, unless an earlier run unpacked it already.
  for (const auto& [key, list] : Job.Planned.GameVersionList) {
    for (const auto& [name, info] : list.GameVersionList) {
      if (earlier.count(name)) continue;
      const FString* digest = digests.find(name);
      if (!digest) {
        ZL_LOG(LogTemp, Warning, "未找到7z文件：%s", name);
        CheckFailure();
        return 0;
      }
      if (!eng::iequals(*digest, info.ZipMd5)) {
        ZL_LOG(LogTemp, Warning, "7z文件MD5不匹配：%s", name);
        CheckFailure();
        return 0;
      }
      ZL_LOG(LogTemp, Log, "7z文件MD5匹配：%s", name);
    }
  }

  // What will be unpacked: each staged archive of the target once, checked against its entry.
  std::vector<FString> toUnpack;
  FNameSet listed;
  for (const auto& [key, list] : Job.Target.GameVersionList) {
    for (const auto& [name, info] : list.GameVersionList) {
      if (!listed.insert(name).second) continue;
      const FString path = eng::paths::join(Job.StagingFolder, name);
      if (!eng::files::exists(path)) {
        if (!earlier.count(name)) ZL_LOG(LogTemp, Warning, "7z文件不存在：%s", path);
        continue;
      }
      FString digest;
      if (const FString* known = digests.find(name)) {
        digest = *known;
      } else if (!eng::md5File(path, digest)) {
        digest.clear();
      }
      if (!eng::iequals(digest, info.ZipMd5)) {
        ZL_LOG(LogTemp, Warning, "7z文件MD5不匹配：%s", name);
        CheckFailure();
        return 0;
      }
      toUnpack.push_back(name);
    }
  }

  // Unpack step.
  FSevenZipProgress progress(int32_t(toUnpack.size()));
  if (!toUnpack.empty()) SetPercentage(progress.Percentage());
  for (const FString& name : toUnpack) {
    if (bStopRequested || !Unpack(name, progress)) {
      FinishRemoval();
      return 0;
    }
    progress.FinishArchive();
    SetPercentage(progress.Percentage());
  }
  FinishRemoval();
  if (bStopRequested) return 0;
  Outcome.Result = EExtractionResult::Succeeded;
  Report(Outcome);
  return 0;
}

bool F7ZRunnable::Unpack(const FString& name, FSevenZipProgress& progress) {
  const FString archive = eng::paths::join(Job.StagingFolder, name);
  const std::vector<FString> argv = {Job.ArchiverPath,      "x",  archive,
                                     "-o" + Job.GameFolder, "-y", "-bsp2"};
  eng::os::SpawnOptions options;
  options.captureOutput = true;
  eng::os::ChildProcess child;
  if (!child.start(argv, options)) {
    FinishRemoval();
    ZL_LOG(LogTemp, Error, "无法启动7-Zip进程");
    Outcome.Result = EExtractionResult::ArchiverFailed;
    Track(GameDownloadEndEventName(Job.EventInfo.bGameUpdate),
          MakeGameDownloadEndProperties(Job.EventInfo, false, "Unable to start 7-Zip process",
                                        eng::DateTime::utcNow()));
    Report(Outcome);
    return false;
  }
  // Output is drained as it arrives; the shown value follows it every kProgressPeriod and once
  // more when the child has ended.
  std::string tail;
  bool bProgressed = false;
  auto take = [&](const std::string& text) {
    if (text.empty()) return;
    bProgressed = progress.Feed(text) || bProgressed;
    tail.append(text);
    if (tail.size() > kOutputTailBytes) tail.erase(0, tail.size() - kOutputTailBytes);
  };
  auto show = [&] {
    if (bProgressed) SetPercentage(progress.Percentage());
    bProgressed = false;
  };
  bool bOutputOpen = child.outputFd() >= 0;
  auto nextShow = FSteadyClock::now() + kProgressPeriod;
  for (;;) {
    pollfd fds[3];
    nfds_t count = 0;
    const int outIdx = bOutputOpen ? int(count++) : -1;
    if (outIdx >= 0) fds[outIdx] = {child.outputFd(), POLLIN, 0};
    const int endIdx = child.pidFd() >= 0 ? int(count++) : -1;
    if (endIdx >= 0) fds[endIdx] = {child.pidFd(), POLLIN, 0};
    if (StopFd >= 0) fds[count++] = {StopFd, POLLIN, 0};
    int waitMs = MsUntil(nextShow);
    // Without a pidfd the end is only seen by looking, without the eventfd the stop likewise.
    if (endIdx < 0) waitMs = std::min(waitMs, 10);
    if (StopFd < 0) waitMs = std::min(waitMs, 100);
    if (::poll(fds, count, waitMs) < 0 && errno != EINTR) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no busy loop on a fault
    }
    if (bStopRequested) {
      // Shutdown: the child is ended and reaped before the thread returns.
      child.sendSignal(SIGKILL);
      child.wait();
      return false;
    }
    if (outIdx >= 0 && (fds[outIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
      const std::string chunk = child.readAvailable();
      if (chunk.empty()) bOutputOpen = false;  // every writer has closed the pipe
      take(chunk);
    }
    if (!child.isRunning()) break;
    if (FSteadyClock::now() >= nextShow) {
      show();
      nextShow += kProgressPeriod;
      if (nextShow <= FSteadyClock::now()) nextShow = FSteadyClock::now() + kProgressPeriod;
    }
  }
  take(child.readAvailable());
  show();
  if (child.exitCode() != 0) {
    FinishRemoval();
    ZL_LOG(LogTemp, Warning, "解压失败，错误代码：%d %s %s", child.exitCode(), tail, archive);
    Outcome.Result = EExtractionResult::ArchiverFailed;
    Track(GameDownloadEndEventName(Job.EventInfo.bGameUpdate),
          MakeGameDownloadEndProperties(Job.EventInfo, false,
                                        "UnzipFailed : " + std::to_string(child.exitCode()),
                                        eng::DateTime::utcNow()));
    Report(Outcome);
    return false;
  }
  RemoveInBackground(archive);
  Outcome.Unpacked.push_back(name);
  return true;
}

FExtractionThread::FExtractionThread(std::unique_ptr<F7ZRunnable> runnable)
    : Runnable(std::move(runnable)) {
  Thread = std::make_unique<eng::Thread>("F7ZThread", [this](std::stop_token stop) {
    std::stop_callback onStop(stop, [this] { Runnable->Stop(); });
    if (Runnable->Init()) Runnable->Run();
    Runnable->Exit();
    bFinished = true;
  });
}

FExtractionThread::~FExtractionThread() {
  StopAndJoin();
}

void FExtractionThread::StopAndJoin() {
  if (!Thread) return;
  Thread->requestStop();
  Thread->join();
}

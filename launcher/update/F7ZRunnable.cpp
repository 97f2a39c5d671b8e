#include "launcher/update/F7ZRunnable.h"

#include <signal.h>

#include <unordered_set>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/core/Paths.h"
#include "engine/os/Process.h"
#include "launcher/update/SevenZipProgress.h"

namespace {

using FNameSet = std::unordered_set<std::string, eng::CiHash, eng::CiEqual>;

constexpr double kPollSeconds = 0.5;
constexpr std::size_t kOutputTailBytes = 4096;

}  // namespace

F7ZRunnable::F7ZRunnable(FExtractionJob job, FPercentSink percent, FTrackSink track,
                         FOutcomeSink outcome)
    : Job(std::move(job)),
      SetPercentage(std::move(percent)),
      Track(std::move(track)),
      Report(std::move(outcome)) {}

void F7ZRunnable::Stop() {
  {
    std::lock_guard<std::mutex> lock(StopMutex);
    bStopRequested = true;
  }
  StopSignal.notify_all();
}

bool F7ZRunnable::WaitStopped(double seconds) {
  std::unique_lock<std::mutex> lock(StopMutex);
  return StopSignal.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return bStopRequested.load(); });
}

void F7ZRunnable::CheckFailure() {
  ZL_LOG(LogTemp, Warning, "解压失败，MD5不匹配");
  eng::files::removeTree(Job.StagingFolder);
  Outcome.Result = EExtractionResult::CheckFailed;
  Report(Outcome);
}

uint32_t F7ZRunnable::Run() {
  const FNameSet earlier(Job.AlreadyUnpacked.begin(), Job.AlreadyUnpacked.end());

  // Digest step: the ".7z" files directly inside the staging folder.
  eng::CiMap<FString> digests;
  int32_t counter = 0;
  for (const std::string& name : eng::files::listDir(Job.StagingFolder, true, false)) {
    if (bStopRequested) return 0;
    if (!eng::iendsWith(name, ".7z")) continue;
    FString md5;
    if (eng::md5File(eng::paths::join(Job.StagingFolder, name), md5)) digests.put(name, md5);
    counter = std::clamp(counter + 1, 0, 20);
    if (counter != 0) SetPercentage(counter);
  }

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
    if (bStopRequested) return 0;
    if (!Unpack(name, progress)) return 0;
    progress.FinishArchive();
    SetPercentage(progress.Percentage());
  }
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
    ZL_LOG(LogTemp, Error, "无法启动7-Zip进程");
    Outcome.Result = EExtractionResult::ArchiverFailed;
    Track(GameDownloadEndEventName(Job.EventInfo.bGameUpdate),
          MakeGameDownloadEndProperties(Job.EventInfo, false, "Unable to start 7-Zip process",
                                        eng::DateTime::utcNow()));
    Report(Outcome);
    return false;
  }
  std::string tail;
  auto take = [&](const std::string& text) {
    if (text.empty()) return;
    if (progress.Feed(text)) SetPercentage(progress.Percentage());
    tail.append(text);
    if (tail.size() > kOutputTailBytes) tail.erase(0, tail.size() - kOutputTailBytes);
  };
  for (;;) {
    take(child.readAvailable());
    if (!child.isRunning()) break;
    if (WaitStopped(kPollSeconds)) {
      // Shutdown: the child is ended and reaped before the thread returns.
      child.sendSignal(SIGKILL);
      child.wait();
      return false;
    }
  }
  take(child.readAvailable());
  if (child.exitCode() != 0) {
    ZL_LOG(LogTemp, Warning, "解压失败，错误代码：%d %s %s", child.exitCode(), tail, archive);
    Outcome.Result = EExtractionResult::ArchiverFailed;
    Track(GameDownloadEndEventName(Job.EventInfo.bGameUpdate),
          MakeGameDownloadEndProperties(Job.EventInfo, false,
                                        "UnzipFailed : " + std::to_string(child.exitCode()),
                                        eng::DateTime::utcNow()));
    Report(Outcome);
    return false;
  }
  eng::files::remove(archive);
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

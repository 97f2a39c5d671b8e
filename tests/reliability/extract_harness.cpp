// A small program around the extraction run, for the tests that make the disk fill up while the
// archiver unpacks.
//
//   extract_harness [--file-size-limit=BYTES] <staging> <game folder> <archiver> <name>=<md5>...
//
// Stages the named archives (with their digests) as the target record and the plan of one
// extraction job, runs it on the calling thread and prints "RESULT <Succeeded|CheckFailed|
// ArchiverFailed|Stopped>". --file-size-limit sets RLIMIT_FSIZE before the run; the archiver
// child inherits it, and SIGXFSZ is ignored so its writes fail like on a full disk.
//
// Exit status: 0 when the run succeeded, 1 when it did not, 2 on bad arguments.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "launcher/update/F7ZRunnable.h"
#include "tests/reliability/FileSizeLimit.h"

namespace {

const char* ResultName(EExtractionResult r) {
  switch (r) {
    case EExtractionResult::Succeeded:
      return "Succeeded";
    case EExtractionResult::CheckFailed:
      return "CheckFailed";
    case EExtractionResult::ArchiverFailed:
      return "ArchiverFailed";
    case EExtractionResult::Stopped:
      return "Stopped";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  long long sizeLimit = -1;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--file-size-limit=", 0) == 0) {
      sizeLimit = std::atoll(arg.c_str() + 18);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() < 4) {
    std::fprintf(stderr,
                 "usage: extract_harness [--file-size-limit=BYTES] <staging> <game folder> "
                 "<archiver> <name>=<md5>...\n");
    return 2;
  }
  eng::setLogToStderr(false);
  FExtractionJob job;
  job.StagingFolder = positional[0];
  job.GameFolder = positional[1];
  job.ArchiverPath = positional[2];
  job.EventInfo = {false, "", "1.0.0.1", "en", 0, eng::DateTime{}};
  for (std::size_t i = 3; i < positional.size(); ++i) {
    const std::size_t eq = positional[i].find('=');
    if (eq == std::string::npos) return 2;
    const std::string name = positional[i].substr(0, eq);
    const FGameAssetVersionInfo info{1, positional[i].substr(eq + 1),
                                     eng::files::size(job.StagingFolder + "/" + name), false};
    job.Target.GameVersionList["1"].GameVersionList.put(name, info);
    job.Planned.GameVersionList["1"].GameVersionList.put(name, info);
  }
  if (sizeLimit >= 0 && !test::limitFileSize(sizeLimit)) return 2;
  EExtractionResult result = EExtractionResult::Stopped;
  F7ZRunnable runnable(
      job, [](int32_t) {}, [](const FString&, const FString&) {},
      [&result](FExtractionOutcome outcome) { result = outcome.Result; });
  runnable.Init();
  runnable.Run();
  std::printf("RESULT %s\n", ResultName(result));
  return result == EExtractionResult::Succeeded ? 0 : 1;
}

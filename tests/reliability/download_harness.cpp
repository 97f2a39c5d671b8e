// A small program around the launcher's download service, for the tests that kill and restart
// the process doing a download.
//
//   download_harness [--fps=N] [--file-size-limit=BYTES] <cdn base> <target folder> <url>...
//
// Queues every URL as a chunked download into <target folder>/<last path segment of the URL>,
// then ticks the service like a frame loop at N frames a second (60 by default) until it is idle.
// Each completion prints one line "DONE <url> <0|1> <code>" (flushed at once, so a test reading
// the output of a killed run sees every completion that happened). --file-size-limit sets
// RLIMIT_FSIZE, so a write past that size fails like a full disk (SIGXFSZ is ignored so the
// write returns an error instead of killing the process).
//
// Exit status: 0 when every download succeeded, 1 when one failed, 2 on bad arguments, 3 when
// the service was not idle after 120 s. Single-threaded apart from the HTTP transport thread.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Strings.h"
#include "launcher/update/HttpService.h"
#include "tests/reliability/FileSizeLimit.h"

int main(int argc, char** argv) {
  double fps = 60;
  long long sizeLimit = -1;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (eng::startsWith(arg, "--fps=")) {
      fps = std::atof(arg.c_str() + 6);
    } else if (eng::startsWith(arg, "--file-size-limit=")) {
      sizeLimit = std::atoll(arg.c_str() + 18);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() < 3 || fps <= 0) {
    std::fprintf(stderr,
                 "usage: download_harness [--fps=N] [--file-size-limit=BYTES] <cdn base> "
                 "<target folder> <url>...\n");
    return 2;
  }
  if (sizeLimit >= 0 && !test::limitFileSize(sizeLimit)) return 2;
  eng::setLogToStderr(false);

  const std::string& cdn = positional[0];
  const std::string& folder = positional[1];
  int failures = 0;
  {
    eng::http::Manager http;
    std::shared_ptr<UHttpService> service = UHttpService::Create(&http);
    for (std::size_t i = 2; i < positional.size(); ++i) {
      const std::string& url = positional[i];
      const std::size_t slash = url.find_last_of('/');
      const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
      FHttpServiceCompleteDelegate done;
      done.bind([&failures](const FString& u, bool ok, int32_t code, const FHttpContent&) {
        std::printf("DONE %s %d %d\n", u.c_str(), ok ? 1 : 0, code);
        std::fflush(stdout);
        if (!ok) ++failures;
      });
      service->AddRequest(cdn, url, folder + "/" + name, std::move(done), {}, 1, false);
    }
    const auto frame = std::chrono::duration<double>(1.0 / fps);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    auto next = std::chrono::steady_clock::now();
    float delta = 0;
    while (true) {
      service->TickService(delta);
      if (service->IsIdle()) break;
      if (std::chrono::steady_clock::now() > deadline) return 3;
      next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frame);
      std::this_thread::sleep_until(next);
      delta = static_cast<float>(frame.count());
    }
  }
  return failures == 0 ? 0 : 1;
}

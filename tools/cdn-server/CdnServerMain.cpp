// zl-cdn-server: serves a release tree (tools/release-builder) on 127.0.0.1 as one or several
// CDNs, until SIGINT or SIGTERM.
//
//   zl-cdn-server --root DIR [--cdns N | --port P ...] [--rate BYTES_PER_SECOND]
//                 [--fault [I@]PATH:SWITCHES ...] [--log FILE] [--urls FILE]
//
// --cdns N starts N servers on free ports over the same tree; each --port P starts one on P
// (both may be given). --rate limits each CDN's bodies to about that rate. --fault sets a fault
// (LoopbackCdn.h, parseFault) on CDN I (counted from 0; all CDNs without "I@"), e.g.
// "1@*:status=503" takes the second CDN down. Each request is appended to --log as one line
// "<port> <METHOD> <path> [<range>]" (standard output with "-"). --urls gets the base address of
// each CDN, one a line, once all accept connections; they are printed on standard output too.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Strings.h"
#include "tools/cdn-server/LoopbackCdn.h"

namespace {

int usage(const char* why) {
  std::fprintf(stderr,
               "zl-cdn-server: %s\n"
               "usage: zl-cdn-server --root DIR [--cdns N | --port P ...] [--rate BPS]\n"
               "                     [--fault [I@]PATH:SWITCHES ...] [--log FILE|-] [--urls "
               "FILE]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, logPath, urlsPath;
  std::vector<int> ports;
  int64_t cdns = 0, rate = 0;
  std::vector<std::string> faults;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    int64_t n = 0;
    if (a == "--root" && (v = value())) {
      root = v;
    } else if (a == "--cdns" && (v = value()) && eng::parseInt64(v, cdns) && cdns > 0 &&
               cdns <= 16) {
    } else if (a == "--port" && (v = value()) && eng::parseInt64(v, n) && n > 0 && n < 65536) {
      ports.push_back(static_cast<int>(n));
    } else if (a == "--rate" && (v = value()) && eng::parseInt64(v, rate) && rate >= 0) {
    } else if (a == "--fault" && (v = value())) {
      faults.push_back(v);
    } else if (a == "--log" && (v = value())) {
      logPath = v;
    } else if (a == "--urls" && (v = value())) {
      urlsPath = v;
    } else {
      return usage(("bad argument " + a).c_str());
    }
  }
  if (root.empty() || !eng::files::dirExists(root)) return usage("--root must name a folder");
  if (ports.empty() && cdns == 0) cdns = 1;

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before any server thread starts, so only the sigwait below takes them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::mutex logMutex;
  std::FILE* log = nullptr;
  if (logPath == "-") {
    log = stdout;
  } else if (!logPath.empty()) {
    log = std::fopen(logPath.c_str(), "a");
    if (!log) return usage(("cannot write " + logPath).c_str());
  }

  std::vector<std::unique_ptr<cdn::Server>> servers;
  try {
    auto add = [&](int port) {
      // The port of a free-port server is known only once it is bound; nobody can send it a
      // request before that, so the slot is filled in time.
      auto slot = std::make_shared<std::atomic<int>>(port);
      cdn::ServerOptions options;
      options.port = port;
      options.bytesPerSecond = rate;
      if (log) {
        options.onRequest = [&logMutex, log, slot](const cdn::LoggedRequest& r) {
          std::lock_guard<std::mutex> lock(logMutex);
          std::fprintf(log, "%d %s %s%s%s\n", slot->load(), r.method.c_str(), r.path.c_str(),
                       r.range.empty() ? "" : " ", r.range.c_str());
          std::fflush(log);
        };
      }
      servers.push_back(std::make_unique<cdn::Server>(root, options));
      slot->store(servers.back()->port());
    };
    for (int p : ports) add(p);
    for (int64_t i = 0; i < cdns; ++i) add(0);
  } catch (const std::exception& e) {
    return usage(e.what());
  }

  for (const std::string& spec : faults) {
    std::string text = spec;
    int64_t index = -1;
    if (const auto at = spec.find('@'); at != std::string::npos && at < spec.find(':')) {
      if (!eng::parseInt64(spec.substr(0, at), index) || index < 0 ||
          index >= static_cast<int64_t>(servers.size())) {
        return usage(("no CDN of that number in --fault " + spec).c_str());
      }
      text = spec.substr(at + 1);
    }
    std::string error;
    auto fault = cdn::parseFault(text, &error);
    if (!fault) return usage(error.c_str());
    for (std::size_t i = 0; i < servers.size(); ++i) {
      if (index < 0 || static_cast<int64_t>(i) == index) {
        servers[i]->setFault(fault->path, fault->fault);
      }
    }
  }

  std::string urls;
  for (const auto& s : servers) urls += s->baseUrl() + "\n";
  if (!urlsPath.empty() && !eng::files::writeAtomic(urlsPath, urls)) {
    return usage(("cannot write " + urlsPath).c_str());
  }
  std::printf("%s", urls.c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  servers.clear();
  if (log && log != stdout) std::fclose(log);
  return 0;
}

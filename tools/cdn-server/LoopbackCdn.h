// LoopbackCdn: a file server on 127.0.0.1 that plays a CDN, for the demo and for tests.
//
// cdn::Server serves the files below a folder on http://127.0.0.1:<port> (a free port unless one
// is asked for), the way a plain CDN does: GET and HEAD for any path (the path names a file below
// the folder; "/a/b.bin" is <root>/a/b.bin), single byte ranges ("Range: bytes=a-b", "bytes=a-"
// and "bytes=-n") answered with 206 and "Content-Range: bytes a-b/size", HEAD with the
// Content-Length of the whole file, 404 for a missing file or a path that would leave the folder,
// 416 for a range past the end. Connections are kept alive.
//
// Every request is logged (method, path, Range header, client port, headers) as it arrives;
// requests() reads the log at any time, and ServerOptions::onRequest sees each entry at once (on
// the worker thread that answers it). Each distinct client port is one TCP connection, so
// connectionCount() tells whether a client reused its connections.
//
// Bandwidth: ServerOptions::bytesPerSecond > 0 limits the bodies of all answers together to
// about that rate (one budget shared by every connection, as one CDN's line).
//
// Faults are set per path (or for every path with "*"; a path's own fault wins) and can be set and
// lifted while the server runs. A fault can apply to the next N requests only (Fault::times).
// parseFault() reads one from a short text, for the command-line server.
//
//   cdn::Server cdn(root);
//   cdn.setFault("/Global/Game.7z", cdn::Fault::dropAfterBytes(1000));
//   ... download cdn.url("/Global/Game.7z") ...
//   EXPECT_EQ(cdn.requests()[0].range, "bytes=0-8388607");
//
// Threads: the server answers on its own worker threads from construction until destruction. All
// public functions are thread-safe. Delays, stalls and throttled bodies end early when the server
// is destroyed, so nobody waits for them at teardown. An idle kept-alive connection is closed by
// the server after 5 s; destruction waits for those still open, so a client in the same process
// should close its connections (or go) before the server does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace cdn {

using Millis = std::chrono::milliseconds;

// How the server misbehaves for a path. Build one with a factory and chain more with the
// with...() setters: Fault::delay(Millis(200)).withStatus(503).
struct Fault {
  int status = 0;            // non-zero: answer with this status and a short text body, no file
  Millis delayMs{0};         // wait this long before answering at all
  int64_t dropAfter = -1;    // >= 0: send the true headers, then this many body bytes, then close
  bool ignoreRange = false;  // answer a ranged GET with 200 and the whole file
  int64_t rangeCap = 0;      // > 0: serve at most this many bytes of a range (a correct 206 for
                             // the shorter range, as range-limiting servers do)
  int64_t declaredLength = -1;  // >= 0: Content-Length sent instead of the true one (the true
                                // body follows, then the connection closes when it is short)
  int64_t stallAfter = 0;       // with stallMs: body bytes sent before the stall
  Millis stallMs{0};            // send nothing for this long in the middle of the body
  int64_t bytesPerSecond = 0;   // > 0: send the body at about this rate, in small steady pieces
  std::string redirectTo;       // non-empty: answer with redirectStatus and this Location
  int redirectStatus = 302;
  int remaining = -1;  // requests left that it applies to; -1 forever

  static Fault httpStatus(int code) { return Fault{}.withStatus(code); }
  static Fault delay(Millis ms) { return Fault{}.withDelay(ms); }
  static Fault dropAfterBytes(int64_t n) { return Fault{}.withDropAfter(n); }
  static Fault ignoringRange() { return Fault{}.withIgnoreRange(); }
  static Fault wrongContentLength(int64_t declared) { return Fault{}.withDeclaredLength(declared); }
  static Fault shortRanges(int64_t cap) { return Fault{}.withRangeCap(cap); }
  static Fault stall(int64_t afterBytes, Millis ms) { return Fault{}.withStall(afterBytes, ms); }
  static Fault throttle(int64_t bytesPerSecond) { return Fault{}.withRate(bytesPerSecond); }
  static Fault redirect(std::string location, int status = 302) {
    return Fault{}.withRedirect(std::move(location), status);
  }

  Fault& withStatus(int code) { return status = code, *this; }
  Fault& withDelay(Millis ms) { return delayMs = ms, *this; }
  Fault& withDropAfter(int64_t n) { return dropAfter = n, *this; }
  Fault& withIgnoreRange() { return ignoreRange = true, *this; }
  Fault& withDeclaredLength(int64_t n) { return declaredLength = n, *this; }
  Fault& withRangeCap(int64_t n) { return rangeCap = n, *this; }
  Fault& withStall(int64_t afterBytes, Millis ms) {
    return stallAfter = afterBytes, stallMs = ms, *this;
  }
  Fault& withRate(int64_t bps) { return bytesPerSecond = bps, *this; }
  Fault& withRedirect(std::string location, int code = 302) {
    return redirectTo = std::move(location), redirectStatus = code, *this;
  }
  // Applies to the next `n` requests of the path only, then lifts itself.
  Fault& times(int n) { return remaining = n, *this; }
};

// A fault from text: "<path>:<switch>[,<switch>...]" with the switches status=N, delay=MS,
// drop=BYTES, ignore-range, range-cap=BYTES, length=BYTES, stall=BYTES/MS, rate=BPS,
// redirect=URL, times=N; the path may be "*". Example: "*:status=503", "/a/b.7z:drop=1000,times=1".
// Nothing (and a reason in `error`) for text it cannot read.
struct PathFault {
  std::string path;
  Fault fault;
};
std::optional<PathFault> parseFault(const std::string& text, std::string* error = nullptr);

// One request as the server saw it.
struct LoggedRequest {
  std::string method;                          // "GET", "HEAD", ...
  std::string path;                            // decoded path, e.g. "/Global/Game.7z"
  std::string range;                           // value of the Range header, empty when absent
  int clientPort = 0;                          // the client's port: one value per TCP connection
  std::map<std::string, std::string> headers;  // every request header (last value wins)
};

struct ServerOptions {
  int port = 0;                // 0: a free port
  int64_t bytesPerSecond = 0;  // > 0: the body rate of all answers together
  // Sees every logged request as it arrives (on a worker thread); may be empty.
  std::function<void(const LoggedRequest&)> onRequest;
};

class Server {
 public:
  // Serves `root` on 127.0.0.1; returns once the server accepts connections. Throws
  // std::runtime_error when the port cannot be bound.
  explicit Server(std::string root, ServerOptions options = {});
  // The same over https, with a certificate and key in PEM files.
  Server(std::string root, const std::string& certPath, const std::string& keyPath,
         ServerOptions options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" ("https://..." for a TLS server; no trailing "/").
  std::string baseUrl() const;
  // baseUrl() + path; a path without a leading "/" gets one.
  std::string url(const std::string& path) const;
  const std::string& root() const { return root_; }

  // Sets (replacing) the fault of `path` ("/a/b.bin", or "*" for every path without one).
  void setFault(const std::string& path, Fault fault);
  void clearFault(const std::string& path);
  void clearFaults();
  // The body rate of all answers together; 0 lifts the limit. Takes effect for the next piece.
  void setBandwidth(int64_t bytesPerSecond);

  // Copy of the log, in arrival order.
  std::vector<LoggedRequest> requests() const;
  // The logged requests of one path.
  std::vector<LoggedRequest> requestsFor(const std::string& path) const;
  // "METHOD path [range]" per request, e.g. "GET /a.bin bytes=0-99": handy in EXPECT_EQ.
  std::vector<std::string> requestLines() const;
  std::size_t requestCount() const;
  // Number of distinct TCP connections seen since start (or since clearLog()).
  std::size_t connectionCount() const;
  void clearLog();
  // Waits until at least `n` requests were logged; false on time-out.
  bool waitForRequests(std::size_t n, Millis timeout = Millis(5000)) const;

 private:
  void start();
  void handle(const httplib::Request& req, httplib::Response& res);
  bool takeFault(const std::string& path, Fault& out);
  // Sleeps up to `ms`; false when the server is stopping.
  bool sleepFor(Millis ms) const;
  // Waits for the shared bandwidth budget of `bytes`; false when the server is stopping.
  bool waitForBandwidth(int64_t bytes);

  std::string root_;
  ServerOptions options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::string scheme_ = "http";

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // new log line, or stopping
  bool stopping_ = false;
  std::map<std::string, Fault> faults_;
  std::vector<LoggedRequest> log_;
  int64_t bandwidth_ = 0;
  std::chrono::steady_clock::time_point lineFreeAt_{};  // when the shared line is free again
};

}  // namespace cdn

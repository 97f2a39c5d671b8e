// The engine's HTTP client: GET and HEAD (and other verbs with a body) over http and https.
//
// Threads. A Manager owns one transport thread ("HttpTransport") that runs every transfer on one
// libcurl multi handle, so connections are cached and reused across requests (keep-alive), and
// bodies accumulate on that thread at the line's speed whatever the frame rate. The transport
// thread never calls user code: it queues progress reports and completions, and the thread that
// ticks the Manager (the main thread: the app loop ticks it every frame, tests call tick()
// directly) delivers them. send(), cancel() and unbind() may be called from any thread, also from
// inside a callback.
//
// Callback order. For one request: zero or more onProgress(received, total) calls (received grows;
// total is the response's Content-Length, 0 when unknown; several reports between two ticks are
// merged into the newest one), then exactly one onComplete, unless the request was unbound or the
// Manager shut down first. Across requests, reports are delivered in the order the transport
// produced them.
//
// Completion. onComplete(response, succeeded): `succeeded` is true when a response arrived,
// whatever its status code; then `response` is non-null and the callee may move the body out of it
// (it is the only copy; it lives until onComplete returns). `succeeded` false with a null response
// means "no response": connection failure, time-out, a refused redirect, a scheme other than
// http/https, or cancellation.
//
// Cancel and unbind. cancel(id) stops the transfer; its onComplete(nullptr, false) still comes in
// a later tick (also when the transfer had already finished but was not delivered yet). unbind(id)
// forgets the callbacks: nothing more is delivered for the request (combine it with cancel() to
// also stop the transfer). Both are no-ops for an unknown or delivered id.
//
// Time-out. timeoutSeconds limits the connection set-up and the longest stretch without a single
// byte arriving; it does not limit the whole transfer, so a large body on a slow but steady line
// completes.
//
// Redirects are followed up to 5 hops, to http or https only, and never from https to http.
// TLS peer and host verification are always on; setCaBundle() names the trusted certificates.
//
// Shutdown. shutdown() (also run by the destructor) stops and joins the transport thread, drops
// every queued report and every undelivered completion, and makes later send() calls return 0
// without any callback. Manager::get() is the process-wide instance; it is never destroyed, so the
// program calls shutdown() on it when it closes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/Tickable.h"
#include "engine/core/OrderedMap.h"

namespace eng::http {

// One received response: the last one after redirects.
struct Response {
  int code = 0;                     // HTTP status
  eng::CiMap<std::string> headers;  // names ignore case; a repeated header's values joined by ", "
  std::string body;                 // raw bytes (empty for HEAD)
  std::string url;                  // the URL that answered (after redirects)

  // Value of a header, empty when missing.
  std::string header(std::string_view name) const;
};

using CompleteHandler = std::function<void(Response* response, bool succeeded)>;
using ProgressHandler = std::function<void(int64_t received, int64_t total)>;

struct Request {
  std::string verb = "GET";  // "GET", "HEAD", or another verb that sends `body`
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Range", "bytes=0-99"}
  std::string body;
  double timeoutSeconds = 30;  // connect limit and longest stall; <= 0: no limit
  CompleteHandler onComplete;
  ProgressHandler onProgress;
};

// Names a sent request; 0 is never a valid id.
using RequestId = uint64_t;

class Manager : public eng::Tickable {
 public:
  // The process-wide instance, created on first use.
  static Manager& get();

  Manager();
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Starts a request; returns its id, or 0 after shutdown (then no callback comes).
  RequestId send(Request request);
  void cancel(RequestId id);
  void unbind(RequestId id);

  // File of trusted CA certificates for https (empty: the system's default store). Applies to
  // requests sent afterwards.
  void setCaBundle(std::string path);

  // Delivers queued progress reports and completions on the calling thread.
  void tick(float deltaSeconds) override;
  void tick() { tick(0.f); }

  void shutdown();
  bool isShutDown() const;
  // Sent requests whose completion was not delivered yet (unbound ones excluded).
  std::size_t pendingCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::http

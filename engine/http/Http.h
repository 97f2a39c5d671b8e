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
// Body sinks. A request may name a BodySink; its body then goes to the sink as it arrives, on the
// transport thread, instead of Response::body (which stays empty). That is how large downloads
// reach their files without being gathered in memory or waiting for a frame. The sink sees the
// final answer's status and headers once, before its first body byte (never those of a redirect
// hop), and decides to write, discard or abort; end() runs exactly once on the transport thread
// when the transfer ends for any reason (also cancel and shutdown), before the completion is
// queued, so the request's owner may read what the sink recorded from onComplete on. A sink that
// aborts makes the request end without response. The owner keeps its own shared_ptr and must only
// touch the sink's thread-safe parts (atomics) before onComplete, or after unbind()+cancel().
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

// Receives a response body on the transport thread (see "Body sinks" above).
class BodySink {
 public:
  enum class Action {
    Write,    // hand every body byte to write()
    Discard,  // drop the body; the transfer completes with its status and headers as usual
    Abort,    // stop the transfer now; it ends without response
  };
  virtual ~BodySink() = default;
  // The final answer's status and headers, before its first body byte. Not called when the answer
  // has no body.
  virtual Action begin(int code, const eng::CiMap<std::string>& headers) = 0;
  // The next bytes of the body; false aborts the transfer (it ends without response).
  virtual bool write(const char* data, std::size_t size) = 0;
  // The transfer ended; `complete` is true when a whole answer arrived (whatever its status).
  virtual void end(bool complete) = 0;
};

// How many body bytes a sink that writes to disk gathers before one write (default 1 MiB).
// libcurl hands a sink pieces of 16 KiB and less; one system call per piece costs more kernel
// time than the copy into a buffer of this size. Sinks read it when their body begins, so a
// change applies to transfers that begin afterwards. Thread-safe; 0 is taken as 1.
std::size_t sinkWriteBytes();
void setSinkWriteBytes(std::size_t bytes);

using CompleteHandler = std::function<void(Response* response, bool succeeded)>;
using ProgressHandler = std::function<void(int64_t received, int64_t total)>;

struct Request {
  std::string verb = "GET";  // "GET", "HEAD", or another verb that sends `body`
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Range", "bytes=0-99"}
  std::string body;
  double timeoutSeconds = 30;      // connect limit and longest stall; <= 0: no limit
  std::shared_ptr<BodySink> sink;  // set: the body goes here instead of Response::body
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

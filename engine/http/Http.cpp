/*
 * Runs HTTP transfers on one transport thread with libcurl's multi interface and hands the results
 * to the thread that calls tick(). send() files the handlers under a fresh id, queues a job and
 * wakes the transport thread; run() starts jobs, applies cancels, drives libcurl and follows
 * redirects itself. Results travel back as events, which tick() takes as a batch and turns into
 * handler calls, while body sinks are called straight from the transport thread. Commands, events
 * and callbacks have a mutex each, and no path here holds two of them at once. shutdown() is final
 * and drops the handlers still waiting.
 */
#include "engine/http/Http.h"

#include "engine/app/App.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "engine/app/Thread.h"
#include "engine/core/Log.h"
#include "engine/core/Strings.h"

namespace eng::http {

namespace {

constexpr int kMaxRedirects = 5;
constexpr curl_off_t kMaxReserve = 64ll << 20;  // a larger announced body grows as it arrives
constexpr long kSinkBufferSize = 256L << 10;
std::atomic<std::size_t> gSinkWriteBytes{std::size_t{1} << 20};

void globalInit() {
  static std::once_flag once;
  // curl_global_init() must run before other libcurl calls, and once is enough for the process.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isHttps(std::string_view url) {
  return eng::istartsWith(url, "https://");
}
bool isHttpOrHttps(std::string_view url) {
  return eng::istartsWith(url, "http://") || isHttps(url);
}

}  // namespace

std::string Response::header(std::string_view name) const {
  // A missing header and an empty one both come back as an empty string.
  const std::string* v = headers.find(std::string(name));
  return v ? *v : std::string();
}

struct Manager::Impl {
  // What the transport needs of a request (the callbacks stay on the delivering side).
  struct Job {
    RequestId id = 0;
    std::string verb;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutSeconds = 0;
    std::string caBundle;
    bool wantProgress = false;
    std::shared_ptr<BodySink> sink;
  };

  // One running transfer; lives on the transport thread only.
  struct Transfer {
    // libcurl holds raw pointers to this object and to its error buffer, body and header list, so
    // it must stay at one address while easy is in use. The unique_ptr in transfers keeps it there
    // when the map rehashes.
    Impl* impl = nullptr;
    Job job;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::unique_ptr<Response> response;
    int hops = 0;
    // The sink's decision for the answer being received; unset until its first body byte.
    bool sinkDecided = false;
    BodySink::Action sinkAction = BodySink::Action::Discard;
    bool sinkStopped = false;  // the sink refused the answer or a write: libcurl's error misleads
    curl_off_t lastReported = -1;
    curl_off_t lastUploaded = 0;
    // Last time a byte moved (or the transfer started); the stall watchdog reads it.
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    char error[CURL_ERROR_SIZE] = {};
  };

  // A report for the delivering side.
  struct Event {
    RequestId id = 0;
    bool complete = false;  // false: progress
    int64_t received = 0;
    int64_t total = 0;
    std::unique_ptr<Response> response;  // completion: null means no response
  };

  struct Callbacks {
    CompleteHandler onComplete;
    std::shared_ptr<ProgressHandler> onProgress;
    bool cancelled = false;
  };

  // --- shared state, each part under its own mutex ---
  std::mutex commandMutex;
  std::deque<Job> newJobs;
  std::vector<RequestId> cancels;
  bool stopRequested = false;

  std::mutex eventMutex;
  std::vector<Event> events;
  // The values are positions in events, so both must be emptied together.
  std::unordered_map<RequestId, std::size_t> progressIndex;  // newest unmerged progress event

  mutable std::mutex callbackMutex;
  std::unordered_map<RequestId, Callbacks> callbacks;
  std::string caBundle;
  // Ids begin at 1, which leaves 0 for send() to report a refusal.
  std::atomic<RequestId> nextId{1};
  std::atomic<bool> shutDown{false};

  // --- transport thread ---
  CURLM* multi = nullptr;
  std::unordered_map<RequestId, std::unique_ptr<Transfer>> transfers;
  std::unique_ptr<eng::Thread> thread;

  Impl() {
    globalInit();
    multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 32L);
    // Started last, because run() uses multi at once.
    thread =
        std::make_unique<eng::Thread>("HttpTransport", [this](std::stop_token stop) { run(stop); });
  }

  // Wakes the transport thread from its poll; never after stop() began.
  void wake() {
    std::lock_guard<std::mutex> lock(commandMutex);
    // stop() sets stopRequested under this same mutex before it frees multi, so a late caller
    // cannot reach a freed handle.
    if (!stopRequested && multi) curl_multi_wakeup(multi);
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(commandMutex);
      stopRequested = true;
      // Cuts the current poll short; otherwise the join could wait up to a second for an idle
      // thread.
      if (multi) curl_multi_wakeup(multi);
    }
    if (thread) {
      thread->requestStop();
      // run() still uses multi while it releases the remaining transfers, so the cleanup has to
      // wait for the join.
      thread->join();
    }
    if (multi) {
      curl_multi_cleanup(multi);
      multi = nullptr;
    }
  }

  // Merges progress so that a slow reader of events gets at most one progress event per request
  // and batch. If a request reports 100, 200 and 300 bytes between two ticks, the one queued event
  // ends up holding 300.
  void postEvent(Event ev) {
    std::lock_guard<std::mutex> lock(eventMutex);
    if (!ev.complete) {
      auto it = progressIndex.find(ev.id);
      if (it != progressIndex.end()) {
        events[it->second].received = ev.received;
        events[it->second].total = ev.total;
        return;
      }
      // The size before the push is the position the event is about to take.
      progressIndex[ev.id] = events.size();
    } else {
      progressIndex.erase(ev.id);
    }
    events.push_back(std::move(ev));
  }

  void complete(RequestId id, std::unique_ptr<Response> response) {
    Event ev;
    ev.id = id;
    ev.complete = true;
    ev.response = std::move(response);
    postEvent(std::move(ev));
    // The next frame delivers it at once: a download's next chunk must not wait for the paced
    // frame (10 a second while the window hides in the tray).
    App::wakeCurrent();
  }

  // --- libcurl callbacks (transport thread) ---
  static std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = std::chrono::steady_clock::now();
    std::string_view line(data, size * n);
    if (eng::startsWith(line, "HTTP/")) {
      t->response->headers.clear();  // a new response (interim or redirect) begins
      return size * n;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string name = eng::trim(line.substr(0, colon));
      std::string value = eng::trim(line.substr(colon + 1));
      // A repeated header is joined into one value: "a" and then "b" become "a, b".
      if (std::string* old = t->response->headers.find(name)) {
        *old += ", " + value;
      } else {
        t->response->headers.put(std::move(name), std::move(value));
      }
    }
    // Any other count tells libcurl that the callback failed, and it ends the transfer.
    return size * n;
  }

  static bool isRedirectCode(long code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
  }

  // Body bytes for a request with a sink. A redirect hop's body is dropped (the hop is followed
  // in onDone); the final answer's body goes where the sink says.
  static std::size_t toSink(Transfer& t, char* data, std::size_t bytes) {
    if (!t.sinkDecided) {
      t.sinkDecided = true;
      long code = 0;
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
      // libcurl resolves the redirect target only once the hop is done; its Location header is
      // here already.
      const std::string* location = t.response->headers.find("Location");
      // This test mirrors the one in onDone(): a 302 with a Location is a hop and the sink does
      // not hear of it, while a 302 without one goes to begin() like any final answer.
      if (isRedirectCode(code) && location && !eng::trim(*location).empty()) {
        t.sinkAction = BodySink::Action::Discard;
      } else {
        t.sinkAction = t.job.sink->begin(static_cast<int>(code), t.response->headers);
      }
    }
    switch (t.sinkAction) {
      case BodySink::Action::Discard:
        return bytes;
      case BodySink::Action::Abort:
        break;
      case BodySink::Action::Write:
        if (t.job.sink->write(data, bytes)) return bytes;
        break;
    }
    t.sinkStopped = true;  // libcurl ends the transfer with a write error
    return 0;
  }

  static std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = std::chrono::steady_clock::now();
    if (t->job.sink) return toSink(*t, data, size * n);
    std::string& body = t->response->body;
    // True for the first piece of a body only in effect: once the space is reserved or filled, the
    // size is not asked for again.
    if (body.empty() && body.capacity() < 1024) {
      curl_off_t announced = -1;
      curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      // The server names this size, so it is used only up to 64 MiB; an unknown length arrives as
      // -1 and reserves nothing.
      if (announced > 0 && announced <= kMaxReserve) body.reserve(static_cast<size_t>(announced));
    }
    body.append(data, size * n);
    return size * n;
  }

  static int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t,
                        curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    // libcurl also calls this when nothing moves, so only a changed upload count is activity.
    // Received bytes are noted in onHeader() and onBody().
    if (ulnow != t->lastUploaded) {
      t->lastUploaded = ulnow;
      t->lastActivity = std::chrono::steady_clock::now();
    }
    // Repeated calls with the same count post nothing. The total is 0 while libcurl does not know
    // the size.
    if (t->job.wantProgress && dlnow != t->lastReported && dlnow > 0) {
      t->lastReported = dlnow;
      Event ev;
      ev.id = t->job.id;
      ev.received = dlnow;
      ev.total = dltotal;
      t->impl->postEvent(std::move(ev));
    }
    return 0;
  }

  // --- transport thread ---
  void configure(Transfer& t, const std::string& url, bool withBody) {
    // Sets every option a hop needs, since onDone() calls this again after curl_easy_reset() has
    // wiped the handle.
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS,
                     static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    // Redirects are followed here, hop by hop, so each target can be checked.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate matches the host name.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.job.caBundle.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, t.job.caBundle.c_str());
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    // The time-out limits connecting and silence, not the whole transfer, so a long download that
    // keeps moving is not cut off. For 2.5 s, connecting may take 2500 ms and the low-speed window
    // rounds up to 3 s. With 0 or less, libcurl's defaults stay in force.
    if (t.job.timeoutSeconds > 0) {
      curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(std::ceil(t.job.timeoutSeconds * 1000)));
      curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                       std::max(1L, static_cast<long>(std::ceil(t.job.timeoutSeconds))));
    }
    if (eng::iequals(t.job.verb, "HEAD")) {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (eng::iequals(t.job.verb, "GET")) {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.job.verb.c_str());
    }
    if (withBody && !t.job.body.empty()) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.job.body.size()));
      // libcurl does not copy this buffer, so job.body must stay untouched until the handle is
      // removed. The explicit size lets the body contain NUL bytes.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.job.body.data());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    // Bodies written straight to a file come in larger pieces: fewer calls, fewer writes.
    if (t.job.sink) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kSinkBufferSize);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  }

  void start(Job job) {
    auto t = std::make_unique<Transfer>();
    t->impl = this;
    t->job = std::move(job);
    t->response = std::make_unique<Response>();
    // A refused request takes the usual way out: the sink gets its end() and the handler hears of
    // the failure through an event. It never enters transfers.
    if (!isHttpOrHttps(t->job.url)) {
      ZL_LOG(LogHttp, Warning, "Refused request to %s: only http and https are allowed",
             t->job.url);
      if (t->job.sink) t->job.sink->end(false);
      complete(t->job.id, nullptr);
      return;
    }
    t->easy = curl_easy_init();
    for (const auto& [name, value] : t->job.headers) {
      t->headerList = curl_slist_append(t->headerList, (name + ": " + value).c_str());
    }
    configure(*t, t->job.url, true);
    curl_multi_add_handle(multi, t->easy);
    const RequestId id = t->job.id;
    // Moving the pointer leaves the Transfer where it is, so the addresses given to libcurl in
    // configure() remain valid.
    transfers[id] = std::move(t);
  }

  void release(Transfer& t) {
    if (t.easy) {
      // The handle must leave the multi handle before it is cleaned up, and the header list is
      // freed last because the handle refers to it.
      curl_multi_remove_handle(multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    curl_slist_free_all(t.headerList);
    t.headerList = nullptr;
  }

  // Finishes `t` with `response` (null: no response) and forgets it.
  void finish(RequestId id, std::unique_ptr<Response> response) {
    auto it = transfers.find(id);
    // A cancel may arrive after its request has finished; it then finds nothing and has no effect.
    if (it == transfers.end()) return;
    release(*it->second);
    // Runs after release(), so no write() can follow end(), and before complete(), so the sink has
    // ended by the time the completion handler is called. A reference to the Transfer is dead
    // after the erase below.
    if (const auto& sink = it->second->job.sink) sink->end(response != nullptr);
    transfers.erase(it);
    complete(id, std::move(response));
  }

  void onDone(Transfer& t, CURLcode result) {
    const RequestId id = t.job.id;
    // CURLE_OK says only that the exchange worked: a 404 passes this test and is delivered as a
    // response with code 404.
    if (result != CURLE_OK) {
      if (t.sinkStopped) {
        ZL_LOG(LogHttp, Warning, "%s %s stopped: its receiver refused the answer or a write",
               t.job.verb, t.job.url);
      } else {
        ZL_LOG(LogHttp, Warning, "%s %s failed: %s", t.job.verb, t.job.url,
               t.error[0] ? t.error : curl_easy_strerror(result));
      }
      finish(id, nullptr);
      return;
    }
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    char* location = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
    const bool redirect = isRedirectCode(code);
    if (redirect && location && *location) {
      // Copied because libcurl owns the string and the reset below would invalidate it. A relative
      // Location such as "/b" arrives here already resolved to a full URL.
      const std::string target = location;
      char* current = nullptr;
      curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &current);
      const bool fromHttps = current && isHttps(current);
      // Five hops are followed and the sixth is refused, as hops is then 5. Going from http to
      // https is allowed, the reverse is not. A refusal gives the handler no response rather than
      // the 3xx answer.
      if (t.hops >= kMaxRedirects || !isHttpOrHttps(target) || (fromHttps && !isHttps(target))) {
        ZL_LOG(LogHttp, Warning, "%s %s: refused redirect to %s", t.job.verb, t.job.url, target);
        finish(id, nullptr);
        return;
      }
      ++t.hops;
      // After 303 (and after 301/302 of a verb that sends a body) the next hop is a plain GET;
      // GET and HEAD keep their verb.
      const bool plain = eng::iequals(t.job.verb, "GET") || eng::iequals(t.job.verb, "HEAD");
      // For POST, a 302 or 303 turns the next hop into GET without a body, while 307 and 308
      // repeat the POST with its body.
      const bool asGet = !plain && (code == 301 || code == 302 || code == 303);
      if (asGet) {
        t.job.verb = "GET";
        t.job.body.clear();
      }
      // The handle is taken out before its options change and added again afterwards, which makes
      // libcurl run it as a new transfer.
      curl_multi_remove_handle(multi, t.easy);
      curl_easy_reset(t.easy);
      t.response = std::make_unique<Response>();
      t.lastReported = -1;
      // The next hop gets its own decision, so the sink's begin() can see the final answer.
      t.sinkDecided = false;
      configure(t, target, !asGet);
      curl_multi_add_handle(multi, t.easy);
      return;
    }
    t.response->code = static_cast<int>(code);
    char* effective = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective) t.response->url = effective;
    // Moved out first, since finish() destroys t.
    std::unique_ptr<Response> response = std::move(t.response);
    finish(id, std::move(response));
  }

  // libcurl's own low-speed check averages over several seconds, so a stall is also timed here:
  // a transfer that moved no byte for its whole time-out ends without response.
  void failStalled() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<RequestId> stalled;
    for (const auto& [id, t] : transfers) {
      if (t->job.timeoutSeconds <= 0) continue;
      if (now - t->lastActivity > std::chrono::duration<double>(t->job.timeoutSeconds)) {
        stalled.push_back(id);
      }
    }
    // finish() erases from transfers, which would break the loop above, so the ids are collected
    // first.
    for (RequestId id : stalled) {
      const Transfer& t = *transfers[id];
      ZL_LOG(LogHttp, Warning, "%s %s failed: no data for %.1f s", t.job.verb, t.job.url,
             t.job.timeoutSeconds);
      finish(id, nullptr);
    }
  }

  void run(const std::stop_token& stop) {
    for (;;) {
      std::deque<Job> jobs;
      std::vector<RequestId> stops;
      {
        std::lock_guard<std::mutex> lock(commandMutex);
        if (stopRequested || stop.stop_requested()) break;
        jobs.swap(newJobs);
        // Both queues are taken under one lock. An id is known only after send() has queued its
        // job, so a cancel is not taken ahead of the job it belongs to.
        stops.swap(cancels);
      }
      for (auto& job : jobs) start(std::move(job));
      // Runs after the starts: a request sent and cancelled between two passes is found in
      // transfers and ended before libcurl performs it. In the other order the cancel would miss
      // it and the transfer would run on.
      for (RequestId id : stops) finish(id, nullptr);

      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        // onDone() removes the handle, which invalidates msg, so everything needed from msg is
        // read before or passed by value.
        if (t) onDone(*t, msg->data.result);
      }
      failStalled();
      // With transfers open, the wait is at most 100 ms so that failStalled() gets its turn: with
      // a 30 s time-out, a stall is noticed roughly 0.1 s late. A wake-up sent before the poll
      // begins is not lost; the poll then returns at once.
      curl_multi_poll(multi, nullptr, 0, transfers.empty() ? 1000 : 100, nullptr);
    }
    // Transfers cut off by the stop still end their sinks, on this thread and before stop()
    // returns from the join. They post no completion event.
    for (auto& [id, t] : transfers) {
      release(*t);
      if (t->job.sink) t->job.sink->end(false);
    }
    transfers.clear();
  }
};

std::size_t sinkWriteBytes() {
  // Relaxed order is enough, as the number stands alone and publishes no other data.
  return gSinkWriteBytes.load(std::memory_order_relaxed);
}

void setSinkWriteBytes(std::size_t bytes) {
  // Zero is raised to 1, so readers never see a size of 0.
  gSinkWriteBytes.store(bytes == 0 ? 1 : bytes, std::memory_order_relaxed);
}

Manager& Manager::get() {
  // Never destroyed: a static destructor would race the app's own teardown.
  static Manager* instance = new Manager();
  return *instance;
}

Manager::Manager() : impl_(std::make_unique<Impl>()) {}

Manager::~Manager() {
  shutdown();
}

RequestId Manager::send(Request request) {
  if (impl_->shutDown.load()) return 0;
  const RequestId id = impl_->nextId.fetch_add(1);
  Impl::Job job;
  job.id = id;
  job.verb = std::move(request.verb);
  job.url = std::move(request.url);
  job.headers = std::move(request.headers);
  job.body = std::move(request.body);
  job.timeoutSeconds = request.timeoutSeconds;
  // Read before the handler is moved away below.
  job.wantProgress = static_cast<bool>(request.onProgress);
  job.sink = std::move(request.sink);
  {
    std::lock_guard<std::mutex> lock(impl_->callbackMutex);
    // The path is copied into the job, so a later setCaBundle() affects only requests sent after
    // it.
    job.caBundle = impl_->caBundle;
    // The handlers are filed before the job is queued. Otherwise a fast completion could reach
    // tick() first, find no entry and be dropped.
    Impl::Callbacks& cb = impl_->callbacks[id];
    cb.onComplete = std::move(request.onComplete);
    if (request.onProgress) {
      cb.onProgress = std::make_shared<ProgressHandler>(std::move(request.onProgress));
    }
  }
  {
    std::lock_guard<std::mutex> lock(impl_->commandMutex);
    impl_->newJobs.push_back(std::move(job));
  }
  impl_->wake();
  return id;
}

void Manager::cancel(RequestId id) {
  {
    std::lock_guard<std::mutex> lock(impl_->callbackMutex);
    // An unbound request is still stopped: unbind() then cancel() is how an owner walks away.
    auto it = impl_->callbacks.find(id);
    // The entry stays until the completion event arrives. From now on tick() passes on no progress
    // and reports the end as a failure, even if a good response is already queued.
    if (it != impl_->callbacks.end()) it->second.cancelled = true;
  }
  {
    std::lock_guard<std::mutex> lock(impl_->commandMutex);
    if (impl_->stopRequested) return;
    impl_->cancels.push_back(id);
  }
  impl_->wake();
}

void Manager::unbind(RequestId id) {
  std::lock_guard<std::mutex> lock(impl_->callbackMutex);
  // The transfer itself goes on; tick() finds no entry for its events and skips them.
  impl_->callbacks.erase(id);
}

void Manager::setCaBundle(std::string path) {
  std::lock_guard<std::mutex> lock(impl_->callbackMutex);
  impl_->caBundle = std::move(path);
}

void Manager::tick(float) {
  if (impl_->shutDown.load()) return;
  std::vector<Impl::Event> batch;
  {
    std::lock_guard<std::mutex> lock(impl_->eventMutex);
    // The swap keeps the lock short and lets the transport thread post while handlers run.
    // progressIndex points into the old vector, so it is cleared in the same step.
    batch.swap(impl_->events);
    impl_->progressIndex.clear();
  }
  for (auto& ev : batch) {
    if (impl_->shutDown.load()) return;  // a callback shut the manager down
    if (!ev.complete) {
      std::shared_ptr<ProgressHandler> fn;
      {
        std::lock_guard<std::mutex> lock(impl_->callbackMutex);
        auto it = impl_->callbacks.find(ev.id);
        if (it == impl_->callbacks.end() || it->second.cancelled) continue;
        // The shared copy keeps the handler alive if it unbinds its own request while running.
        fn = it->second.onProgress;
      }
      // Called without the lock, because a handler may call send(), cancel() or unbind(), which
      // lock callbackMutex themselves and would deadlock.
      if (fn) (*fn)(ev.received, ev.total);
      continue;
    }
    CompleteHandler fn;
    bool cancelled = false;
    {
      std::lock_guard<std::mutex> lock(impl_->callbackMutex);
      auto it = impl_->callbacks.find(ev.id);
      if (it == impl_->callbacks.end()) continue;  // unbound
      // The handler is moved out and its entry erased before the call, so it runs at most once and
      // pendingCount() no longer includes this request.
      fn = std::move(it->second.onComplete);
      cancelled = it->second.cancelled;
      impl_->callbacks.erase(it);
    }
    if (!fn) continue;
    if (cancelled || !ev.response) {
      fn(nullptr, false);
    } else {
      // The batch owns the response and frees it when tick() ends, so a handler that needs the
      // data longer must take a copy.
      fn(ev.response.get(), true);
    }
  }
}

void Manager::shutdown() {
  // Only the first caller gets past this line, so the destructor may follow an explicit
  // shutdown(). The flag also turns away new send() calls and ends a tick() in progress before its
  // next event.
  if (impl_->shutDown.exchange(true)) return;
  impl_->stop();
  {
    std::lock_guard<std::mutex> lock(impl_->eventMutex);
    // Cleared only after the transport thread has been joined, so it cannot post anything
    // afterwards.
    impl_->events.clear();
    impl_->progressIndex.clear();
  }
  std::lock_guard<std::mutex> lock(impl_->callbackMutex);
  impl_->callbacks.clear();
}

bool Manager::isShutDown() const {
  return impl_->shutDown.load();
}

std::size_t Manager::pendingCount() const {
  std::lock_guard<std::mutex> lock(impl_->callbackMutex);
  // Counts requests whose end has not been delivered yet: cancelled ones count until tick()
  // reports them, unbound ones do not count.
  return impl_->callbacks.size();
}

}  // namespace eng::http

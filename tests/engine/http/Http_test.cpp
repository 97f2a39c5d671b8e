/*
 * Drives the HTTP manager against a local test server that can delay, cut, throttle or redirect
 * its answers. Transfers run in the background, but their callbacks arrive only while the manager
 * is ticked, so the tests send requests and then tick until an Outcome is marked done. makeRequest
 * ties a request's callbacks to such an Outcome, which must outlive the request. A body is
 * gathered in the response unless the request has a sink; a sink gets the bytes on the transport
 * thread, and its fields may be read only once the request has ended.
 */
#include "engine/http/Http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/app/Tickable.h"
#include "tests/support/CdnServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TickUntil.h"
#include "tests/support/TlsCertificate.h"

namespace {

using eng::http::Manager;
using eng::http::Request;
using eng::http::Response;
using Clock = std::chrono::steady_clock;

// What one request delivered.
struct Outcome {
  bool done = false;
  bool succeeded = false;
  bool hadResponse = false;
  // Stays 0 when no response arrives, which the abort case of the sink tests relies on.
  int code = 0;
  std::string body;
  std::string contentLength;  // looked up in lower case
  std::string url;
  int progressCalls = 0;
  int64_t lastReceived = 0;
  int64_t lastTotal = 0;
  double seconds = 0;
};

// Both callbacks write to `out` by reference, so it has to live until the request has completed or
// can no longer deliver. The clock starts here, not in send, so requests should be sent right
// after they are made.
Request makeRequest(const std::string& url, Outcome& out, const std::string& verb = "GET",
                    double timeout = 10) {
  Request r;
  r.verb = verb;
  r.url = url;
  r.timeoutSeconds = timeout;
  const auto t0 = Clock::now();
  r.onComplete = [&out, t0](Response* response, bool succeeded) {
    // The response is null when the transfer failed or was cancelled, so the result is recorded
    // before the pointer is used.
    out.done = true;
    out.succeeded = succeeded;
    out.hadResponse = response != nullptr;
    out.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (response) {
      out.code = response->code;
      // The body is moved out, so the response has none left afterwards; a wrapper that calls this
      // callback first must not read the body later.
      out.body = std::move(response->body);
      out.contentLength = response->header("content-length");
      out.url = response->url;
    }
  };
  r.onProgress = [&out](int64_t received, int64_t total) {
    ++out.progressCalls;
    out.lastReceived = received;
    out.lastTotal = total;
  };
  return r;
}

// Ticks `m` like a frame loop until `pred` holds; false on time-out.
template <class Pred>
bool tickUntil(Manager& m, Pred pred, double seconds = 15) {
  // The 0.016 seconds stand for one frame at about 60 per second; the limit of the wait is
  // separate and counts real time.
  return test::tickUntil([&] { m.tick(0.016f); }, pred, seconds);
}

class HttpTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order: the manager ends its transfers before the server goes,
  // and the server goes before its folder is removed.
  test::TempDir dir;
  // 3 << 20 is 3 MiB, large enough to arrive in many pieces. The call writes the file and returns
  // the same bytes for comparison.
  std::string big = dir.writeRandom("Global/big.bin", 3 << 20, 5);
  std::string small = dir.writeRandom("Global/small.bin", 1000, 6);
  test::CdnServer cdn{dir.path()};
  Manager manager;
};

TEST_F(HttpTest, CompletionsAndProgressArriveOnlyWhenTicked) {
  Outcome get, head;
  manager.send(makeRequest(cdn.url("/Global/big.bin"), get));
  manager.send(makeRequest(cdn.url("/Global/big.bin"), head, "HEAD"));
  // Both requests have reached the server although nothing has ticked yet, so the transfers do not
  // depend on tick.
  ASSERT_TRUE(cdn.waitForRequests(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // transfers end meanwhile
  EXPECT_FALSE(get.done);
  EXPECT_EQ(get.progressCalls, 0);
  // A finished transfer still counts as pending until its completion has been delivered.
  EXPECT_EQ(manager.pendingCount(), 2u);

  manager.tick();
  ASSERT_TRUE(tickUntil(manager, [&] { return get.done && head.done; }));
  EXPECT_TRUE(get.succeeded);
  EXPECT_EQ(get.code, 200);
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of random bytes.
  EXPECT_TRUE(get.body == big);
  EXPECT_EQ(get.contentLength, std::to_string(big.size()));
  EXPECT_GE(get.progressCalls, 1);
  EXPECT_EQ(get.lastReceived, static_cast<int64_t>(big.size()));
  EXPECT_EQ(get.lastTotal, static_cast<int64_t>(big.size()));
  EXPECT_TRUE(head.succeeded);
  EXPECT_EQ(head.code, 200);
  EXPECT_TRUE(head.body.empty());
  // A HEAD answer states the length the body would have but carries none, so a missing body is no
  // error here.
  EXPECT_EQ(head.contentLength, std::to_string(big.size()));
  EXPECT_EQ(manager.pendingCount(), 0u);
}

TEST_F(HttpTest, TheAppLoopTickDeliversToo) {
  Outcome out;
  manager.send(makeRequest(cdn.url("/Global/small.bin"), out));
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (!out.done && Clock::now() < end) {
    // The manager is not ticked directly: it has to be among the tickables that the app loop runs.
    eng::tickAllTickables(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(out.succeeded);
  EXPECT_EQ(out.body, small);
}

TEST_F(HttpTest, RequestHeadersReachTheServerAndStatusesPassThrough) {
  Outcome ranged, missing;
  Request r = makeRequest(cdn.url("/Global/small.bin"), ranged);
  // Both ends of a byte range are included, so 10-19 means ten bytes, the same as substr(10, 10).
  r.headers.push_back({"Range", "bytes=10-19"});
  manager.send(std::move(r));
  manager.send(makeRequest(cdn.url("/Global/none.bin"), missing));
  ASSERT_TRUE(tickUntil(manager, [&] { return ranged.done && missing.done; }));
  EXPECT_EQ(ranged.code, 206);
  EXPECT_EQ(ranged.body, small.substr(10, 10));
  EXPECT_TRUE(missing.succeeded);  // a response arrived, whatever its status
  EXPECT_EQ(missing.code, 404);
  EXPECT_EQ(cdn.requestsFor("/Global/small.bin").at(0).range, "bytes=10-19");
}

TEST_F(HttpTest, BrokenTransfersCompleteWithoutResponse) {
  struct Case {
    const char* name;
    std::string url;
    std::optional<test::Fault> fault;
  };
  // The ftp address uses the port of the running server, so it fails because of its scheme and not
  // for want of a listener. The last row announces 5000 bytes for a file of 1000, and such a short
  // body must not pass as success.
  const Case cases[] = {
      {"connection refused", "http://127.0.0.1:1/x", std::nullopt},
      {"not http", "ftp://127.0.0.1:" + std::to_string(cdn.port()) + "/Global/small.bin",
       std::nullopt},
      {"dropped connection", cdn.url("/Global/big.bin"), test::Fault::dropAfterBytes(4096)},
      {"body shorter than declared", cdn.url("/Global/small.bin"),
       test::Fault::wrongContentLength(5000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fault stays set until it is cleared, so without this the first fault would still be active
    // in the next row.
    cdn.clearFaults();
    if (c.fault) cdn.setFault("*", *c.fault);
    Outcome out;
    manager.send(makeRequest(c.url, out));
    ASSERT_TRUE(tickUntil(manager, [&] { return out.done; }));
    EXPECT_FALSE(out.succeeded);
    EXPECT_FALSE(out.hadResponse);
  }
}

TEST_F(HttpTest, TimeOutMeansStallNotDuration) {
  // With a 2 s limit: a 6 s stall and a 6 s wait for the answer fail early; a 5 s steady
  // transfer completes. The margins leave room for a loaded machine (sanitizer runs in parallel).
  dir.writeRandom("steady.bin", 100000, 9);
  cdn.setFault("/Global/small.bin", test::Fault::stall(100, test::Millis(6000)));
  cdn.setFault("/Global/big.bin", test::Fault::delay(test::Millis(6000)));
  // 100000 bytes at 20000 bytes a second take about 5 s, well over the 2 s limit, though the bytes
  // never pause for that long.
  cdn.setFault("/steady.bin", test::Fault::throttle(20000));
  Outcome stalled, late, steady;
  manager.send(makeRequest(cdn.url("/Global/small.bin"), stalled, "GET", 2));
  manager.send(makeRequest(cdn.url("/Global/big.bin"), late, "GET", 2));
  manager.send(makeRequest(cdn.url("/steady.bin"), steady, "GET", 2));
  ASSERT_TRUE(tickUntil(manager, [&] { return stalled.done && late.done && steady.done; }));
  EXPECT_FALSE(stalled.succeeded);
  // The fault lasts 6 s, so an end before 5.5 s comes from the limit and not from the server
  // moving on.
  EXPECT_LT(stalled.seconds, 5.5);
  EXPECT_FALSE(late.succeeded);
  EXPECT_LT(late.seconds, 5.5);
  EXPECT_TRUE(steady.succeeded);
  EXPECT_EQ(steady.body.size(), 100000u);
  // The lower bound proves that the transfer really ran past its 2 s limit; a server that sent the
  // file at once would make the success meaningless.
  EXPECT_GT(steady.seconds, 3.0);
}

TEST_F(HttpTest, RedirectsAreFollowedWithinLimits) {
  // /hopN redirects to /hop(N-1); /hop0 to the file.
  for (int i = 0; i < 7; ++i) {
    // Starting at /hopN takes N + 1 redirects to reach the file: /hop4 passes through 3, 2, 1 and
    // 0 and then the file, which makes five.
    cdn.setFault("/hop" + std::to_string(i),
                 test::Fault::redirect(i == 0 ? cdn.url("/Global/small.bin")
                                              : "/hop" + std::to_string(i - 1)));
  }
  // These two check that a redirect cannot lead from HTTP to another scheme, even to a local file
  // that exists on many systems.
  cdn.setFault("/to-ftp", test::Fault::redirect("ftp://127.0.0.1/Global/small.bin"));
  cdn.setFault("/to-file", test::Fault::redirect("file:///etc/hostname", 301));
  struct Case {
    const char* path;
    bool ok;
  };
  const Case cases[] = {{"/hop0", true},
                        {"/hop4", true},   // 5 hops
                        {"/hop5", false},  // 6 hops
                        {"/to-ftp", false},
                        {"/to-file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Outcome out;
    manager.send(makeRequest(cdn.url(c.path), out));
    ASSERT_TRUE(tickUntil(manager, [&] { return out.done; }));
    EXPECT_EQ(out.succeeded, c.ok);
    if (c.ok) {
      EXPECT_EQ(out.code, 200);
      EXPECT_EQ(out.body, small);
      // The response names the address that finally answered, not the one requested.
      EXPECT_EQ(out.url, cdn.url("/Global/small.bin"));
    }
  }
}

TEST_F(HttpTest, HttpsVerifiesPeerAndHostAndNeverRedirectsToHttp) {
  test::TempDir certs;
  const std::string cert = certs.file("cert.pem");
  ASSERT_TRUE(test::makeSelfSignedCertificate(cert, certs.file("key.pem")));
  // Serves the same folder as the plain server, so a body alone would not tell which of the two
  // answered; the request count at the end does.
  test::CdnServer tls(dir.path(), cert, certs.file("key.pem"));
  Manager secure;  // goes before the server, closing its kept-alive connections
  tls.setFault("/to-http", test::Fault::redirect(cdn.url("/Global/small.bin")));
  tls.setFault("/to-https", test::Fault::redirect(tls.url("/Global/small.bin")));
  const std::string port = std::to_string(tls.port());
  struct Case {
    const char* name;
    std::string url;
    std::string caBundle;
    bool ok;
  };
  // The localhost row has the right certificate file and the right port, so only the check of the
  // host name can refuse it. Each redirect row starts at the trusted server, so the scheme of the
  // target decides.
  const Case cases[] = {
      {"trusted certificate", tls.url("/Global/small.bin"), cert, true},
      {"unknown issuer", tls.url("/Global/small.bin"), "", false},
      {"host name not in the certificate", "https://localhost:" + port + "/Global/small.bin", cert,
       false},
      {"https to https redirect", tls.url("/to-https"), cert, true},
      {"https to http redirect", tls.url("/to-http"), cert, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bundle changes between requests of one manager. The second row follows a success on the
    // same server, so a connection accepted under the earlier bundle must not serve it.
    secure.setCaBundle(c.caBundle);
    Outcome out;
    secure.send(makeRequest(c.url, out));
    ASSERT_TRUE(tickUntil(secure, [&] { return out.done; }));
    EXPECT_EQ(out.succeeded, c.ok);
    if (c.ok) {
      EXPECT_EQ(out.body, small);
    }
  }
  EXPECT_EQ(cdn.requestCount(), 0u);  // the refused redirect never reached the plain server
}

TEST_F(HttpTest, ConnectionsAreReused) {
  for (int i = 0; i < 6; ++i) {
    Outcome out;
    // Requests 0 and 3 are HEAD, the others GET, and the two files alternate. A HEAD answer
    // announces a length without sending a body, so it has to be ended correctly for the
    // connection to serve the next request.
    manager.send(makeRequest(cdn.url(i % 2 ? "/Global/small.bin" : "/Global/big.bin"), out,
                             i % 3 ? "GET" : "HEAD"));
    // Each request ends before the next is sent; requests in flight together could need more than
    // one connection.
    ASSERT_TRUE(tickUntil(manager, [&] { return out.done; }));
    ASSERT_TRUE(out.succeeded);
  }
  EXPECT_EQ(cdn.requestCount(), 6u);
  EXPECT_EQ(cdn.connectionCount(), 1u);
}

TEST_F(HttpTest, CancelDeliversNoResponseUnlessUnbound) {
  // Both answers hang for 10 s, far longer than the test waits, so only the cancel can end them.
  cdn.setFault("*", test::Fault::stall(0, test::Millis(10000)));
  Outcome cancelled, unbound;
  const auto a = manager.send(makeRequest(cdn.url("/Global/small.bin"), cancelled));
  const auto b = manager.send(makeRequest(cdn.url("/Global/big.bin"), unbound));
  ASSERT_TRUE(cdn.waitForRequests(2));
  manager.cancel(a);
  // Unbinding comes before the cancel: a cancelled request that is still bound delivers a
  // completion without response, as `a` does, while an unbound one delivers nothing.
  manager.unbind(b);
  manager.cancel(b);
  ASSERT_TRUE(tickUntil(
      manager, [&] { return cancelled.done; }, 5));
  EXPECT_FALSE(cancelled.succeeded);
  EXPECT_FALSE(cancelled.hadResponse);
  EXPECT_LT(cancelled.seconds, 3.0);
  // Twenty rounds of 5 ms give a wrongly delivered completion about 100 ms to show up; its absence
  // cannot be waited for in any other way.
  for (int i = 0; i < 20; ++i) {
    manager.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(unbound.done);
  EXPECT_EQ(manager.pendingCount(), 0u);
}

TEST_F(HttpTest, CancelAfterTheTransferEndedStillDeliversNoResponse) {
  Outcome out;
  const auto id = manager.send(makeRequest(cdn.url("/Global/small.bin"), out));
  ASSERT_TRUE(cdn.waitForRequests(1));
  // Gives the small transfer time to finish while its result waits for a tick. The cancel then has
  // to replace a success that is already there.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  manager.cancel(id);
  ASSERT_TRUE(tickUntil(manager, [&] { return out.done; }));
  EXPECT_FALSE(out.succeeded);
}

TEST_F(HttpTest, CallbacksMaySendAndNothingIsDeliveredAfterShutdown) {
  Outcome second, late;
  Outcome first;
  Request r = makeRequest(cdn.url("/Global/small.bin"), first);
  // The original callback is copied first because the wrapper that takes its place still calls it
  // to fill `first`.
  auto inner = r.onComplete;
  r.onComplete = [&, inner](Response* resp, bool ok) {
    inner(resp, ok);
    // This send runs inside the manager's own tick, so delivery must allow the set of requests to
    // grow while callbacks run.
    manager.send(makeRequest(cdn.url("/Global/small.bin"), second, "HEAD"));
  };
  manager.send(std::move(r));
  ASSERT_TRUE(tickUntil(manager, [&] { return first.done && second.done; }));
  EXPECT_TRUE(second.succeeded);

  manager.send(makeRequest(cdn.url("/Global/small.bin"), late));
  // The third request is `late`, after the first GET and the HEAD sent from its callback.
  ASSERT_TRUE(cdn.waitForRequests(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The transfer has most likely ended by now with its result undelivered; shutdown must drop it,
  // so that no callback touches objects that may be gone.
  manager.shutdown();
  manager.tick();
  EXPECT_FALSE(late.done);
  Outcome after;
  // Id 0 marks a request that was not accepted, and its callback does not run either.
  EXPECT_EQ(manager.send(makeRequest(cdn.url("/Global/small.bin"), after)), 0u);
  manager.tick();
  EXPECT_FALSE(after.done);
}

// --- body sinks
// -----------------------------------------------------------------------------------

// Records what the transport thread hands it; read after the request ended.
class RecordingSink : public eng::http::BodySink {
 public:
  // The decision is fixed for the sink's life and returned from begin, which is asked once the
  // status and headers are known and before any body bytes are written.
  explicit RecordingSink(Action decision) : decision_(decision) {}
  Action begin(int code, const eng::CiMap<std::string>& headers) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++begins;
    beginCode = code;
    // The lookup gives null when the header is absent; the map ignores case, so the server's
    // spelling does not matter.
    const std::string* length = headers.find("content-length");
    contentLength = length ? *length : "";
    return decision_;
  }
  bool write(const char* data, std::size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes.append(data, size);
    return true;
  }
  void end(bool complete) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ends;
    endComplete = complete;
  }
  // Takes the lock because a test polls this while the transport thread may still be calling the
  // sink. The fields below are read without it, which is sound only after the request has ended.
  int endCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ends;
  }

  int begins = 0;
  int beginCode = 0;
  std::string contentLength;
  std::string bytes;
  int ends = 0;
  bool endComplete = false;

 private:
  Action decision_;
  std::mutex mutex_;
};

TEST_F(HttpTest, SinkGetsTheFinalAnswersBodyInsteadOfTheResponse) {
  // /moved redirects to the big file: the hop's own body never reaches the sink.
  cdn.setFault("/moved", test::Fault::redirect("/Global/big.bin"));
  // The second path takes one redirect but must give the same results: begin runs once, with the
  // final status 200 and the length of the big file.
  for (const char* path : {"/Global/big.bin", "/moved"}) {
    SCOPED_TRACE(path);
    Outcome out;
    // The test keeps its own share of the sink, so the recorded bytes can still be read after the
    // request has released it.
    auto sink = std::make_shared<RecordingSink>(eng::http::BodySink::Action::Write);
    Request r = makeRequest(cdn.url(path), out);
    r.sink = sink;
    manager.send(std::move(r));
    ASSERT_TRUE(tickUntil(manager, [&] { return out.done; }));
    EXPECT_TRUE(out.succeeded);
    EXPECT_EQ(out.code, 200);
    EXPECT_TRUE(out.body.empty()) << "a sink's body is not gathered in the response";
    EXPECT_EQ(sink->begins, 1);
    EXPECT_EQ(sink->beginCode, 200);
    EXPECT_EQ(sink->contentLength, std::to_string(big.size()));
    EXPECT_TRUE(sink->bytes == big);
    EXPECT_EQ(sink->ends, 1);
    EXPECT_TRUE(sink->endComplete);
    EXPECT_EQ(out.lastReceived, int64_t(big.size())) << "progress still reports the bytes";
  }
}

TEST_F(HttpTest, SinkMayDiscardOrAbortTheAnswer) {
  struct Case {
    const char* name;
    std::string path;
    eng::http::BodySink::Action decision;
    bool succeeded;
    int code;
  };
  // Discard drops the body but keeps the answer, so a 404 still counts as a delivered response.
  // Abort ends the transfer as a failure, and the code stays at its initial 0.
  const Case cases[] = {
      {"discarded error page keeps its status", "/Nowhere/x.bin",
       eng::http::BodySink::Action::Discard, true, 404},
      {"discarded success", "/Global/big.bin", eng::http::BodySink::Action::Discard, true, 200},
      {"aborted answer ends without response", "/Global/big.bin",
       eng::http::BodySink::Action::Abort, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome out;
    auto sink = std::make_shared<RecordingSink>(c.decision);
    Request r = makeRequest(cdn.url(c.path), out);
    r.sink = sink;
    manager.send(std::move(r));
    ASSERT_TRUE(tickUntil(manager, [&] { return out.done; }));
    EXPECT_EQ(out.succeeded, c.succeeded);
    EXPECT_EQ(out.code, c.code);
    EXPECT_TRUE(out.body.empty());
    EXPECT_TRUE(sink->bytes.empty());
    EXPECT_EQ(sink->ends, 1);
    // A discarded body was still received to its end, so the sink is told that it is complete;
    // only the aborted one is not.
    EXPECT_EQ(sink->endComplete, c.succeeded);
  }
}

TEST_F(HttpTest, SinkEndsOnceWhenTheTransferIsCancelledOrRefused) {
  // The server sends 64 KiB and then hangs, so the cancel may come while the sink already holds
  // part of the body.
  cdn.setFault("/Global/big.bin", test::Fault::stall(64 << 10, test::Millis(10000)));
  Outcome cancelled, refused;
  auto cancelledSink = std::make_shared<RecordingSink>(eng::http::BodySink::Action::Write);
  auto refusedSink = std::make_shared<RecordingSink>(eng::http::BodySink::Action::Write);
  Request a = makeRequest(cdn.url("/Global/big.bin"), cancelled);
  a.sink = cancelledSink;
  // This scheme is refused before any transfer starts. The sink still gets its one end call,
  // without a begin, so a sink must be able to clean up in end alone.
  Request b = makeRequest("file:///etc/hostname", refused);
  b.sink = refusedSink;
  const auto id = manager.send(std::move(a));
  manager.send(std::move(b));
  // Only the first request can reach the server, so waiting for two would time out.
  ASSERT_TRUE(cdn.waitForRequests(1));
  manager.unbind(id);
  manager.cancel(id);
  const auto end = Clock::now() + std::chrono::seconds(5);
  // An unbound request has no completion to wait for, so the sink itself is watched. The loop does
  // not tick, which shows that end comes from the transport thread.
  while (cancelledSink->endCount() == 0 && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(tickUntil(manager, [&] { return refused.done; }));
  // Counted again after the other request has completed, so a second end call made in the meantime
  // would be noticed.
  EXPECT_EQ(cancelledSink->endCount(), 1);
  EXPECT_FALSE(cancelledSink->endComplete);
  EXPECT_FALSE(cancelled.done) << "an unbound request delivers nothing";
  EXPECT_FALSE(refused.succeeded);
  EXPECT_EQ(refusedSink->begins, 0);
  EXPECT_EQ(refusedSink->endCount(), 1);
}

}  // namespace

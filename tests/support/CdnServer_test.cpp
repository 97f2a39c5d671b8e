/*
 * Checks the test server from the outside with real libcurl transfers. fetch() runs one transfer
 * on a given handle and collects status, headers, body and time, while fetchOnce() uses a fresh
 * handle and therefore a new connection. The fixture serves a folder holding one 1000-byte file,
 * and the tests compare replies, the server's log and elapsed times with what each range or fault
 * should give.
 */
#include "tests/support/CdnServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/TempDir.h"

namespace {

struct Reply {
  CURLcode result = CURLE_OK;
  long status = 0;
  std::string body;
  std::string headers;  // raw header block, lower-cased for easy searching
  double seconds = 0;
};

// Serves for both body and headers. It must return the full byte count, since curl aborts the
// transfer on any other value.
std::size_t appendTo(char* p, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, size * n);
  return size * n;
}

// One transfer on `curl` (a reused handle keeps its connection).
Reply fetch(CURL* curl, const std::string& url, const std::string& method = "GET",
            const std::string& range = "") {
  Reply r;
  // Drops options left by the previous transfer, such as the body-less mode of a HEAD, but keeps
  // the open connection that CountsConnections relies on.
  curl_easy_reset(curl);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for time-outs, which matters as one test runs a transfer on a
  // second thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  // Only "HEAD" has an effect; any other method string is sent as a GET.
  if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  // Takes the bare form "0-99"; curl adds the "bytes=" that the server's log shows.
  if (!range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendTo);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.headers);
  const auto t0 = std::chrono::steady_clock::now();
  r.result = curl_easy_perform(curl);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  // Header names may arrive in any case, so expected header lines in the tests must be lower-case.
  // The cast is needed because tolower() is undefined for negative char values.
  for (auto& c : r.headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

Reply fetchOnce(const std::string& url, const std::string& method = "GET",
                const std::string& range = "") {
  CURL* curl = curl_easy_init();
  Reply r = fetch(curl, url, method, range);
  // Closes the connection, so a server being destroyed does not have to wait for it to go idle.
  curl_easy_cleanup(curl);
  return r;
}

class CdnServerTest : public ::testing::Test {
 protected:
  // Declaration order matters: the folder must exist before the file is written and the server
  // started, and the reverse order of destruction stops the server before the folder is removed.
  test::TempDir dir;
  std::string bytes = dir.writeRandom("Global/file.bin", 1000, 7);
  test::CdnServer cdn{dir.path()};
};

TEST_F(CdnServerTest, AnswersGetHeadAndSingleRanges) {
  struct Case {
    const char* method;
    const char* range;
    long status;
    std::string body;
    const char* header;  // a header line the answer must carry
  };
  // Valid offsets are 0 to 999, so "990-5000" is clipped to ten bytes while "1000-1100" starts
  // past the end and gets 416.
  const Case cases[] = {
      {"GET", "", 200, bytes, "content-length: 1000"},
      {"HEAD", "", 200, "", "content-length: 1000"},
      {"GET", "0-99", 206, bytes.substr(0, 100), "content-range: bytes 0-99/1000"},
      {"GET", "900-", 206, bytes.substr(900), "content-range: bytes 900-999/1000"},
      {"GET", "990-5000", 206, bytes.substr(990), "content-range: bytes 990-999/1000"},
      {"GET", "1000-1100", 416, "", "content-range: bytes */1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.range);
    const Reply r = fetchOnce(cdn.url("/Global/file.bin"), c.method, c.range);
    ASSERT_EQ(r.result, CURLE_OK);
    EXPECT_EQ(r.status, c.status);
    // Compared as a bool so that a mismatch prints a size and not raw binary data.
    EXPECT_TRUE(r.body == c.body) << "body of " << r.body.size() << " bytes";
    EXPECT_NE(r.headers.find(c.header), std::string::npos) << r.headers;
  }
  EXPECT_EQ(fetchOnce(cdn.url("/Global/missing.bin")).status, 404);
  EXPECT_EQ(fetchOnce(cdn.url("/../etc/passwd")).status, 404);
}

TEST_F(CdnServerTest, LogsEveryRequestWithItsRange) {
  fetchOnce(cdn.url("/Global/file.bin"), "HEAD");
  fetchOnce(cdn.url("/Global/file.bin"), "GET", "10-19");
  fetchOnce(cdn.url("/nothing"));
  // The order is certain because each transfer finishes before the next begins. The missing file
  // is listed too, as logging does not depend on the outcome.
  EXPECT_EQ(cdn.requestLines(),
            (std::vector<std::string>{"HEAD /Global/file.bin", "GET /Global/file.bin bytes=10-19",
                                      "GET /nothing"}));
  EXPECT_EQ(cdn.requestsFor("/Global/file.bin").size(), 2u);
  cdn.clearLog();
  EXPECT_EQ(cdn.requestCount(), 0u);
}

TEST_F(CdnServerTest, FaultsChangeTheAnswer) {
  struct Case {
    const char* name;
    test::Fault fault;
    const char* range;
    CURLcode result;
    long status;
    std::size_t bodySize;
    const char* header;
  };
  // Body sizes of error answers are text lengths: "status 503" has 10 characters and "redirect"
  // has 8. Curl does not follow redirects unless asked, so the 301 itself is seen and its target
  // is not contacted. An empty expected header matches any reply.
  const Case cases[] = {
      {"status", test::Fault::httpStatus(503), "", CURLE_OK, 503, 10, ""},
      {"redirect", test::Fault::redirect("http://127.0.0.1:1/x", 301), "", CURLE_OK, 301, 8,
       "location: http://127.0.0.1:1/x"},
      {"ignore range", test::Fault::ignoringRange(), "0-9", CURLE_OK, 200, 1000,
       "content-length: 1000"},
      {"drop after bytes", test::Fault::dropAfterBytes(300), "", CURLE_PARTIAL_FILE, 200, 300,
       "content-length: 1000"},
      {"drop inside a range", test::Fault::dropAfterBytes(5), "100-199", CURLE_PARTIAL_FILE, 206, 5,
       "content-range: bytes 100-199/1000"},
      {"short ranges", test::Fault::shortRanges(10), "100-199", CURLE_OK, 206, 10,
       "content-range: bytes 100-109/1000"},
      {"wrong length", test::Fault::wrongContentLength(1500), "", CURLE_PARTIAL_FILE, 200, 1000,
       "content-length: 1500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the fault of the previous case, so nothing needs clearing between rounds.
    cdn.setFault("/Global/file.bin", c.fault);
    const Reply r = fetchOnce(cdn.url("/Global/file.bin"), "GET", c.range);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body.size(), c.bodySize);
    EXPECT_NE(r.headers.find(c.header), std::string::npos) << r.headers;
  }
  cdn.clearFault("/Global/file.bin");
  EXPECT_EQ(fetchOnce(cdn.url("/Global/file.bin")).body, bytes);
}

TEST_F(CdnServerTest, FaultForEveryPathAndForTheNextRequestsOnly) {
  dir.write("other.txt", "abc");
  // Has no count, so it stays in force behind the path's own fault until clearFaults().
  cdn.setFault("*", test::Fault::httpStatus(500));
  cdn.setFault("/other.txt", test::Fault::httpStatus(404).times(1));
  EXPECT_EQ(fetchOnce(cdn.url("/Global/file.bin")).status, 500);
  EXPECT_EQ(fetchOnce(cdn.url("/other.txt")).status, 404);
  EXPECT_EQ(fetchOnce(cdn.url("/other.txt")).status, 500);  // its own fault lifted itself
  cdn.clearFaults();
  EXPECT_EQ(fetchOnce(cdn.url("/other.txt")).body, "abc");
}

TEST_F(CdnServerTest, TimingFaultsHoldTheAnswerBack) {
  cdn.setFault("/Global/file.bin", test::Fault::delay(test::Millis(300)));
  Reply r = fetchOnce(cdn.url("/Global/file.bin"));
  EXPECT_EQ(r.body, bytes);
  // Only lower bounds are checked, since a busy machine can make a transfer slower but not faster;
  // 0.29 leaves a little room for timer rounding below 300 ms.
  EXPECT_GE(r.seconds, 0.29);

  cdn.setFault("/Global/file.bin", test::Fault::stall(100, test::Millis(300)));
  r = fetchOnce(cdn.url("/Global/file.bin"));
  EXPECT_EQ(r.body, bytes);
  EXPECT_GE(r.seconds, 0.29);

  cdn.setFault("/Global/file.bin", test::Fault::throttle(2000));  // 1000 bytes in about 0.5 s
  r = fetchOnce(cdn.url("/Global/file.bin"));
  EXPECT_EQ(r.body, bytes);
  EXPECT_GE(r.seconds, 0.4);
}

TEST_F(CdnServerTest, CountsConnections) {
  CURL* curl = curl_easy_init();
  // Both transfers share a handle and so one client port; the later fetchOnce() opens a second
  // connection.
  fetch(curl, cdn.url("/Global/file.bin"));
  fetch(curl, cdn.url("/Global/file.bin"), "HEAD");
  curl_easy_cleanup(curl);
  EXPECT_EQ(cdn.connectionCount(), 1u);
  fetchOnce(cdn.url("/Global/file.bin"));
  EXPECT_EQ(cdn.connectionCount(), 2u);
}

TEST_F(CdnServerTest, DestructionEndsAStalledAnswerEarly) {
  const auto t0 = std::chrono::steady_clock::now();
  // Declared outside the block because the client must outlive the server whose shutdown it
  // observes.
  std::thread client;
  {
    test::CdnServer slow(dir.path());
    // A stall after 0 bytes starts before the first body byte.
    slow.setFault("*", test::Fault::stall(0, test::Millis(60000)));
    const std::string url = slow.url("/Global/file.bin");
    // The URL is captured by value, as the original string is gone by the time the thread is
    // joined.
    client = std::thread([url] { fetchOnce(url); });
    // Without this wait the server could be destroyed before the request arrives, and the test
    // would prove nothing about stalls.
    ASSERT_TRUE(slow.waitForRequests(1));
  }  // must not wait a minute for the stall
  client.join();
  // Ten seconds lies well below both the 60-second stall and curl's own 20-second limit, so
  // neither of them running out can pass for an early end.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 10.0);
}

TEST(RandomBytes, SameSeedSameBytes) {
  EXPECT_EQ(test::randomBytes(4096, 3), test::randomBytes(4096, 3));
  EXPECT_NE(test::randomBytes(4096, 3), test::randomBytes(4096, 4));
  // A shorter result is a prefix of a longer one, because the size does not enter the generator's
  // state.
  EXPECT_EQ(test::randomBytes(10, 3), test::randomBytes(4096, 3).substr(0, 10));
}

}  // namespace

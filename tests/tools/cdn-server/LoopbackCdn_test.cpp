/*
 * Tests the loopback CDN at two levels: the library classes inside the test process, and the
 * command as a child process. The library tests parse fault texts and start a server over a
 * temporary folder, then compare what curl receives with the bytes written there. The command
 * tests know the child only through its arguments, its URL and log files, its output and its exit
 * code. Files must be in the folder before they are requested, and the URL file must exist before
 * the child's addresses can be read.
 */
#include "tools/cdn-server/LoopbackCdn.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "engine/os/Process.h"
#include "tests/support/TempDir.h"

namespace {

// curl's write callback. It must return the number of bytes it took; any other number makes curl
// abort the transfer.
std::size_t appendTo(char* p, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, size * n);
  return size * n;
}

struct Reply {
  long status = 0;
  std::string body;
};

// Fetches on the calling thread and does not report curl's own error: when no response arrives,
// status stays 0 and the caller's expectations fail. The range is given without its unit, so "1-3"
// is sent as "bytes=1-3".
Reply get(const std::string& url, const std::string& range = "") {
  Reply r;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for its timeouts, which is required when several threads fetch
  // at once, as the bandwidth test does.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  if (!range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(curl);
  return r;
}

TEST(LoopbackCdn, FaultTextsReadIntoTheirSwitches) {
  struct Case {
    std::string text;
    bool ok;
    std::string path;
    int status;
    int64_t drop;
    int remaining;
  };
  // In the accepted rows, -1 is what the parser leaves for a switch that is not given. A drop of 0
  // is therefore a real setting, different from no drop at all.
  const std::vector<Case> cases = {
      {"*:status=503", true, "*", 503, -1, -1},
      {"/Packages/a.7z:drop=1000,times=2", true, "/Packages/a.7z", 0, 1000, 2},
      {"/a:status=404,drop=0", true, "/a", 404, 0, -1},
      {"a.7z:status=503", false, "", 0, 0, 0},  // a path starts with "/"
      {"/a:status=99", false, "", 0, 0, 0},     // not an HTTP status
      {"/a:sideways", false, "", 0, 0, 0},      // unknown switch
      {"/a:", false, "", 0, 0, 0},              // no switch
      {"/a:drop=-5", false, "", 0, 0, 0},       // no negative sizes
      {"/a:stall=10", false, "", 0, 0, 0},      // stall needs BYTES/MS
  };
  for (const Case& c : cases) {
    std::string error;
    auto f = cdn::parseFault(c.text, &error);
    ASSERT_EQ(f.has_value(), c.ok) << c.text << " " << error;
    // A refused text must also explain itself, and it has no parsed fields to compare.
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(f->path, c.path) << c.text;
    EXPECT_EQ(f->fault.status, c.status) << c.text;
    EXPECT_EQ(f->fault.dropAfter, c.drop) << c.text;
    EXPECT_EQ(f->fault.remaining, c.remaining) << c.text;
  }
  // The redirect switch takes the rest of the text: the comma in "a=1,b=2" belongs to the URL and
  // does not start another switch, so redirect has to come last.
  auto more = cdn::parseFault(
      "/b:ignore-range,stall=100/250,rate=5000,delay=7,range-cap=9,"
      "redirect=http://127.0.0.1:1/x?a=1,b=2");
  ASSERT_TRUE(more);
  EXPECT_TRUE(more->fault.ignoreRange);
  EXPECT_EQ(more->fault.stallAfter, 100);
  EXPECT_EQ(more->fault.stallMs, cdn::Millis(250));
  EXPECT_EQ(more->fault.bytesPerSecond, 5000);
  EXPECT_EQ(more->fault.delayMs, cdn::Millis(7));
  EXPECT_EQ(more->fault.rangeCap, 9);
  EXPECT_EQ(more->fault.redirectTo, "http://127.0.0.1:1/x?a=1,b=2");
}

TEST(LoopbackCdn, BandwidthIsOneBudgetSharedByParallelAnswers) {
  test::TempDir dir;
  const std::string a = dir.writeRandom("a.bin", 200000, 1);
  const std::string b = dir.writeRandom("b.bin", 200000, 2);
  cdn::ServerOptions options;
  // With a separate budget for each answer, both 200 kB bodies could finish side by side in about
  // 0.2 s, which the lower bound below would catch.
  options.bytesPerSecond = 1000000;  // 400 kB together need at least 0.4 s
  cdn::Server server(dir.path(), options);
  const auto t0 = std::chrono::steady_clock::now();
  Reply ra, rb;
  std::thread ta([&] { ra = get(server.url("/a.bin")); });
  std::thread tb([&] { rb = get(server.url("/b.bin")); });
  ta.join();
  tb.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(ra.body, a);
  EXPECT_EQ(rb.body, b);
  // Only a lower bound: a loaded machine may take longer, never shorter.
  EXPECT_GE(seconds, 0.3);
  server.setBandwidth(0);
  // Both ends of a range are included, so "0-9" is ten bytes.
  EXPECT_EQ(get(server.url("/a.bin"), "0-9").body, a.substr(0, 10));
}

TEST(LoopbackCdn, RequestHookSeesEachRequestAsLogged) {
  test::TempDir dir;
  dir.write("x/y.txt", "hello");
  std::mutex m;
  std::vector<std::string> seen;
  cdn::ServerOptions options;
  options.onRequest = [&](const cdn::LoggedRequest& r) {
    // The hook can be called from a thread other than the test's, so the list is locked here and
    // again when it is read.
    std::lock_guard<std::mutex> lock(m);
    seen.push_back(r.method + " " + r.path + " " + r.range);
  };
  cdn::Server server(dir.path(), options);
  EXPECT_EQ(get(server.url("/x/y.txt"), "1-3").body, "ell");
  EXPECT_EQ(get(server.url("/missing")).status, 404);
  std::lock_guard<std::mutex> lock(m);
  // The hook's text always has a space before the range, so a request without one ends in a space.
  // requestLines() leaves that space out.
  EXPECT_EQ(seen, (std::vector<std::string>{"GET /x/y.txt bytes=1-3", "GET /missing "}));
  EXPECT_EQ(server.requestLines(),
            (std::vector<std::string>{"GET /x/y.txt bytes=1-3", "GET /missing"}));
}

TEST(LoopbackCdn, AskedForPortIsUsedAndABusyOneThrows) {
  test::TempDir dir;
  dir.write("f", "1");
  cdn::Server first(dir.path());
  cdn::ServerOptions sameOptions;
  // The first server stays alive to the end of the test and so holds the port while the second one
  // asks for it.
  sameOptions.port = first.port();
  EXPECT_THROW(cdn::Server(dir.path(), sameOptions), std::runtime_error);
}

// The command: two CDNs over one tree, the second one down, the request log in a file.
TEST(CdnServerCommand, ServesSeveralCdnsWithFaultsAndLogsEveryRequest) {
  test::TempDir dir;
  const std::string body = dir.writeRandom("Packages/Global/a.7z", 300000, 3);
  const std::string urls = dir.file("urls.txt");
  const std::string log = dir.file("requests.log");
  eng::os::ChildProcess server;
  eng::os::SpawnOptions capture;
  capture.captureOutput = true;
  // The number before "@" selects a CDN, counted from 0: "1@*:status=503" makes the second of the
  // two answer every path with 503 and leaves the first one working.
  ASSERT_TRUE(server.start({ZL_CDN_SERVER_EXE, "--root", dir.path(), "--cdns", "2", "--fault",
                            "1@*:status=503", "--log", log, "--urls", urls},
                           capture));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The URL file is the sign that the child is up. Checking isRunning() in each round ends the
  // wait early, with the child's output, if it exits before writing the file.
  while (!dir.exists("urls.txt") && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(server.isRunning()) << server.readAvailable();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One URL per line in CDN order, so the second line is the CDN with the fault.
  std::istringstream lines(dir.read("urls.txt"));
  std::string up, down;
  std::getline(lines, up);
  std::getline(lines, down);
  ASSERT_EQ(up.rfind("http://127.0.0.1:", 0), 0u) << up;
  ASSERT_EQ(down.rfind("http://127.0.0.1:", 0), 0u) << down;
  ASSERT_NE(up, down);

  EXPECT_EQ(get(up + "/Packages/Global/a.7z", "100-199").body, body.substr(100, 100));
  EXPECT_EQ(get(down + "/Packages/Global/a.7z").status, 503);
  EXPECT_EQ(get(up + "/../etc/passwd").status, 404);
  // The log is read only after the child has exited, so nothing is still being written to it.
  ASSERT_TRUE(server.sendSignal(SIGTERM));
  ASSERT_EQ(server.wait(30), eng::os::WaitResult::Exited);
  EXPECT_EQ(server.exitCode(), 0);

  const std::string upPort = up.substr(up.rfind(':') + 1);
  const std::string downPort = down.substr(down.rfind(':') + 1);
  const std::string logged = dir.read("requests.log");
  // Each log line starts with the port, which tells the two CDNs apart. The line break right after
  // the path in the second check also proves that no range was logged for that request.
  EXPECT_NE(logged.find(upPort + " GET /Packages/Global/a.7z bytes=100-199\n"), std::string::npos)
      << logged;
  EXPECT_NE(logged.find(downPort + " GET /Packages/Global/a.7z\n"), std::string::npos) << logged;
}

TEST(CdnServerCommand, RefusesAMissingRootAndAnUnreadableFault) {
  test::TempDir dir;
  auto noRoot = eng::os::runToCompletion({ZL_CDN_SERVER_EXE, "--root", dir.file("none")}, 30);
  EXPECT_EQ(noRoot.exitCode, 2);
  EXPECT_NE(noRoot.output.find("--root"), std::string::npos) << noRoot.output;
  // The fault after "@" is well formed, but this run has no CDN number 5, so the message has to be
  // about the CDN and not about the switch.
  auto badFault = eng::os::runToCompletion(
      {ZL_CDN_SERVER_EXE, "--root", dir.path(), "--fault", "5@*:status=503"}, 30);
  EXPECT_EQ(badFault.exitCode, 2);
  EXPECT_NE(badFault.output.find("no CDN"), std::string::npos) << badFault.output;
}

}  // namespace

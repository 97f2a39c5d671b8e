// A loopback server whose every answer is written by the test.
//
// ScriptedServer listens on 127.0.0.1 at a free port (http, or https with a certificate and key
// from TlsCertificate.h) and answers every request, whatever its method and path, with what the
// test's handler returns for it. Each request is recorded whole (method, path, headers, body)
// before the handler runs, so a test can check exactly what a client sent.
//
//   test::ScriptedServer api(cert, key);
//   api.setHandler([](const test::SeenRequest& r) { return test::Answer{200, "{}"}; });
//   ... client posts to api.url("/token") ...
//   EXPECT_EQ(api.requests()[0].body, "a=b");
//
// Threads: answers run on the server's worker threads; every public function is thread-safe.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace test {

struct SeenRequest {
  std::string method;
  std::string path;                            // without the query
  std::string query;                           // raw text after "?", empty when none
  std::map<std::string, std::string> headers;  // names as sent; last value wins
  std::string body;

  // Value of a header by name ignoring case; empty when missing.
  std::string header(const std::string& name) const;
};

struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
};

class ScriptedServer {
 public:
  ScriptedServer();                                                         // http
  ScriptedServer(const std::string& certPath, const std::string& keyPath);  // https
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // Without a handler every request gets 404.
  void setHandler(std::function<Answer(const SeenRequest&)> handler);

  int port() const { return port_; }
  std::string baseUrl() const;  // "http(s)://127.0.0.1:<port>"
  std::string url(const std::string& path) const;

  std::vector<SeenRequest> requests() const;
  void clearLog();

 private:
  void start();

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::string scheme_ = "http";
  mutable std::mutex mutex_;
  std::function<Answer(const SeenRequest&)> handler_;
  std::vector<SeenRequest> log_;
};

}  // namespace test

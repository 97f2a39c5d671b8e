/*
 * Runs a real HTTP or HTTPS server inside the test process. Both constructors choose the httplib
 * server type and then call start(), which registers one handler for GET, POST, PUT and DELETE,
 * binds a loopback port and runs the accept loop on thread_. The request log and the script are
 * shared between that server's threads and the test, so mutex_ guards both.
 */
#include "tests/support/ScriptedServer.h"

#include <httplib.h>
#include <strings.h>

#include <chrono>
#include <stdexcept>

namespace test {

std::string SeenRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

ScriptedServer::ScriptedServer() {
  server_ = std::make_unique<httplib::Server>();
  start();
}

ScriptedServer::ScriptedServer(const std::string& certPath, const std::string& keyPath)
    : scheme_("https") {
  auto tls = std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str());
  if (!tls->is_valid()) throw std::runtime_error("ScriptedServer: unusable certificate");
  server_ = std::move(tls);
  start();
}

void ScriptedServer::start() {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    SeenRequest seen;
    seen.method = req.method;
    seen.path = req.path;
    // The target still has the query that req.path lacks: "/a?x=1&y=2" gives "x=1&y=2".
    const std::size_t q = req.target.find('?');
    if (q != std::string::npos) seen.query = req.target.substr(q + 1);
    for (const auto& [key, value] : req.headers) seen.headers[key] = value;
    seen.body = req.body;
    std::function<Answer(const SeenRequest&)> script;
    {
      // The script is copied under the lock but called after its release, so a script may itself
      // call requests() or setHandler() without a deadlock, and a slow one does not hold up other
      // requests.
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back(seen);
      script = handler_;
    }
    Answer answer{404, "not found", "text/plain"};
    if (script) answer = script(seen);
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType);
  };
  // One request per connection: the process-wide client keeps no connection that would hold up
  // the server's destruction.
  server_->set_keep_alive_max_count(1);
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Delete(".*", handler);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("ScriptedServer: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Sleeps for up to 500 x 2 ms, about one second, so that the accept loop normally runs before
  // the constructor returns.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

ScriptedServer::~ScriptedServer() {
  // stop() makes listen_after_bind() return; without it the join would wait forever.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void ScriptedServer::setHandler(std::function<Answer(const SeenRequest&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

std::string ScriptedServer::baseUrl() const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_);
}

std::string ScriptedServer::url(const std::string& path) const {
  if (!path.empty() && path.front() == '/') return baseUrl() + path;
  return baseUrl() + "/" + path;
}

std::vector<SeenRequest> ScriptedServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void ScriptedServer::clearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

}  // namespace test

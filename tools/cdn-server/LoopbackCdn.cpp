#include "tools/cdn-server/LoopbackCdn.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace cdn {

namespace {

constexpr std::size_t kPiece = 64 * 1024;  // largest body piece handed to the socket at once

// Parses a single "bytes=a-b", "bytes=a-" or "bytes=-n" for a file of `size` bytes. Returns
// false for anything else (the caller then ignores the header, as a plain server would).
// `satisfiable` is false when the range starts past the end.
bool parseRange(const std::string& value, int64_t size, int64_t& start, int64_t& end,
                bool& satisfiable) {
  const std::string prefix = "bytes=";
  if (value.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string spec = value.substr(prefix.size());
  if (spec.find(',') != std::string::npos) return false;
  const auto dash = spec.find('-');
  if (dash == std::string::npos) return false;
  const std::string a = spec.substr(0, dash);
  const std::string b = spec.substr(dash + 1);
  auto number = [](const std::string& s, int64_t& out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoll(s);
    return true;
  };
  int64_t x = 0, y = 0;
  if (a.empty()) {  // suffix: the last n bytes
    if (!number(b, y) || y == 0) return false;
    start = std::max<int64_t>(0, size - y);
    end = size - 1;
  } else {
    if (!number(a, x)) return false;
    start = x;
    if (b.empty()) {
      end = size - 1;
    } else {
      if (!number(b, y) || y < x) return false;
      end = std::min(y, size - 1);
    }
  }
  satisfiable = start < size;
  return true;
}

// Rejects paths that could leave the served folder.
bool safePath(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    const auto next = path.find('/', pos);
    const std::string seg =
        path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    if (seg == "..") return false;
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return true;
}

bool parseNumber(const std::string& s, int64_t& out) {
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  out = std::stoll(s);
  return true;
}

}  // namespace

std::optional<PathFault> parseFault(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<PathFault> {
    if (error) *error = why + ": " + text;
    return std::nullopt;
  };
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return fail("no path");
  PathFault out;
  out.path = text.substr(0, colon);
  if (out.path != "*" && out.path.front() != '/') return fail("path must be \"*\" or start with /");
  const std::string rest = text.substr(colon + 1);
  if (rest.empty()) return fail("no switch");
  std::size_t pos = 0;
  for (;;) {
    // A redirect's address may hold commas: it runs to the end of the text.
    const std::size_t comma =
        rest.compare(pos, 9, "redirect=") == 0 ? std::string::npos : rest.find(',', pos);
    const std::string sw = rest.substr(pos, comma == std::string::npos ? comma : comma - pos);
    const auto eq = sw.find('=');
    const std::string key = sw.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : sw.substr(eq + 1);
    int64_t n = 0;
    Fault& f = out.fault;
    if (key == "ignore-range" && eq == std::string::npos) {
      f.ignoreRange = true;
    } else if (key == "redirect" && !value.empty()) {
      f.redirectTo = value;
    } else if (key == "stall") {
      const auto slash = value.find('/');
      int64_t ms = 0;
      if (slash == std::string::npos || !parseNumber(value.substr(0, slash), n) ||
          !parseNumber(value.substr(slash + 1), ms)) {
        return fail("stall needs BYTES/MS");
      }
      f.stallAfter = n;
      f.stallMs = Millis(ms);
    } else if (!parseNumber(value, n)) {
      return fail("unknown switch or bad number \"" + sw + "\"");
    } else if (key == "status" && n >= 100 && n <= 599) {
      f.status = static_cast<int>(n);
    } else if (key == "delay") {
      f.delayMs = Millis(n);
    } else if (key == "drop") {
      f.dropAfter = n;
    } else if (key == "range-cap" && n > 0) {
      f.rangeCap = n;
    } else if (key == "length") {
      f.declaredLength = n;
    } else if (key == "rate" && n > 0) {
      f.bytesPerSecond = n;
    } else if (key == "times" && n > 0 && n < 1000000000) {
      f.remaining = static_cast<int>(n);
    } else {
      return fail("unknown switch or value \"" + sw + "\"");
    }
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out;
}

Server::Server(std::string root, ServerOptions options)
    : root_(std::move(root)), options_(std::move(options)) {
  server_ = std::make_unique<httplib::Server>();
  start();
}

Server::Server(std::string root, const std::string& certPath, const std::string& keyPath,
               ServerOptions options)
    : root_(std::move(root)), options_(std::move(options)), scheme_("https") {
  auto tls = std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str());
  if (!tls->is_valid()) throw std::runtime_error("cdn::Server: unusable certificate " + certPath);
  server_ = std::move(tls);
  start();
}

void Server::start() {
  while (!root_.empty() && root_.back() == '/') root_.pop_back();
  // Enough workers for stalled and throttled answers running beside ordinary ones.
  server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
  server_->set_keep_alive_max_count(1000000);
  server_->set_keep_alive_timeout(5);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_->Get(".*", handler);  // GET and HEAD
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Delete(".*", handler);
  // Address reuse only: a port that another server holds must stay refused (no SO_REUSEPORT).
  server_->set_socket_options([](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  bandwidth_ = options_.bytesPerSecond;
  if (options_.port > 0) {
    if (!server_->bind_to_port("127.0.0.1", options_.port)) {
      throw std::runtime_error("cdn::Server: cannot bind 127.0.0.1:" +
                               std::to_string(options_.port));
    }
    port_ = options_.port;
  } else {
    port_ = server_->bind_to_any_port("127.0.0.1");
  }
  if (port_ <= 0) throw std::runtime_error("cdn::Server: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // The socket already listens, so connections queue up; still wait for the accept loop.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(Millis(2));
  }
}

Server::~Server() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string Server::baseUrl() const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_);
}

std::string Server::url(const std::string& path) const {
  if (!path.empty() && path.front() == '/') return baseUrl() + path;
  return baseUrl() + "/" + path;
}

void Server::setFault(const std::string& path, Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[path] = std::move(fault);
}

void Server::clearFault(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.erase(path);
}

void Server::clearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

std::vector<LoggedRequest> Server::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<LoggedRequest> Server::requestsFor(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<LoggedRequest> out;
  for (const auto& r : log_) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

std::vector<std::string> Server::requestLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& r : log_) {
    out.push_back(r.method + " " + r.path + (r.range.empty() ? "" : " " + r.range));
  }
  return out;
}

std::size_t Server::requestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_.size();
}

std::size_t Server::connectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::set<int> ports;
  for (const auto& r : log_) ports.insert(r.clientPort);
  return ports.size();
}

void Server::clearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

bool Server::waitForRequests(std::size_t n, Millis timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return log_.size() >= n; });
}

bool Server::takeFault(const std::string& path, Fault& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(path);
  if (it == faults_.end()) it = faults_.find("*");
  if (it == faults_.end()) return false;
  out = it->second;
  if (it->second.remaining > 0 && --it->second.remaining == 0) faults_.erase(it);
  return true;
}

void Server::setBandwidth(int64_t bytesPerSecond) {
  std::lock_guard<std::mutex> lock(mutex_);
  bandwidth_ = std::max<int64_t>(0, bytesPerSecond);
}

bool Server::waitForBandwidth(int64_t bytes) {
  std::chrono::steady_clock::time_point sendAt;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (bandwidth_ <= 0) return true;
    const auto now = std::chrono::steady_clock::now();
    sendAt = std::max(now, lineFreeAt_);
    lineFreeAt_ = sendAt + std::chrono::microseconds(bytes * 1000000 / bandwidth_);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  return !changed_.wait_until(lock, sendAt, [&] { return stopping_; });
}

bool Server::sleepFor(Millis ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return !changed_.wait_for(lock, ms, [&] { return stopping_; });
}

void Server::handle(const httplib::Request& req, httplib::Response& res) {
  {
    LoggedRequest entry;
    entry.method = req.method;
    entry.path = req.path;
    entry.range = req.get_header_value("Range");
    entry.clientPort = req.remote_port;
    for (const auto& [k, v] : req.headers) entry.headers[k] = v;
    if (options_.onRequest) options_.onRequest(entry);
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(std::move(entry));
  }
  changed_.notify_all();

  // Ranges are answered here, so the library must not cut the body a second time.
  const_cast<httplib::Request&>(req).ranges.clear();

  Fault fault;
  const bool faulty = takeFault(req.path, fault);
  if (faulty && fault.delayMs.count() > 0 && !sleepFor(fault.delayMs)) {
    res.status = 503;
    return;
  }
  if (faulty && !fault.redirectTo.empty()) {
    res.status = fault.redirectStatus;
    res.set_header("Location", fault.redirectTo);
    res.set_content("redirect", "text/plain");
    return;
  }
  if (faulty && fault.status != 0) {
    res.status = fault.status;
    res.set_content("status " + std::to_string(fault.status), "text/plain");
    return;
  }
  if (req.method != "GET" && req.method != "HEAD") {
    res.status = 405;
    res.set_content("method not allowed", "text/plain");
    return;
  }

  const std::string file = root_ + req.path;
  struct stat st {};
  if (!safePath(req.path) || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  const int64_t size = st.st_size;

  int64_t start = 0;
  int64_t end = size - 1;
  res.status = 200;
  const std::string range = req.get_header_value("Range");
  bool satisfiable = true;
  if (!range.empty() && !(faulty && fault.ignoreRange) &&
      parseRange(range, size, start, end, satisfiable)) {
    if (!satisfiable) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      res.set_content("", "text/plain");
      return;
    }
    if (faulty && fault.rangeCap > 0) end = std::min(end, start + fault.rangeCap - 1);
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(end) +
                                        "/" + std::to_string(size));
  }
  res.set_header("Accept-Ranges", "bytes");
  const int64_t length = size == 0 ? 0 : end - start + 1;
  const int64_t declared = faulty && fault.declaredLength >= 0 ? fault.declaredLength : length;
  int64_t limit = length;  // body bytes actually sent
  if (faulty && fault.dropAfter >= 0) limit = std::min(limit, fault.dropAfter);

  if (declared == 0) {
    res.set_content("", "application/octet-stream");
    return;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    res.status = 500;
    res.set_content("cannot open", "text/plain");
    return;
  }
  auto stalled = std::make_shared<bool>(false);
  res.set_content_provider(
      static_cast<size_t>(declared), "application/octet-stream",
      [this, fd, start, limit, fault, faulty, stalled](size_t offset, size_t want,
                                                       httplib::DataSink& sink) {
        const auto off = static_cast<int64_t>(offset);
        if (off >= limit) return false;  // short body: the connection closes here
        int64_t piece = std::min<int64_t>(
            {static_cast<int64_t>(want), limit - off, static_cast<int64_t>(kPiece)});
        if (faulty && fault.stallMs.count() > 0 && !*stalled) {
          if (off >= fault.stallAfter) {
            *stalled = true;
            if (!sleepFor(fault.stallMs)) return false;
          } else {
            piece = std::min(piece, fault.stallAfter - off);
          }
        }
        if (faulty && fault.bytesPerSecond > 0) {
          // Twenty pieces a second keep the line steady.
          piece = std::min(piece, std::max<int64_t>(1, fault.bytesPerSecond / 20));
          if (!sleepFor(Millis(piece * 1000 / fault.bytesPerSecond))) return false;
        }
        if (!waitForBandwidth(piece)) return false;
        std::string buf(static_cast<size_t>(piece), '\0');
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), start + off);
        if (n <= 0) return false;
        return sink.write(buf.data(), static_cast<size_t>(n));
      },
      [fd](bool) { ::close(fd); });
}

}  // namespace cdn

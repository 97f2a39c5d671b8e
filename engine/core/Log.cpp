/*
 * Stamps log lines and hands them to stderr, an optional file and the live captures. One
 * process-wide state holds the sinks and the list of captures, and its mutex is held for a whole
 * line, so lines of different threads do not mix. A capture guards its own lines with a second
 * mutex, taken after the state's one when a line is pushed. Text arguments are shortened before
 * formatting, ahead of any lock.
 */
#include "engine/core/Log.h"

#include "engine/core/Strings.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace eng {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  bool toStderr = true;
  std::vector<LogCapture*> captures;
};

// Atomic, so logStamp() needs no lock: its callers here already hold the state's mutex.
std::atomic<uint64_t> gFrameCounter{0};

LogState& state() {
  static LogState* s = new LogState();  // never destroyed: threads may log during exit
  return *s;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Log:
      return "Display";
    case LogLevel::Warning:
      return "Warning";
    case LogLevel::Error:
      return "Error";
  }
  return "Display";
}

}  // namespace

void logWrite(const LogCategory& category, LogLevel level, std::string text) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.toStderr || s.file) {
    // Stamped under the lock, so lines stand in the order of their stamps while the clock does not
    // step back.
    std::string line = logStamp();
    line.reserve(line.size() + text.size() + 32);
    line.append(category.name).append(": ").append(levelName(level)).append(": ").append(text);
    line.push_back('\n');
    if (s.toStderr) std::fwrite(line.data(), 1, line.size(), stderr);
    if (s.file) {
      std::fwrite(line.data(), 1, line.size(), s.file);
      // Flushed per line, so a crash of the process does not lose lines still in the stdio buffer.
      std::fflush(s.file);
    }
  }
  if (!s.captures.empty()) {
    // The text is moved only here, after both sinks have used it.
    LogLine l{category.name, level, std::move(text)};
    for (LogCapture* c : s.captures) c->push(l);
  }
}

std::string logStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buf[64];
  std::snprintf(buf, sizeof buf, "[%04d.%02d.%02d-%02d.%02d.%02d:%03d][%3d]", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms), static_cast<int>(gFrameCounter.load() % 1000));
  return buf;
}

void setLogFrameCounter(uint64_t frame) {
  gFrameCounter.store(frame);
}

bool setLogFile(const std::string& path) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file) {
    std::fclose(s.file);
    s.file = nullptr;
  }
  if (path.empty()) return true;
  std::error_code ec;
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  // Append mode keeps the lines of earlier runs. A folder that could not be created shows up here
  // as a failing open, so ec is not tested.
  s.file = std::fopen(path.c_str(), "ae");
  if (s.file) return true;
  const std::string text = "The log file " + path + " cannot be opened (" + std::strerror(errno) +
                           "); the log goes to stderr only";
  // Built by hand: logWrite() would lock the mutex already held here, and it is not recursive.
  const std::string line = logStamp() + "LogEngine: Warning: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  const LogLine l{LogEngine.name, LogLevel::Warning, text};
  for (LogCapture* c : s.captures) c->push(l);
  return false;
}

void setLogToStderr(bool on) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.toStderr = on;
}

bool logToStderr() {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.toStderr;
}

LogCapture::LogCapture() {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.captures.push_back(this);
}

LogCapture::~LogCapture() {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // logWrite() pushes under the same mutex, so once the entry is gone no line can reach the dying
  // object.
  std::erase(s.captures, this);
}

void LogCapture::push(const LogLine& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(line);
}

std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

bool LogCapture::contains(std::string_view needle) const {
  return count(needle) > 0;
}

std::size_t LogCapture::count(std::string_view needle) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  for (const auto& l : lines_)
    if (l.text.find(needle) != std::string::npos) ++n;
  return n;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

namespace detail {

std::string formatLog(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string r = vformat(fmt, ap);
  va_end(ap);
  return r;
}

// The result points either at the caller's own bytes or into the list, whose strings stay in place
// when later arguments are added. A text of 5000 bytes gives its first 4096 followed by " ...(5000
// bytes)".
const char* LogArgKeeper::text(std::string_view s, bool terminated) {
  if (s.size() <= kLogArgCap) {
    if (terminated) return s.data();
    // A view may end without a NUL, and %s would read past it.
    kept.emplace_back(s);
  } else {
    std::string cut(s.substr(0, kLogArgCap));
    cut.append(" ...(").append(std::to_string(s.size())).append(" bytes)");
    kept.push_back(std::move(cut));
  }
  return kept.back().c_str();
}

}  // namespace detail
}  // namespace eng

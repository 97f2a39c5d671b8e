/*
 * Turns log calls into lines and hands each one to stderr, an optional file and the live captures.
 * Formatting runs before any lock is taken: text arguments pass through the keeper, formatLog
 * builds the message, then logWrite delivers it. The sinks and the capture list sit in one shared
 * state behind one mutex, while each capture guards its own lines with a second.
 */
#include "engine/core/Log.h"

#include "engine/core/Strings.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>

namespace eng {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  bool toStderr = true;
  std::vector<LogCapture*> captures;
};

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
    std::string line;
    line.reserve(text.size() + 32);
    line.append(category.name).append(": ").append(levelName(level)).append(": ").append(text);
    line.push_back('\n');
    if (s.toStderr) std::fwrite(line.data(), 1, line.size(), stderr);
    if (s.file) {
      std::fwrite(line.data(), 1, line.size(), s.file);
      // Flushed per line, so what was logged before a crash of the process has already left the
      // stdio buffer.
      std::fflush(s.file);
    }
  }
  if (!s.captures.empty()) {
    // The text is moved out here, so this has to follow the sinks above that copy from it.
    LogLine l{category.name, level, std::move(text)};
    // Lock order is the state mutex, then the capture's; code holding a capture's mutex must not
    // log.
    for (LogCapture* c : s.captures) c->push(l);
  }
}

void setLogFile(const std::string& path) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file) {
    std::fclose(s.file);
    s.file = nullptr;
  }
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  // If the open fails, file stays null and logWrite skips this sink.
  s.file = std::fopen(path.c_str(), "ae");
}

void setLogToStderr(bool on) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.toStderr = on;
}

LogCapture::LogCapture() {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.captures.push_back(this);
}

LogCapture::~LogCapture() {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Waits for a logWrite in progress, so no push can reach this object once it is unlisted.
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

// Takes no lock here because count() locks the non-recursive mutex_.
bool LogCapture::contains(std::string_view needle) const { return count(needle) > 0; }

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

const char* LogArgKeeper::text(std::string_view s, bool terminated) {
  if (s.size() <= kLogArgCap) {
    if (terminated) return s.data();
    kept.emplace_back(s);
  } else {
    // A 5000-byte text becomes its first 4096 bytes plus " ...(5000 bytes)".
    std::string cut(s.substr(0, kLogArgCap));
    cut.append(" ...(").append(std::to_string(s.size())).append(" bytes)");
    kept.push_back(std::move(cut));
  }
  // The pointer outlives later calls because a std::list does not move its elements when it grows.
  return kept.back().c_str();
}

}  // namespace detail
}  // namespace eng

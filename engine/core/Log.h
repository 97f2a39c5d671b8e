// Engine log.
//
// Lines go to stderr and, once setLogFile() was called, to a log file; both sinks are written
// under one mutex, so any thread may log. Tests install a LogCapture to read what was logged
// (the category, level and text of each line, without the stamp).
// A written line is "[2027.01.01-14.19.41:123][  0]Category: Level: text": the UTC wall time
// with milliseconds, then the frame counter modulo 1000 (setLogFrameCounter(); the App sets it
// each frame), so lines of several runs in one file can be told apart by time and frame. A text
// argument longer than 4 KiB is cut to 4 KiB and marked with " ...(N bytes)" so one huge remote
// file cannot flood the log.
//
//   ZL_LOG(LogTemp, Log, "RequestUrl: Cdn: %s Url: %s", cdn, url);
//
// Arguments may be std::string / std::string_view (passed as %s), C strings, numbers, pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eng {

enum class LogLevel {
  Log,      // ordinary message
  Warning,  // something unexpected that the program recovers from
  Error,    // an operation failed
};

struct LogCategory {
  const char* name;
};

// Largest text argument written as is; longer ones are cut and marked.
inline constexpr std::size_t kLogArgCap = 4096;

struct LogLine {
  std::string category;
  LogLevel level;
  std::string text;
};

// Writes one formatted line to every sink.
void logWrite(const LogCategory& category, LogLevel level, std::string text);

// Also writes every line to this file (appending, created with its folders). Empty path: stop.
// False when the file cannot be opened: then one warning naming the file and the reason goes to
// stderr (also when stderr output is off) and lines go on to stderr only.
bool setLogFile(const std::string& path);
// The frame counter written into each line (any thread; the main loop sets it every frame).
void setLogFrameCounter(uint64_t frame);
// The stamp of a line written now: "[yyyy.mm.dd-hh.mm.ss:mmm][fff]" (UTC, frame modulo 1000).
std::string logStamp();
// Stderr output on or off (on by default; tests may turn it off).
void setLogToStderr(bool on);
bool logToStderr();

// Collects every line logged while it lives (all threads). Captures nest.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const;
  // True when some line's text contains `needle`.
  bool contains(std::string_view needle) const;
  // Number of lines whose text contains `needle`.
  std::size_t count(std::string_view needle) const;
  void clear();

  void push(const LogLine& line);

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

namespace detail {
std::string formatLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Holds a cut (or NUL-terminated) copy of a text argument for the duration of the call.
struct LogArgKeeper {
  std::list<std::string> kept;
  // `terminated`: s.data() is followed by a NUL, so a short text needs no copy.
  const char* text(std::string_view s, bool terminated);
};

template <typename T>
decltype(auto) logArg(LogArgKeeper& keeper, const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return keeper.text(std::string_view(v), true);
  } else if constexpr (std::is_convertible_v<const T&, const char*>) {
    const char* c = v;
    return c ? keeper.text(std::string_view(c), true) : "(null)";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return keeper.text(std::string_view(v), false);
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<long long>(v);
  } else {
    return v;
  }
}
}  // namespace detail

template <typename... Args>
void logf(const LogCategory& category, LogLevel level, const char* fmt, const Args&... args) {
  detail::LogArgKeeper keeper;
  if constexpr (sizeof...(Args) == 0) {
    logWrite(category, level, std::string(fmt));
  } else {
    logWrite(category, level, detail::formatLog(fmt, detail::logArg(keeper, args)...));
  }
}

}  // namespace eng

// Categories used across the system.
inline constexpr eng::LogCategory LogTemp{"LogTemp"};
inline constexpr eng::LogCategory LogEngine{"LogEngine"};
inline constexpr eng::LogCategory LogHttp{"LogHttp"};
inline constexpr eng::LogCategory LogJson{"LogJson"};

#define ZL_LOG(Category, Level, ...) ::eng::logf(Category, ::eng::LogLevel::Level, __VA_ARGS__)

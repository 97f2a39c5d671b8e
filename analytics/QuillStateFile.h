// The SDK's per-installation state file "TolvaNewQuillConfig.ini" (section "QuillSection") in
// the project's saved configuration folder, seen through a process-wide cache.
//
// Like the engine's configuration cache: the file is read once per process on first use, every
// get and set works on the cached copy, and flush() writes the file only when a set changed it.
// A file that cannot be written keeps its values in the cache for the rest of the process.
// Thread-safe (one lock around the cache); the SDK also holds its own lock around every
// read-modify-write sequence.
#pragma once

#include <optional>
#include <string>

namespace quill {

class QuillStateFile {
 public:
  static constexpr const char* kSection = "QuillSection";
  static constexpr const char* kFileName = "TolvaNewQuillConfig.ini";

  // The state file of this process's project: projectSavedDir() + "Config/" + kFileName.
  static std::string defaultPath();

  explicit QuillStateFile(std::string path = defaultPath());

  std::optional<std::string> get(const std::string& key) const;
  void set(const std::string& key, const std::string& value);
  // Writes the file when a set changed it since the last successful write.
  void flush();

  const std::string& path() const { return path_; }

  // Tests: forgets every cached file, so the next use reads from disk again.
  static void forgetAllForTesting();

 private:
  std::string path_;
};

}  // namespace quill

// Temporary folders and deterministic file contents for tests.
//
// A TempDir is a fresh folder below the system temp folder (TMPDIR or /tmp) that is removed with
// everything in it when the object goes away. Its helpers write files below it, creating missing
// folders. randomBytes() gives the same bytes for the same (size, seed) on every run, so a test can
// write a "remote" file into a CdnServer's folder and later compare what a download produced.
//
//   test::TempDir dir;
//   std::string bytes = dir.writeRandom("Global/Game.7z", 20 << 20);  // returns what it wrote
//   dir.write("Global/VersionList.json", R"({"a":1})");
//
// Not thread-safe; one test thread uses one TempDir.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace test {

// `size` pseudo-random bytes, the same for the same (size, seed).
std::string randomBytes(std::size_t size, uint64_t seed = 1);

// Whole content of a file; empty when it cannot be read (use exists() to tell apart).
std::string readFile(const std::string& path);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a trailing "/".
  const std::string& path() const { return path_; }
  // path() + "/" + rel.
  std::string file(std::string_view rel) const;

  // Writes `bytes` to `rel` (replacing it), creating folders; returns the full path.
  std::string write(std::string_view rel, std::string_view bytes) const;
  // Writes randomBytes(size, seed) to `rel` and returns those bytes.
  std::string writeRandom(std::string_view rel, std::size_t size, uint64_t seed = 1) const;
  // Content of `rel`.
  std::string read(std::string_view rel) const;
  bool exists(std::string_view rel) const;
  // Size of `rel`, -1 when missing.
  int64_t size(std::string_view rel) const;

 private:
  std::string path_;
};

}  // namespace test

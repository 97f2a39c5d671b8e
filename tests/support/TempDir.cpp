/*
 * Gives tests a private folder and repeatable file contents. The constructor creates the folder
 * and the destructor deletes it, while the helpers turn relative names into full paths through
 * file(). writeRandom() returns the generated bytes, so a test can compare them later without
 * reading the file back.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace test {

std::string randomBytes(std::size_t size, uint64_t seed) {
  // splitmix64: fast, and fixed by definition (std:: engines' distributions are not portable).
  std::string out(size, '\0');
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
  std::size_t i = 0;
  while (i < size) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Takes the low byte first by shifting, so the result does not depend on the machine's byte
    // order. A size of 10 uses one whole word and two bytes of the next.
    for (int b = 0; b < 8 && i < size; ++b, ++i) out[i] = static_cast<char>((z >> (8 * b)) & 0xFF);
  }
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string out;
  in.seekg(0, std::ios::end);
  const auto n = in.tellg();
  // tellg() gives -1 on failure, which ends up as an empty result just like an empty file.
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n));
    in.seekg(0);
    in.read(out.data(), n);
    out.resize(static_cast<std::size_t>(in.gcount()));
  }
  return out;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/zl-test-XXXXXX";
  // mkdtemp() replaces the X characters in place, so path_ can be set only after it succeeds.
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed for " + templ);
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view rel) const {
  std::string out = path_;
  if (!rel.empty() && rel.front() != '/') out += '/';
  out += rel;
  return out;
}

std::string TempDir::write(std::string_view rel, std::string_view bytes) const {
  const std::string full = file(rel);
  std::error_code ec;
  fs::create_directories(fs::path(full).parent_path(), ec);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Also catches a failed open, including one caused by a folder that could not be created above.
  if (!out) throw std::runtime_error("cannot write " + full);
  return full;
}

std::string TempDir::writeRandom(std::string_view rel, std::size_t size, uint64_t seed) const {
  std::string bytes = randomBytes(size, seed);
  write(rel, bytes);
  return bytes;
}

std::string TempDir::read(std::string_view rel) const {
  return readFile(file(rel));
}

bool TempDir::exists(std::string_view rel) const {
  std::error_code ec;
  return fs::exists(file(rel), ec);
}

int64_t TempDir::size(std::string_view rel) const {
  std::error_code ec;
  const auto n = fs::file_size(file(rel), ec);
  return ec ? -1 : static_cast<int64_t>(n);
}

}  // namespace test

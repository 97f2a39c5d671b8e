#include "engine/core/Md5.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Each test has a fresh folder of its own: tests run in parallel, each in its own process
// namespace, where the process ids (and so any name made from them) are the same.
class Md5File : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fs::path(tmp_.path()); }

  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return p.string();
  }

  test::TempDir tmp_;
  fs::path dir_;
};

// The fixed seed makes the bytes the same on each run, so a mismatch can be reproduced.
std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// The digest that the system's md5sum tool prints for a file.
std::string md5sumOf(const std::string& path) {
  // Single quotes protect spaces in the path, but the path itself must not contain a single quote.
  const std::string cmd = "md5sum '" + path + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return {};
  char buf[64] = {};
  // The digest is the first 32 characters of the output; the file name after it is not read.
  const std::size_t n = std::fread(buf, 1, 32, p);
  ::pclose(p);
  return std::string(buf, n);
}

TEST(Md5Hex, KnownVectors) {
  const struct {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::md5Hex(c.input), c.digest) << c.input;
  // Embedded NUL bytes are data, not an end of text.
  EXPECT_EQ(eng::md5Hex(std::string_view("a\0b", 3)), eng::md5Hex(std::string("a\0b", 3)));
  // Hashing that stopped at the NUL would give the digest of "a".
  EXPECT_NE(eng::md5Hex(std::string_view("a\0b", 3)), eng::md5Hex("a"));
}

TEST_F(Md5File, FilesAroundTheBufferSizeMatchMd5sum) {
  // Sizes at and around the 1 MiB read buffer, and several buffers with a tail.
  const std::size_t mib = 1024 * 1024;
  for (const std::size_t size : {std::size_t(0), mib - 1, mib, mib + 1, 3 * mib + 17}) {
    SCOPED_TRACE(size);
    const std::string bytes = randomBytes(size, unsigned(size));
    const std::string path = write("f" + std::to_string(size) + ".bin", bytes);
    std::string hex;
    ASSERT_TRUE(eng::md5File(path, hex));
    EXPECT_EQ(hex, md5sumOf(path));
    EXPECT_EQ(hex, eng::md5Hex(bytes));
  }
}

TEST_F(Md5File, UnreadablePathsFailAndKeepOutput) {
  // Failure must leave the output alone, unlike files::loadText, which empties it.
  std::string hex = "unchanged";
  EXPECT_FALSE(eng::md5File((dir_ / "missing.bin").string(), hex));
  EXPECT_FALSE(eng::md5File(dir_.string(), hex));  // a folder opens but cannot be read
  EXPECT_FALSE(eng::md5File("", hex));
  EXPECT_EQ(hex, "unchanged");
}

}  // namespace

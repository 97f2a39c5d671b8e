// MD5 digests as 32 lower-case hex digits (OpenSSL EVP underneath).
//
// md5File streams the file through one buffer per thread (reused) in reads of md5ReadBytes(), so
// files of any size hash in constant memory. The read size is a trade of system calls against the
// kernel's copy cost per call; the default was chosen by measuring verification of a large game
// tree (bench/RESULTS.md), and the bench sets other sizes to compare them.
// Both functions are thread-safe; the hash workers call md5File from several threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

// The read size md5File starts with.
inline constexpr std::size_t kDefaultMd5ReadBytes = std::size_t{64} << 10;

// Digest of the file's bytes. False (outHex unchanged) when the file cannot be opened or read.
bool md5File(const std::string& path, std::string& outHex);

// Bytes asked for by each read of md5File. Thread-safe; applies to digests that start afterwards.
// Values are clamped to [4 KiB, 16 MiB].
std::size_t md5ReadBytes();
void setMd5ReadBytes(std::size_t bytes);

// Digest of `bytes`.
std::string md5Hex(std::string_view bytes);

}  // namespace eng

// MD5 digests as 32 lower-case hex digits (OpenSSL EVP underneath).
//
// md5File streams the file through a 1 MiB buffer (one per thread, reused), so files of any size
// hash in constant memory.
// Both functions are thread-safe; the hash workers call md5File from several threads at once.
#pragma once

#include <string>
#include <string_view>

namespace eng {

// Digest of the file's bytes. False (outHex unchanged) when the file cannot be opened or read.
bool md5File(const std::string& path, std::string& outHex);

// Digest of `bytes`.
std::string md5Hex(std::string_view bytes);

}  // namespace eng

/*
 * Computes MD5 digests of files and of bytes in memory and returns them as hex text. The file path
 * reads in blocks of an adjustable size and reuses one buffer and one digest context per thread,
 * so concurrent calls share only the read size and the fetched algorithm. The in-memory path makes
 * a fresh context for each call.
 */
#include "engine/core/Md5.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>

namespace eng {

namespace {

constexpr std::size_t kMinReadBytes = 4 << 10;
constexpr std::size_t kMaxReadBytes = 16 << 20;
std::atomic<std::size_t> gReadBytes{kDefaultMd5ReadBytes};

struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
// The digest algorithm, looked up once (an implicit lookup per digest is measurable).
const EVP_MD* md5() {
  // Initialised once even when threads race here, and kept for the life of the process; when the
  // fetch fails, EVP_md5() serves instead.
  static EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return fetched ? fetched : EVP_md5();
}

std::string toHex(const unsigned char* digest, unsigned int len) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High nibble first: the byte 0xa7 gives "a7".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0f];
  }
  return out;
}

}  // namespace

bool md5File(const std::string& path, std::string& outHex) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // One buffer and one context per thread, reused: a game tree has thousands of small files, and
  // a fresh zeroed megabyte per file costs more than hashing most of them.
  const std::size_t readBytes = md5ReadBytes();
  thread_local std::unique_ptr<unsigned char[]> buffer;
  thread_local std::size_t bufferSize = 0;
  // The buffer only grows. After the read size is lowered the larger one stays, but reads still
  // ask for just readBytes.
  if (bufferSize < readBytes) {
    buffer = std::make_unique_for_overwrite<unsigned char[]>(readBytes);
    bufferSize = readBytes;
  }
  thread_local std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  // Initialising again discards whatever an earlier, abandoned digest left in the reused context.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md5(), nullptr) != 1) return false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), readBytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;  // a folder, an I/O fault
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buffer.get(), static_cast<std::size_t>(n)) != 1) return false;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) return false;
  outHex = toHex(digest, len);
  return true;
}

std::size_t md5ReadBytes() {
  // Relaxed order is enough: the number stands alone and no other data is published with it.
  return gReadBytes.load(std::memory_order_relaxed);
}

void setMd5ReadBytes(std::size_t bytes) {
  gReadBytes.store(std::clamp(bytes, kMinReadBytes, kMaxReadBytes), std::memory_order_relaxed);
}

std::string md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) {
    // A failure in OpenSSL gives an empty string, which no digest equals.
    return std::string();
  }
  return toHex(digest, len);
}

}  // namespace eng

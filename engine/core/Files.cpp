/*
 * Reads, writes, copies and moves files with POSIX calls and std::filesystem, and converts text
 * between UTF-8 and UTF-16. Every write and single-file copy goes through writeViaTemp(), which
 * lets a callback fill a temporary file, syncs it and renames it over the target. Loading runs the
 * other way: readBytes() fetches the raw bytes, then decodeText() strips the byte-order mark and
 * converts if needed. The state shared between calls is the atomic counter that helps to name
 * temporary files.
 */
#include "engine/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace eng::files {

namespace fs = std::filesystem;

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // The lead byte takes the top 4 bits and each following byte takes 6. U+20AC gives E2 82 AC,
    // from the groups 2, 02 and 2C.
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// Decodes the next UTF-8 sequence at s[i], advancing i; malformed input gives U+FFFD and
// advances by one byte.
char32_t nextUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  // The smallest code point that needs this length. Anything below it is an overlong form and is
  // refused, for example C0 80, which would decode to 0.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // A sequence cut off by the end of the text must be caught before its bytes are read. Only the
  // lead byte is skipped, so a trailing E2 82 yields two replacement characters.
  if (i + len > s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    // Each continuation byte adds 6 bits: E2 82 AC goes from 2 to 0x82 and then to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Surrogates are refused here, so callers can store a result below 0x10000 as one UTF-16 unit
  // without creating half a pair.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += len;
  return cp;
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  // Integer division drops an odd last byte, which keeps 2 * k + 1 in range for every unit.
  const std::size_t units = bytes.size() / 2;
  auto unitAt = [&](std::size_t k) -> char16_t {
    const auto a = static_cast<unsigned char>(bytes[2 * k]);
    const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
  };
  std::string out;
  out.reserve(units);
  for (std::size_t k = 0; k < units; ++k) {
    const char16_t u = unitAt(k);
    // A high surrogate counts only together with a low one right after it. If the pair is
    // incomplete, only this unit is replaced and the next one is decoded on its own.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char16_t lo = unitAt(k + 1);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
        appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(lo) - 0xDC00));
        ++k;
        continue;
      }
    }
    appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : char32_t(u));
  }
  return out;
}

std::string utf8ToUtf16LeWithBom(std::string_view s) {
  std::string out;
  // An upper bound: no UTF-8 byte produces more than one 16-bit unit, not even a malformed one, so
  // the string does not grow again.
  out.reserve(2 + s.size() * 2);
  out.push_back(char(0xFF));
  out.push_back(char(0xFE));
  auto put = [&](char16_t u) {
    out.push_back(char(u & 0xFF));
    out.push_back(char(u >> 8));
  };
  for (std::size_t i = 0; i < s.size();) {
    const char32_t cp = nextUtf8(s, i);
    if (cp >= 0x10000) {
      // Subtracting 0x10000 leaves 20 bits to split in halves: U+1F600 becomes 0xF600, then D83D
      // and DE00.
      const char32_t v = cp - 0x10000;
      put(char16_t(0xD800 + (v >> 10)));
      put(char16_t(0xDC00 + (v & 0x3FF)));
    } else {
      put(char16_t(cp));
    }
  }
  return out;
}

bool isAllAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    // write() may take only part of the data, so the loop advances by what was accepted. A call
    // interrupted by a signal is repeated with the same range.
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress on a non-empty request counts as failure; otherwise the loop could run forever.
    if (w == 0) return false;
    data += w;
    n -= std::size_t(w);
  }
  return true;
}

std::string parentOf(const std::string& path) {
  return fs::path(path).parent_path().string();
}

bool ensureParent(const std::string& path) {
  const std::string parent = parentOf(path);
  // A bare name such as "b.txt" has an empty parent, meaning the current folder, so there is
  // nothing to create.
  return parent.empty() || makeDirs(parent);
}

// Flushes the folder entry of a rename to the disk; best effort.
void syncDir(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A new, empty temporary file next to `path`; its name is returned in tempPath.
int createTempFor(const std::string& path, std::string& tempPath) {
  // Together with the process id, the counter gives threads of one process different names.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // O_EXCL refuses a name that is already taken, so a leftover or foreign file is never
    // overwritten. The umask narrows 0666 for new files.
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Only a name clash is worth another attempt; errors such as a missing permission would just
    // repeat.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Writes what `produce(fd)` writes into a temporary file and renames it over `path`.
template <class Produce>
bool writeViaTemp(const std::string& path, Produce&& produce) {
  if (!ensureParent(path)) return false;
  std::string temp;
  const int fd = createTempFor(path, temp);
  if (fd < 0) return false;
  struct stat old {};
  // The rename puts a new file in place of the old one, so its permission bits must be carried
  // over beforehand. The descriptor is already open for writing, so even read-only bits do not
  // stop the writes below.
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  bool ok = produce(fd);
  // The calls stand before "&& ok" so that they run even after an earlier failure; the descriptor
  // is closed on every path. The data must reach the disk before the rename, or a crash could
  // leave the new name on incomplete content.
  ok = (::fsync(fd) == 0) && ok;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) {
    syncDir(parentOf(path));
    return true;
  }
  ::unlink(temp.c_str());
  return false;
}

// Looks at the entry itself and does not follow links, so a symbolic link with a missing target
// still counts as existing.
bool entryExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool dirExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

int64_t size(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return -1;
  const auto n = fs::file_size(path, ec);
  return ec ? -1 : int64_t(n);
}

bool readBytes(const std::string& path, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // The size is only a hint for the allocation. Reading goes on until read() returns 0, so a file
  // that grows or reports size 0 is still read to its end.
  if (st.st_size > 0) out.reserve(std::size_t(st.st_size));
  char buf[64 * 1024];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      // Drops the part read so far, so a failed call never hands out a truncated file.
      out.clear();
      return false;
    }
    if (r == 0) break;
    out.append(buf, std::size_t(r));
  }
  ::close(fd);
  return true;
}

bool loadText(const std::string& path, std::string& outUtf8) {
  TextEncoding ignored;
  return loadText(path, outUtf8, ignored);
}

bool loadText(const std::string& path, std::string& outUtf8, TextEncoding& found) {
  std::string bytes;
  found = TextEncoding::Utf8;
  if (!readBytes(path, bytes)) {
    outUtf8.clear();
    return false;
  }
  // Refers to bytes by reference, so the mark must be examined before bytes is moved into
  // decodeText(), which tests for the same marks again.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    found = TextEncoding::Utf8Bom;
  } else if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    found = TextEncoding::Utf16Le;
  } else if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    found = TextEncoding::Utf16Be;
  }
  outUtf8 = decodeText(std::move(bytes));
  return true;
}

std::string decodeText(std::string bytes) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return bytes.substr(3);
  if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    return utf16ToUtf8(std::string_view(bytes).substr(2), false);
  }
  if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    return utf16ToUtf8(std::string_view(bytes).substr(2), true);
  }
  return bytes;
}

bool saveText(const std::string& path, std::string_view utf8) {
  // Bytes below 0x80 are the same in ASCII and UTF-8, so they go out unchanged and without a mark.
  if (isAllAscii(utf8)) return writeAtomic(path, utf8);
  return writeAtomic(path, utf8ToUtf16LeWithBom(utf8));
}

bool saveTextAs(const std::string& path, std::string_view utf8, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return writeAtomic(path, utf8);
    case TextEncoding::Utf8Bom:
      return writeAtomic(path, "\xEF\xBB\xBF" + std::string(utf8));
    case TextEncoding::Utf16Le:
      return writeAtomic(path, utf8ToUtf16LeWithBom(utf8));
    case TextEncoding::Utf16Be: {
      std::string bytes = utf8ToUtf16LeWithBom(utf8);
      // Swapping each pair turns the whole text big-endian, including the mark: FF FE becomes FE
      // FF.
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
      return writeAtomic(path, bytes);
    }
  }
  // Reached only when the value is none of the listed encodings; nothing is written then.
  return false;
}

bool writeAtomic(const std::string& path, std::string_view bytes) {
  return writeViaTemp(path, [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
}

bool remove(const std::string& path) {
  std::error_code ec;
  // The link itself is examined, so a symbolic link to a folder is removed as a link and not
  // refused as a folder.
  const auto st = fs::symlink_status(path, ec);
  if (!fs::exists(st)) return true;
  if (fs::is_directory(st)) return false;
  fs::remove(path, ec);
  return !ec && !entryExists(path);
}

bool removeTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  return !ec && !entryExists(path);
}

bool makeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  // The final state decides, not the result of create_directories(), which also returns false when
  // the folder was there before.
  return dirExists(path);
}

std::vector<std::string> listDir(const std::string& dir, bool files, bool dirs) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // A separate error code per entry: an entry whose status cannot be read is passed over, while
    // an error in ec would end the loop.
    std::error_code sec;
    const auto st = it->status(sec);
    if ((files && fs::is_regular_file(st)) || (dirs && fs::is_directory(st))) {
      names.push_back(it->path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> listFilesRecursive(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path root(dir);
  fs::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (fs::is_regular_file(it->status(sec))) {
      // With dir "data", the entry "data/a/b.txt" is stored as "a/b.txt".
      out.push_back(it->path().lexically_relative(root).generic_string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool copy(const std::string& from, const std::string& to, bool replace) {
  if (!replace && entryExists(to)) return false;
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  // Checks the opened descriptor rather than the path, so the file tested is the one that is read.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  // The target is replaced only after the last read, so copying a file onto itself also works: in
  // keeps referring to the old content.
  const bool ok = writeViaTemp(to, [&](int out) {
    std::string buf(1 << 20, '\0');
    for (;;) {
      const ssize_t r = ::read(in, buf.data(), buf.size());
      if (r < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (r == 0) return true;
      if (!writeAll(out, buf.data(), std::size_t(r))) return false;
    }
  });
  ::close(in);
  return ok;
}

bool move(const std::string& from, const std::string& to, bool replace) {
  if (!entryExists(from)) return false;
  if (!replace && entryExists(to)) return false;
  if (!ensureParent(to)) return false;
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // Only a rename across file systems goes on to copying. errno must be read before another call
  // can change it.
  if (errno != EXDEV) return false;
  // The && order matters: the source is removed only after the copy has succeeded.
  if (exists(from)) return copy(from, to, replace) && remove(from);
  if (!dirExists(from)) return false;
  std::error_code ec;
  auto options = fs::copy_options::recursive;
  if (replace) options |= fs::copy_options::overwrite_existing;
  fs::copy(from, to, options, ec);
  return !ec && removeTree(from);
}

}  // namespace eng::files

// File operations.
//
// Paths are UTF-8 text; every function reports failure through its result and never throws
// (std::filesystem is used with error codes only). The functions keep no state and may be called
// from any thread; two threads writing the same path at once each produce a whole file, and the
// last rename wins.
//
// Writes are atomic: the bytes go to a temporary file in the target's own folder, are flushed to
// the disk (fsync) and then renamed over the target. A crash, a full disk or any other failure
// therefore leaves either the old file or the new one, never a half-written file, and a failed
// write removes its temporary file again.
//
// Text files: loadText() recognises a byte-order mark (UTF-8, UTF-16 little- or big-endian) and
// returns UTF-8; a file without one is taken as UTF-8 as it is. saveText() picks the encoding by
// itself: plain 8-bit bytes when every character is 7-bit ASCII, otherwise UTF-16 little-endian
// with the byte-order mark FF FE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng::files {

// True when `path` is a regular file (symbolic links followed).
bool exists(const std::string& path);
// True when `path` is a folder.
bool dirExists(const std::string& path);
// Size in bytes of a regular file, -1 when it is missing or not a regular file.
int64_t size(const std::string& path);

// The whole file as bytes. False (out emptied) when it cannot be opened or read.
bool readBytes(const std::string& path, std::string& out);
// The whole file as UTF-8 text, decoded by its byte-order mark. False (out emptied) when it cannot
// be read. Invalid UTF-16 (unpaired surrogates) becomes U+FFFD; an odd last byte is dropped.
bool loadText(const std::string& path, std::string& outUtf8);
// Bytes of a text file decoded by their byte-order mark, as loadText() does.
std::string decodeText(std::string bytes);
// Writes text in the automatic encoding (see above), creating missing folders, atomically.
// Empty text gives an empty file. Invalid UTF-8 in non-ASCII text is written as U+FFFD.
bool saveText(const std::string& path, std::string_view utf8);
// The encoding a text file was found in, so a rewrite can keep it.
enum class TextEncoding {
  Utf8,     // no byte-order mark
  Utf8Bom,  // EF BB BF
  Utf16Le,  // FF FE
  Utf16Be,  // FE FF
};
// loadText() that also tells the encoding found.
bool loadText(const std::string& path, std::string& outUtf8, TextEncoding& found);
// Writes text in `encoding` (with its byte-order mark), creating missing folders, atomically.
bool saveTextAs(const std::string& path, std::string_view utf8, TextEncoding encoding);
// Writes bytes atomically, creating missing folders. An existing file keeps its permission bits.
bool writeAtomic(const std::string& path, std::string_view bytes);

// Removes a file (not a folder). True when no file is there afterwards (also when there was none).
bool remove(const std::string& path);
// Removes a file or a folder with everything in it. True when nothing is there afterwards.
bool removeTree(const std::string& path);
// Creates a folder with its missing parents. True when the folder exists afterwards.
bool makeDirs(const std::string& path);

// Names (no folder) of the entries of `dir`: regular files when `files`, folders when `dirs`;
// sorted by byte value. Empty when the folder cannot be read.
std::vector<std::string> listDir(const std::string& dir, bool files, bool dirs);
// Paths relative to `dir` ("a/b.txt") of every regular file below it, sorted by byte value.
std::vector<std::string> listFilesRecursive(const std::string& dir);

// Moves a file or folder, creating the target's missing parent folders: a rename, or, across file
// systems, a copy followed by removal of the source. With `replace` false an existing target makes
// it fail; with `replace` true an existing target file is replaced (a non-empty folder in the way
// makes it fail).
bool move(const std::string& from, const std::string& to, bool replace = true);
// Copies a regular file, creating the target's missing parent folders; the target is written
// atomically like writeAtomic(). With `replace` false an existing target makes it fail.
bool copy(const std::string& from, const std::string& to, bool replace = true);

}  // namespace eng::files

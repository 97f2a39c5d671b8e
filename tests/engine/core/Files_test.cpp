/*
 * Checks the file helpers against a real temporary folder: text encodings, whole-file replacement,
 * removal, listing, copy and move. Expected bytes are mostly written and read with plain streams,
 * so an error shared by the helpers' own reader and writer cannot hide. Failure cases also look at
 * what is left on disk, since a failed call must keep the old file and leave no temporary one.
 */
#include "engine/core/Files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Gives each test an empty folder named after the process and the test, and removes it afterwards.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zl_files_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }

  static std::string rawFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void putRaw(const std::string& p, const std::string& bytes) {
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Names of everything in the test folder (to catch left-over temporary files).
  std::vector<std::string> entries() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(dir_)) r.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(r.begin(), r.end());
    return r;
  }

  fs::path dir_;
};

}  // namespace

TEST_F(FilesTest, SaveTextPicksEncodingAndLoadTextRestoresIt) {
  struct Case {
    const char* name;
    std::string text;
    std::string bytesOnDisk;
  };
  // Pure ASCII is stored as it is; other text becomes UTF-16LE behind a byte-order mark. U+1F600
  // splits into D83D and DE00, stored low byte first as 3D D8 00 DE. Texts with NUL bytes carry
  // their length, and the literal is split before "A" because \xFEA would be read as one escape.
  const std::vector<Case> cases = {
      {"ascii", "{\r\n\t\"a\": 1\r\n}", "{\r\n\t\"a\": 1\r\n}"},
      {"empty", "", ""},
      // U+00E9 and U+4E2D: BOM FF FE then UTF-16LE units.
      {"bmp", "A\xC3\xA9\xE4\xB8\xAD",
       std::string("\xFF\xFE"
                   "A\0\xE9\0\x2D\x4E",
                   8)},
      // U+1F600 becomes a surrogate pair.
      {"astral", "\xF0\x9F\x98\x80", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folders do not exist yet, so the save has to create them.
    const std::string p = path(std::string("sub/dir/") + c.name + ".txt");
    ASSERT_TRUE(files::saveText(p, c.text));
    EXPECT_EQ(rawFile(p), c.bytesOnDisk);
    // Old content that must be replaced, even when the loaded file is empty.
    std::string back = "junk";
    ASSERT_TRUE(files::loadText(p, back));
    EXPECT_EQ(back, c.text);
  }
}

TEST_F(FilesTest, LoadTextDecodesEveryByteOrderMark) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string utf8;
  };
  // Without a mark the bytes pass through unchanged. Half a surrogate pair becomes U+FFFD, written
  // EF BF BD, and reading goes on with the "x" behind it; a last byte without its partner is
  // dropped.
  const std::vector<Case> cases = {
      {"utf8 bom", "\xEF\xBB\xBFh\xC3\xA9", "h\xC3\xA9"},
      {"utf16le", std::string("\xFF\xFEh\0\xE9\0", 6), "h\xC3\xA9"},
      {"utf16be", std::string("\xFE\xFF\0h\0\xE9", 6), "h\xC3\xA9"},
      {"utf16be pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80"},
      {"no bom kept as bytes", "plain\xC3\xA9\n", "plain\xC3\xA9\n"},
      {"lone surrogate", std::string("\xFF\xFE\x00\xD8x\0", 6), "\xEF\xBF\xBDx"},
      {"odd last byte dropped", std::string("\xFF\xFEh\0i", 5), "h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = path("in.txt");
    putRaw(p, c.bytes);
    std::string out;
    ASSERT_TRUE(files::loadText(p, out));
    EXPECT_EQ(out, c.utf8);
  }
}

// A rewrite in the encoding found gives back the same bytes, whatever that encoding was.
TEST_F(FilesTest, SaveTextAsWritesTheEncodingLoadTextFound) {
  struct Case {
    const char* name;
    std::string bytes;
    files::TextEncoding encoding;
  };
  const std::vector<Case> cases = {
      {"utf8 without bom", "k=h\xC3\xA9\n", files::TextEncoding::Utf8},
      {"utf8 with bom", "\xEF\xBB\xBFk=h\xC3\xA9\n", files::TextEncoding::Utf8Bom},
      {"utf16le", std::string("\xFF\xFEk\0=\0h\0\xE9\0\n\0", 12), files::TextEncoding::Utf16Le},
      {"utf16be", std::string("\xFE\xFF\0k\0=\0h\0\xE9\0\n", 12), files::TextEncoding::Utf16Be},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = path("in.txt");
    putRaw(p, c.bytes);
    std::string text;
    files::TextEncoding found = files::TextEncoding::Utf8;
    ASSERT_TRUE(files::loadText(p, text, found));
    EXPECT_EQ(found, c.encoding);
    // The mark is not part of the text, so all four files load as the same string and only the
    // reported encoding tells them apart.
    EXPECT_EQ(text, "k=h\xC3\xA9\n");
    // Takes the encoding from the caller, where saveText would choose one from the content and
    // turn the UTF-8 rows into UTF-16LE.
    ASSERT_TRUE(files::saveTextAs(path("out.txt"), text, found));
    std::string written;
    ASSERT_TRUE(files::readBytes(path("out.txt"), written));
    EXPECT_EQ(written, c.bytes);
  }
}

TEST_F(FilesTest, ReadingMissingFileOrFolderFails) {
  std::string out = "old";
  EXPECT_FALSE(files::loadText(path("missing.txt"), out));
  // A failed load empties the output instead of leaving the old text.
  EXPECT_EQ(out, "");
  EXPECT_FALSE(files::readBytes(dir_.string(), out));
  EXPECT_EQ(files::size(path("missing.txt")), -1);
  EXPECT_EQ(files::size(dir_.string()), -1);
}

TEST_F(FilesTest, WriteAtomicReplacesAndKeepsPermissionBits) {
  const std::string p = path("a.bin");
  // Longer than the new content, so bytes left over from the old file would show.
  putRaw(p, "old contents that are longer");
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string bytes("new\0bytes", 9);
  ASSERT_TRUE(files::writeAtomic(p, bytes));
  EXPECT_EQ(rawFile(p), bytes);
  EXPECT_EQ(files::size(p), 9);
  // A replacement made through a new file starts with that file's own permissions, so the old bits
  // have to be carried over.
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(), std::vector<std::string>{"a.bin"});
}

TEST_F(FilesTest, FailedWriteKeepsOldFileAndRemovesTemp) {
  // A write that hits the file-size limit fails part-way, like a full disk.
  const std::string p = path("record.json");
  putRaw(p, "old");
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with an error that the code under test can handle.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Lowers only the soft limit, which an ordinary user may raise again. 4096 is below the 10000
  // bytes written, so the write stops part-way.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = files::writeAtomic(p, std::string(10000, 'x'));
  const bool saved = files::saveText(p, std::string(10000, 'y'));
  // Limit and signal go back before the checks, so that output from a failing check is not held to
  // the limit.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  EXPECT_FALSE(saved);
  EXPECT_EQ(rawFile(p), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"record.json"});
}

TEST_F(FilesTest, FolderInTheWayFailsAndLeavesNoTemp) {
  fs::create_directories(path("target/inner"));
  EXPECT_FALSE(files::writeAtomic(path("target"), "data"));
  EXPECT_FALSE(files::saveText(path("target"), "data"));
  EXPECT_TRUE(files::dirExists(path("target/inner")));
  EXPECT_EQ(entries(), std::vector<std::string>{"target"});
  // A file where a parent folder should be.
  putRaw(path("plain"), "x");
  // The parent folder cannot be created where a file has its name, and that file must survive the
  // attempt.
  EXPECT_FALSE(files::writeAtomic(path("plain/child.txt"), "data"));
  EXPECT_EQ(rawFile(path("plain")), "x");
}

TEST_F(FilesTest, RemoveAndRemoveTree) {
  putRaw(path("t/a/b.txt"), "b");
  putRaw(path("f.txt"), "f");
  EXPECT_FALSE(files::remove(path("t")));  // a folder is not removed by remove()
  EXPECT_TRUE(files::dirExists(path("t")));
  EXPECT_TRUE(files::remove(path("f.txt")));
  EXPECT_FALSE(files::exists(path("f.txt")));
  // Success means that the path is gone afterwards, so a missing file counts as removed.
  // removeTree follows the same rule.
  EXPECT_TRUE(files::remove(path("f.txt")));  // already gone
  EXPECT_TRUE(files::removeTree(path("t")));
  EXPECT_FALSE(files::dirExists(path("t")));
  EXPECT_TRUE(files::removeTree(path("t")));
}

TEST_F(FilesTest, ListingsAreSortedAndFiltered) {
  putRaw(path("d/b.txt"), "1");
  putRaw(path("d/a.txt"), "1");
  putRaw(path("d/sub/deep/c.7z"), "1");
  fs::create_directories(path("d/empty"));
  // The first flag asks for files, the second for folders. Entries are bare names, and nothing
  // below "sub" appears.
  EXPECT_EQ(files::listDir(path("d"), true, false), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(files::listDir(path("d"), false, true), (std::vector<std::string>{"empty", "sub"}));
  EXPECT_EQ(files::listDir(path("d"), true, true),
            (std::vector<std::string>{"a.txt", "b.txt", "empty", "sub"}));
  // Paths are relative to the folder given, and folders are not listed themselves, so "empty"
  // leaves no trace.
  EXPECT_EQ(files::listFilesRecursive(path("d")),
            (std::vector<std::string>{"a.txt", "b.txt", "sub/deep/c.7z"}));
  // A missing folder gives an empty list, the same as one with nothing in it.
  EXPECT_TRUE(files::listDir(path("nope"), true, true).empty());
  EXPECT_TRUE(files::listFilesRecursive(path("nope")).empty());
}

TEST_F(FilesTest, CopyAndMoveHonourReplaceAndCreateFolders) {
  putRaw(path("src.txt"), "source");
  putRaw(path("dst.txt"), "existing");

  // With false as the last argument an existing target is refused; without it the target is
  // replaced.
  EXPECT_FALSE(files::copy(path("src.txt"), path("dst.txt"), false));
  EXPECT_EQ(rawFile(path("dst.txt")), "existing");
  EXPECT_TRUE(files::copy(path("src.txt"), path("dst.txt")));
  EXPECT_EQ(rawFile(path("dst.txt")), "source");
  EXPECT_TRUE(files::copy(path("src.txt"), path("new/deep/copy.txt")));
  EXPECT_EQ(rawFile(path("new/deep/copy.txt")), "source");
  EXPECT_FALSE(files::copy(path("missing.txt"), path("x.txt")));
  EXPECT_FALSE(files::copy(path("new"), path("x")));  // folders are not copied

  // The copy above left "source" in this file, so it needs different content again for the move to
  // prove anything.
  putRaw(path("dst.txt"), "existing");
  EXPECT_FALSE(files::move(path("src.txt"), path("dst.txt"), false));
  // A refused move must not cost the source.
  EXPECT_TRUE(files::exists(path("src.txt")));
  EXPECT_TRUE(files::move(path("src.txt"), path("dst.txt")));
  EXPECT_FALSE(files::exists(path("src.txt")));
  EXPECT_EQ(rawFile(path("dst.txt")), "source");
  // Unlike copy, move takes a whole folder with its content, and it creates the missing parent
  // "moved".
  EXPECT_TRUE(files::move(path("new"), path("moved/new")));
  EXPECT_EQ(rawFile(path("moved/new/deep/copy.txt")), "source");
  EXPECT_FALSE(files::move(path("missing"), path("other")));
}

/*
 * Checks the two text-level steps before verification: deciding whether a listed path stays inside
 * the game folder, and reading the hash list into an ordered map. Neither test needs files or
 * threads. The reader applies the path rule to each object member, so an unsafe entry is dropped
 * and the rest of the list is still used.
 */
#include "launcher/update/VertifyHashList.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace {

TEST(VertifyHashList, PathsThatLeaveTheGameFolderAreUnsafe) {
  struct Case {
    const char* path;
    bool safe;
  };
  // Slash and backslash both separate segments. A ".." segment is refused wherever it stands, even
  // in "Zelan/..", which would only lead back to the folder itself. A drive prefix is refused with
  // or without a slash after it.
  const Case cases[] = {
      {"Zelan.exe", true},
      {"Zelan/Binaries/Win64/Zelan.dll", true},
      {"Zelan\\Content\\Paks\\a.pak", true},
      {"./Zelan/a.pak", true},
      {"a..b/c..", true},  // dots inside a name are not a parent segment
      {"", false},
      {"/etc/passwd", false},
      {"\\Windows\\win.ini", false},
      {"C:/Windows/win.ini", false},
      {"c:relative", false},
      {"..", false},
      {"../outside.txt", false},
      {"Zelan/../../outside.txt", false},
      {"Zelan\\..\\..\\outside.txt", false},
      {"Zelan/..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeVertifyPath(c.path), c.safe) << c.path;
}

TEST(VertifyHashList, ReadsObjectMembersInOrderAndSkipsTheRest) {
  eng::LogCapture cap;
  FVertifyEntryMap entries;
  ASSERT_TRUE(ReadVertifyHashList(R"({
    "b/second.pak": {"md5": "ABCDEF", "zipName": "B.7z"},
    "a/first.pak": {"MD5": "0123", "ZipName": "A.7z"},
    "number": 5,
    "text": "x",
    "nozip": {"md5": "77"},
    "wrongtypes": {"md5": 12, "zipName": true},
    "../../etc/passwd": {"md5": "00", "zipName": "Evil.7z"},
    "/abs/file": {"md5": "00", "zipName": "Evil.7z"},
    "b/second.pak": {"md5": "FEDCBA", "zipName": "B2.7z"}
  })",
                                  entries));
  // Member names are matched without regard to case, and missing or wrongly typed values become
  // empty strings instead of dropping the entry.
  std::vector<std::string> keys;
  for (const auto& [path, entry] : entries) keys.push_back(path);
  // A later member of the same path replaces the earlier one in its place.
  EXPECT_EQ(keys, (std::vector<std::string>{"b/second.pak", "a/first.pak", "nozip", "wrongtypes"}));
  EXPECT_EQ(*entries.find("b/second.pak"), (FVertifyEntry{"B2.7z", "FEDCBA"}));
  EXPECT_EQ(*entries.find("a/first.pak"), (FVertifyEntry{"A.7z", "0123"}));
  EXPECT_EQ(*entries.find("nozip"), (FVertifyEntry{"", "77"}));
  EXPECT_EQ(*entries.find("wrongtypes"), (FVertifyEntry{"", ""}));
  // The parent path and the absolute path; members that are not objects are skipped without this
  // line.
  EXPECT_EQ(cap.count("VertifyGameJson Skip Unsafe Path"), 2u);
}

TEST(VertifyHashList, AListFullOfUnsafePathsNamesOnlyTheFirstTen) {
  std::string body = "{";
  for (int i = 0; i < 1000; ++i) {
    body += "\"../escape" + std::to_string(i) + "\": {\"md5\": \"00\", \"zipName\": \"E.7z\"},";
  }
  body += "\"ok.pak\": {\"md5\": \"11\", \"zipName\": \"A.7z\"}}";
  eng::LogCapture cap;
  FVertifyEntryMap entries;
  ASSERT_TRUE(ReadVertifyHashList(body, entries));
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_EQ(cap.count("VertifyGameJson Skip Unsafe Path: ../escape"), 10u);
  EXPECT_TRUE(cap.contains("VertifyGameJson Skip Unsafe Path: 990 more"));
  // Ten named paths and one summary make 11 lines, however long the list is.
  EXPECT_LE(cap.lines().size(), 12u);
}

TEST(VertifyHashList, TextThatIsNotAnObjectFails) {
  for (const char* body : {"", "not json", "[1,2]", "\"text\"", "{\"a\": "}) {
    FVertifyEntryMap entries;
    // A leftover entry shows that a failed read also empties the map, so old entries cannot be
    // taken for the new list.
    entries.put("stale", FVertifyEntry{"S.7z", "00"});
    EXPECT_FALSE(ReadVertifyHashList(body, entries)) << body;
    EXPECT_TRUE(entries.empty()) << body;
  }
  FVertifyEntryMap empty;
  // An empty object is a valid list with no entries, unlike empty text.
  EXPECT_TRUE(ReadVertifyHashList("{}", empty));
  EXPECT_TRUE(empty.empty());
}

}  // namespace

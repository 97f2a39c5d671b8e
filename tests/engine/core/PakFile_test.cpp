/*
 * Builds zip archives with a .pak ending and checks what PakFile indexes and reads back. Opening
 * an archive fixes the list of entries, after names that are not plain relative paths have been
 * dropped; read then fetches the bytes of one entry by its exact name. The tests cover ordinary
 * archives, one made by the 7-Zip tool, refused names, repeated names and damaged data.
 */
#include "engine/core/PakFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "tests/support/PakWriter.h"
#include "tests/support/TempDir.h"

namespace {

TEST(PakFile, IndexesRegularFilesAndReadsTheirExactBytes) {
  test::TempDir dir;
  const std::string big = test::randomBytes(300 * 1024, 7);
  const std::string path = dir.file("p.pak");
  ASSERT_TRUE(test::writePak(path, {{"Config/DefaultGame.ini", "[S]\nK=1\n"},
                                    {"Content/Images/Big.png", big},
                                    {"Content/Empty.txt", ""}}));
  auto pak = eng::PakFile::open(path);
  ASSERT_TRUE(pak);
  // The list is sorted by name, not in archive order: Content/Empty.txt was written last but comes
  // second.
  EXPECT_EQ(pak->entries(), (std::vector<std::string>{"Config/DefaultGame.ini", "Content/Empty.txt",
                                                      "Content/Images/Big.png"}));
  std::string out;
  ASSERT_TRUE(pak->read("Content/Images/Big.png", out));
  EXPECT_EQ(out, big);
  EXPECT_EQ(pak->size("Content/Images/Big.png"), int64_t(big.size()));
  ASSERT_TRUE(pak->read("Config/DefaultGame.ini", out));
  EXPECT_EQ(out, "[S]\nK=1\n");
  ASSERT_TRUE(pak->read("Content/Empty.txt", out));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(pak->read("Content/Missing.txt", out));
  // A folder is not an entry, even though a file lies below it.
  EXPECT_FALSE(pak->contains("Config"));
}

TEST(PakFile, ReadsAnArchiveMadeBy7Zip) {
  test::TempDir dir;
  dir.write("src/Config/DefaultLauncherDeveloperSettings.ini", "[X]\nPatchVersion=7\n");
  dir.write("src/Content/Localization/en.json", "{}");
  // The tool runs inside src so that entry names begin with Config and Content. The format is
  // given explicitly because the file ends in .pak, and the test needs 7zz on the search path.
  const std::string cmd = "cd '" + dir.file("src") + "' && 7zz a -tzip -bso0 -bsp0 '" +
                          dir.file("base.pak") + "' Config Content";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto pak = eng::PakFile::open(dir.file("base.pak"));
  ASSERT_TRUE(pak);
  EXPECT_EQ(pak->entries(), (std::vector<std::string>{"Config/DefaultLauncherDeveloperSettings.ini",
                                                      "Content/Localization/en.json"}));
  std::string out;
  ASSERT_TRUE(pak->read("Config/DefaultLauncherDeveloperSettings.ini", out));
  EXPECT_EQ(out, "[X]\nPatchVersion=7\n");
}

TEST(PakFile, HostileEntryNamesAndLinksNeverEnterTheIndex) {
  test::TempDir dir;
  const std::string path = dir.file("hostile.pak");
  // Of the ten entries only two may stay. Climbing, absolute, "./" and drive names are dropped, as
  // are the name with a control character and the link, which the third field marks. "..\back.ini"
  // falls out because its backslash counts as a separator and the name then climbs.
  ASSERT_TRUE(test::writePak(path, {{"../evil.ini", "x"},
                                    {"/etc/abs.ini", "x"},
                                    {"Config/../../up.ini", "x"},
                                    {"./Config/dot.ini", "x"},
                                    {"..\\back.ini", "x"},
                                    {"Config\\win.ini", "win"},
                                    {"C:/drive.ini", "x"},
                                    {"Config/esc\x1b.ini", "x"},
                                    {"Content/link.png", "/etc/passwd", true},
                                    {"Config/Good.ini", "good"}}));
  // The capture has to exist before open, since the names are judged and the skipped ones logged
  // there.
  eng::LogCapture log;
  auto pak = eng::PakFile::open(path);
  ASSERT_TRUE(pak);
  // A backslash separates folders the way archivers on Windows write it.
  EXPECT_EQ(pak->entries(), (std::vector<std::string>{"Config/Good.ini", "Config/win.ini"}));
  int skipped = 0;
  for (const eng::LogLine& line : log.lines()) {
    if (line.text.find("skipped") != std::string::npos) ++skipped;
  }
  // One line for each dropped entry: ten written, two kept.
  EXPECT_EQ(skipped, 8);
}

TEST(PakFile, ALaterEntryOfTheSameNameWins) {
  test::TempDir dir;
  ASSERT_TRUE(test::writePak(
      dir.file("d.pak"),
      {{"Config/A.ini", "first"}, {"Config/B.ini", "other"}, {"Config/A.ini", "second"}}));
  auto pak = eng::PakFile::open(dir.file("d.pak"));
  ASSERT_TRUE(pak);
  std::string out;
  ASSERT_TRUE(pak->read("Config/A.ini", out));
  EXPECT_EQ(out, "second");
}

TEST(PakFile, DamagedArchivesAndEntriesFail) {
  test::TempDir dir;
  dir.write("notzip.pak", "this is not a zip archive at all");
  std::string why;
  // The reason is optional: this call asks for it, and the one for the missing file passes no
  // pointer.
  EXPECT_FALSE(eng::PakFile::open(dir.file("notzip.pak"), &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(eng::PakFile::open(dir.file("missing.pak")));

  // Random content does not compress, so the middle of the archive is the entry's data: one
  // flipped byte there fails the CRC (or the inflation) of the entry.
  const std::string content = test::randomBytes(64 * 1024, 3);
  ASSERT_TRUE(test::writePak(dir.file("crc.pak"), {{"Content/A.txt", content}}));
  // The archive is opened while it is still whole, so the damage made below can only show in read,
  // which has to take the data from the file at that moment.
  auto pak = eng::PakFile::open(dir.file("crc.pak"));
  ASSERT_TRUE(pak);
  std::string bytes = dir.read("crc.pak");
  const std::size_t at = bytes.size() / 2;
  // XOR with a value other than zero changes the byte whatever it was, so the damage is certain.
  bytes[at] = char(bytes[at] ^ 0x5A);
  dir.write("crc.pak", bytes);
  std::string out;
  EXPECT_FALSE(pak->read("Content/A.txt", out));
  // Bytes unpacked before the error was noticed must not be left in the output.
  EXPECT_TRUE(out.empty());
}

}  // namespace

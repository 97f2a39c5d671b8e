/*
 * Checks how the subsystem turns the record files of a game folder into its in-memory archive
 * records, and when it empties, keeps or trims them. Helpers write records as JSON into a
 * temporary folder, the subsystem loads them, and the result is compared with records built by the
 * same writer and reader. BaseVersion.json holds installed archives, TempPath unfinished
 * downloads, PreDownload finished pre-downloads and TempPrePath unfinished ones. The developer
 * settings must point at the folder before a load, since each load reads from the location set at
 * that moment.
 */
#include "launcher/update/UpdateGameInstanceSubsystem.h"

#include "engine/core/Log.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "tests/launcher/update/TempLauncherRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A base-version record text: patch key -> archive names, each with its own version number.
std::string RecordText(const std::vector<std::pair<std::string, std::vector<std::string>>>& keys,
                       int32_t version = 100001) {
  FGameAssetVersionPatchKeyList record;
  for (const auto& [key, names] : keys) {
    // Indexing creates the patch key, so a key without names still appears in the record with an
    // empty list.
    FGameAssetVersionList& list = record.GameVersionList[key];
    for (const std::string& name : names) {
      list.GameVersionList.put(name, FGameAssetVersionInfo{version, "md5-" + name, 10, false});
    }
  }
  FString text;
  // Uses the launcher's own writer, so the test files follow the format that the loader reads.
  EXPECT_TRUE(WriteGameAssetVersionJson(record, text));
  return text;
}

// Goes through JSON text and back instead of returning the struct directly. Whatever the writer
// and reader change then applies to the expected record just as to the loaded one.
FGameAssetVersionPatchKeyList Record(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& keys,
    int32_t version = 100001) {
  FGameAssetVersionPatchKeyList record;
  EXPECT_TRUE(ReadGameAssetVersionJson(RecordText(keys, version), record));
  return record;
}

// An absent patch key and a key with no archives both give an empty vector, so this cannot tell
// them apart.
std::vector<std::string> Names(const FGameAssetVersionPatchKeyList& record, const char* key) {
  const FGameAssetVersionList* list = record.GameVersionList.find(key);
  return list ? list->GameVersionList.keys() : std::vector<std::string>{};
}

class UpdateSubsystemRecords : public ::testing::Test {
 protected:
  void SetUp() override { GetDeveloperSettings()->SetGameLocation(root.path("Game")); }
  std::string game(const std::string& rel) const { return root.path("Game/" + rel); }
  void write(const std::string& rel, const std::string& text) const {
    root.dir().write("Game/" + rel, text);
  }

  // Declared before the subsystem, so the folder is created first and removed only after the
  // subsystem is destroyed.
  TempLauncherRoot root;
  UUpdateGameInstanceSubsystem subsystem;
};

}  // namespace

TEST_F(UpdateSubsystemRecords, LoadsInstalledAndUnfinishedRecordsOfTheGameFolder) {
  write("BaseVersion.json", RecordText({{"1", {"A.7z", "B.7z"}}}));
  // A.7z is in both files with different version numbers, 100001 and 200001, so a mix-up of the
  // two records would fail the comparisons.
  write("TempPath/BaseVersion.json", RecordText({{"1", {"A.7z", "C.7z"}}}, 200001));
  eng::LogCapture cap;
  EXPECT_TRUE(subsystem.LoadLocalGameVersionFile());
  EXPECT_EQ(subsystem.LocalGameAssetVersionInfoList, Record({{"1", {"A.7z", "B.7z"}}}));
  EXPECT_EQ(subsystem.DownloadingGameAssetVersionInfoList,
            Record({{"1", {"A.7z", "C.7z"}}}, 200001));
  EXPECT_TRUE(cap.contains("Load Local Game Version File " + game("BaseVersion.json")));
  EXPECT_TRUE(cap.contains("Load Temp Game Version File " + game("TempPath/BaseVersion.json")));
}

TEST_F(UpdateSubsystemRecords, FinishedPreDownloadRecordBecomesTheUnfinishedDownloadRecord) {
  const std::string pre = RecordText({{"1", {"Next.7z"}}}, 300001);
  write("PreDownload/BaseVersion.json", pre);
  // An older unfinished record that has to lose: the pre-download file is copied over it before
  // the unfinished record is read, so Old.7z must not survive.
  write("TempPath/BaseVersion.json", RecordText({{"1", {"Old.7z"}}}));
  eng::LogCapture cap;
  subsystem.LoadLocalGameVersionFile();
  EXPECT_EQ(test::readFile(game("TempPath/BaseVersion.json")), pre);
  EXPECT_EQ(subsystem.DownloadingGameAssetVersionInfoList, Record({{"1", {"Next.7z"}}}, 300001));
  // The logged text reports that the file was copied, with its source and target path.
  EXPECT_TRUE(cap.contains("成功复制文件: " + game("PreDownload/BaseVersion.json") + " -> " +
                           game("TempPath/BaseVersion.json")));

  // Without a TempPath folder the copy creates it.
  root.dir().write("Fresh/PreDownload/BaseVersion.json", pre);
  GetDeveloperSettings()->SetGameLocation(root.path("Fresh"));
  // This folder has neither an installed record nor TempPath, only the finished pre-download.
  subsystem.LoadLocalGameVersionFile();
  EXPECT_EQ(test::readFile(root.path("Fresh/TempPath/BaseVersion.json")), pre);
  EXPECT_EQ(subsystem.DownloadingGameAssetVersionInfoList, Record({{"1", {"Next.7z"}}}, 300001));
}

// A game folder without records (a new or changed install folder) must not keep the records of
// the folder loaded before.
TEST_F(UpdateSubsystemRecords, FolderWithoutRecordsLeavesBothRecordsEmpty) {
  write("BaseVersion.json", RecordText({{"1", {"A.7z"}}}));
  write("TempPath/BaseVersion.json", RecordText({{"1", {"B.7z"}}}));
  subsystem.LoadLocalGameVersionFile();
  // Makes sure the first load filled the record; otherwise the empty results below would prove
  // nothing.
  ASSERT_FALSE(subsystem.LocalGameAssetVersionInfoList.GameVersionList.empty());

  GetDeveloperSettings()->SetGameLocation(root.path("Elsewhere"));
  subsystem.LoadLocalGameVersionFile();
  EXPECT_TRUE(subsystem.LocalGameAssetVersionInfoList.GameVersionList.empty());
  EXPECT_TRUE(subsystem.DownloadingGameAssetVersionInfoList.GameVersionList.empty());
}

TEST_F(UpdateSubsystemRecords, UnreadableOrHostileRecordsLoadAsEmpty) {
  // Three ways to fail: text that does not parse, an archive name that climbs out of the folder
  // with "../", and a size that is a word instead of a number. One bad entry makes the whole
  // record load as empty.
  const std::string cases[] = {
      "not json",
      R"({"gameVersionList":{"1":{"gameVersionList":{"../../Zelan.exe":{"zipSize":1}}}}})",
      R"({"gameVersionList":{"1":{"gameVersionList":{"A.7z":{"zipSize":"many"}}}}})",
  };
  for (const std::string& text : cases) {
    // Both records are refilled for each case, so an empty result shows that the load cleared them
    // and not that they were empty already.
    subsystem.LocalGameAssetVersionInfoList = Record({{"9", {"Stale.7z"}}});
    subsystem.DownloadingGameAssetVersionInfoList = Record({{"9", {"Stale.7z"}}});
    write("BaseVersion.json", text);
    write("TempPath/BaseVersion.json", text);
    subsystem.LoadLocalGameVersionFile();
    EXPECT_TRUE(subsystem.LocalGameAssetVersionInfoList.GameVersionList.empty()) << text;
    EXPECT_TRUE(subsystem.DownloadingGameAssetVersionInfoList.GameVersionList.empty()) << text;
  }
}

TEST_F(UpdateSubsystemRecords, PreDownloadRecordsLoadAndAMissingFinishedRecordKeepsTheOldOne) {
  write("PreDownload/BaseVersion.json", RecordText({{"1", {"Next.7z"}}}, 300001));
  write("TempPrePath/BaseVersion.json", RecordText({{"1", {"Part.7z"}}}, 300001));
  EXPECT_TRUE(subsystem.LoadLocalPreGameVersionFiles());
  EXPECT_EQ(subsystem.LocalPreGameAssetVersionInfoList, Record({{"1", {"Next.7z"}}}, 300001));
  EXPECT_EQ(subsystem.DownloadingPreGameAssetVersionInfoList, Record({{"1", {"Part.7z"}}}, 300001));

  std::remove(game("PreDownload/BaseVersion.json").c_str());
  std::remove(game("TempPrePath/BaseVersion.json").c_str());
  // The two records differ when their file is gone: the finished one keeps its last content, the
  // unfinished one is emptied.
  subsystem.LoadLocalPreGameVersionFiles();
  EXPECT_EQ(subsystem.LocalPreGameAssetVersionInfoList, Record({{"1", {"Next.7z"}}}, 300001));
  EXPECT_TRUE(subsystem.DownloadingPreGameAssetVersionInfoList.GameVersionList.empty());
}

TEST_F(UpdateSubsystemRecords, RepairReloadDropsFailedArchivesFromEveryPatchKeyOfBothRecords) {
  write("BaseVersion.json", RecordText({{"1", {"A.7z", "B.7z"}}, {"2", {"b.7z", "C.7z"}}}));
  write("TempPath/BaseVersion.json", RecordText({{"1", {"B.7z", "D.7z"}}}));
  // Neither spelling here equals "b.7z" under key 2 exactly, yet that archive is dropped too, so
  // names match without regard to case. The repeated name and the one in neither record have no
  // further effect.
  subsystem.FailedVertifyZipNames = {"B.7z", "b.7Z", "B.7z", "NotListed.7z"};
  eng::LogCapture cap;
  subsystem.ReloadLocalGameVersionFiles();
  EXPECT_EQ(Names(subsystem.LocalGameAssetVersionInfoList, "1"), std::vector<std::string>{"A.7z"});
  EXPECT_EQ(Names(subsystem.LocalGameAssetVersionInfoList, "2"), std::vector<std::string>{"C.7z"});
  EXPECT_EQ(Names(subsystem.DownloadingGameAssetVersionInfoList, "1"),
            std::vector<std::string>{"D.7z"});
  EXPECT_TRUE(cap.contains("Load Local Game Version File " + game("BaseVersion.json")));
  EXPECT_TRUE(cap.contains("Load Temp Game Version File " + game("TempPath/BaseVersion.json")));

  // A record file that is gone leaves that record as it was.
  std::remove(game("TempPath/BaseVersion.json").c_str());
  // Unlike LoadLocalGameVersionFile, which empties the unfinished record when its file is missing,
  // the reload keeps D.7z in memory.
  subsystem.ReloadLocalGameVersionFiles();
  EXPECT_EQ(Names(subsystem.DownloadingGameAssetVersionInfoList, "1"),
            std::vector<std::string>{"D.7z"});
}

TEST_F(UpdateSubsystemRecords, CopyFileToFolderReportsEachFailure) {
  write("Source.json", "{}");
  // A plain file with the name of the parent folder makes it impossible to create Blocker/Sub,
  // which forces the first failure.
  write("Blocker", "a file where a folder should be");
  eng::LogCapture cap;
  EXPECT_FALSE(
      UUpdateGameInstanceSubsystem::CopyFileToFolder(game("Source.json"), game("Blocker/Sub")));
  EXPECT_TRUE(cap.contains("无法创建目标目录: " + game("Blocker/Sub")));

  // Here the target folder can be created and the copy itself fails. The logged target is the
  // folder plus the source's file name, as a successful copy would use.
  EXPECT_FALSE(UUpdateGameInstanceSubsystem::CopyFileToFolder(game("Missing.json"), game("Out")));
  EXPECT_TRUE(
      cap.contains("复制文件失败: " + game("Missing.json") + " -> " + game("Out/Missing.json")));

  // The same target folder as in the failed copy before, so that failure must not get in the way
  // of a later copy.
  EXPECT_TRUE(UUpdateGameInstanceSubsystem::CopyFileToFolder(game("Source.json"), game("Out")));
  EXPECT_EQ(test::readFile(game("Out/Source.json")), "{}");
}

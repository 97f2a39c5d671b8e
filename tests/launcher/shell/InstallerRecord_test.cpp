#include "launcher/shell/InstallerRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "tests/launcher/shell/ShellTestSupport.h"

namespace {

// The record is rewritten in the encoding it was found in, with the other keys kept.
TEST(InstallerRecord, AChangeIsWrittenInTheEncodingFound) {
  const std::string utf8 =
      "[Setting]\nVersion=1.0\nIsFirstOpen=true\n[Uninstall]\nGamePath=D:/Spiele/M\xC3\xA4rl\n";
  struct Row {
    const char* name;
    std::string bom;
    bool utf16;
  };
  const std::vector<Row> rows = {
      {"utf-8", "", false},
      {"utf-8 with bom", "\xEF\xBB\xBF", false},
      {"utf-16le with bom", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    shelltest::ShellTestRoot root;
    const std::string path = root.path("setting.ini");
    if (row.utf16) {
      ASSERT_TRUE(eng::files::saveTextAs(path, utf8, eng::files::TextEncoding::Utf16Le));
    } else {
      root.dir().write("setting.ini", row.bom + utf8);
    }
    FInstallerRecord record;
    ASSERT_TRUE(record.Load());
    ASSERT_NE(record.Get("Uninstall", "GamePath"), nullptr);
    EXPECT_EQ(*record.Get("Uninstall", "GamePath"), "D:/Spiele/M\xC3\xA4rl");
    EXPECT_TRUE(record.GetBool("Setting", "IsFirstOpen"));

    ASSERT_TRUE(FInstallerRecord::WriteValue("Setting", "IsFirstOpen", "false"));
    std::string bytes;
    ASSERT_TRUE(eng::files::readBytes(path, bytes));
    if (row.utf16) {
      ASSERT_GE(bytes.size(), 2u);
      EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    } else {
      EXPECT_EQ(bytes.substr(0, row.bom.size()), row.bom);
      EXPECT_NE(bytes.find("GamePath=D:/Spiele/M\xC3\xA4rl"), std::string::npos) << bytes;
    }
    FInstallerRecord again;
    ASSERT_TRUE(again.Load());
    EXPECT_FALSE(again.GetBool("Setting", "IsFirstOpen"));
    EXPECT_EQ(*again.Get("Setting", "Version"), "1.0");
    EXPECT_EQ(*again.Get("Uninstall", "GamePath"), "D:/Spiele/M\xC3\xA4rl");
  }
}

TEST(InstallerRecord, AMissingOrSectionlessRecordIsNotPresentAndNeverCreated) {
  shelltest::ShellTestRoot root;
  FInstallerRecord record;
  EXPECT_FALSE(record.Load());
  EXPECT_FALSE(FInstallerRecord::WriteValue("Setting", "IsFirstOpen", "false"));
  EXPECT_FALSE(eng::files::exists(root.path("setting.ini")));

  root.dir().write("setting.ini", "IsFirstOpen=true\n; no section\n");
  EXPECT_FALSE(record.Load());
  EXPECT_FALSE(FInstallerRecord::WriteValue("Setting", "IsFirstOpen", "false"));
  EXPECT_EQ(root.dir().read("setting.ini"), "IsFirstOpen=true\n; no section\n");
}

TEST(InstallerRecord, BooleanSpellings) {
  shelltest::ShellTestRoot root;
  const std::vector<std::pair<std::string, bool>> rows = {
      {"true", true},   {"True", true}, {"YES", true},  {"on", true}, {"1", true}, {"2", true},
      {"false", false}, {"no", false},  {"off", false}, {"0", false}, {"", false}, {"maybe", false},
  };
  for (const auto& [text, value] : rows) {
    SCOPED_TRACE(text);
    root.dir().write("setting.ini", "[Setting]\nIsFirstOpen=" + text + "\n");
    FInstallerRecord record;
    ASSERT_TRUE(record.Load());
    EXPECT_EQ(record.GetBool("Setting", "IsFirstOpen"), value);
  }
  FInstallerRecord record;
  ASSERT_TRUE(record.Load());
  EXPECT_FALSE(record.GetBool("Setting", "Missing"));
}

}  // namespace

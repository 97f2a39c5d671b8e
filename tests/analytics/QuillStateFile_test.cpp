// The state file's process-wide cache: read once, written on flush only when changed, values
// kept in memory when the file cannot be written.
#include "analytics/QuillStateFile.h"
#include "tests/analytics/support/TempProject.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using quill::QuillStateFile;
using quilltest::TempProject;

class QuillStateFileTest : public ::testing::Test {
 protected:
  void SetUp() override { QuillStateFile::forgetAllForTesting(); }
  void TearDown() override { QuillStateFile::forgetAllForTesting(); }
  TempProject project;
};

TEST_F(QuillStateFileTest, FlushWritesOnlyChangesAndOtherHandlesShareTheCache) {
  std::string path = project.project() + "/Saved/Config/TolvaNewQuillConfig.ini";
  QuillStateFile a(path);
  a.flush();
  EXPECT_FALSE(std::filesystem::exists(path)) << "nothing changed, nothing written";
  a.set("tolva_quill_device_id", "abc");
  QuillStateFile b(path);
  EXPECT_EQ(b.get("tolva_quill_device_id").value_or(""), "abc");
  b.flush();
  std::string text = project.readFile(path);
  EXPECT_NE(text.find("[QuillSection]"), std::string::npos);
  EXPECT_NE(text.find("tolva_quill_device_id=abc"), std::string::npos);

  // The cache, not the disk, answers for the rest of the process.
  project.writeFile("Saved/Config/TolvaNewQuillConfig.ini", "[QuillSection]\n");
  EXPECT_EQ(a.get("tolva_quill_device_id").value_or(""), "abc");
  QuillStateFile::forgetAllForTesting();
  EXPECT_FALSE(a.get("tolva_quill_device_id"));
  EXPECT_FALSE(a.get("tolva_quill_device_key"));
}

TEST_F(QuillStateFileTest, UnwritableFileKeepsValuesInTheCache) {
  std::string dir = project.project() + "/Saved/Config";
  std::filesystem::create_directories(dir);
  // A folder where the file should be makes every write fail.
  std::filesystem::create_directories(dir + "/TolvaNewQuillConfig.ini");
  QuillStateFile state(dir + "/TolvaNewQuillConfig.ini");
  state.set("tolva_quill_install_time", "1700000000");
  state.flush();
  EXPECT_EQ(state.get("tolva_quill_install_time").value_or(""), "1700000000");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/TolvaNewQuillConfig.ini"));
}

}  // namespace

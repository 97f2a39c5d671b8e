/*
 * Exercises the INI parser, the text form of single config values, and settings objects that load
 * from two files and save their changes. A settings object starts from its code defaults, takes
 * values from the Default file, then from the user copy, and a save writes back only what differs
 * from the first two layers. The settings tests run on real files below a temporary root, which
 * the fixture sets before an object asks for a path. Default objects are shared by the whole
 * process, so the fixture resets them before and after each test.
 */
#include "engine/core/Config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace fs = std::filesystem;
using eng::DateTime;
using eng::IniFile;

namespace {

// Counts constructor runs over all tests, so a test compares the difference and not the total.
// Atomic because the threads test may construct from any of its threads.
std::atomic<int> gConstructed{0};

constexpr const char* kSection = "/Script/ZelanLauncher.TestSettings";

// One property for each supported type. The member initialisers are the code defaults: they apply
// when neither file has a readable value, and a save compares against them when the Default file
// has no entry.
struct TestSettings : eng::SettingsObject {
  bool bFlag = true;
  int32_t Count = -1;
  int64_t Big = 0;
  uint64_t Size = 2619930050ULL;
  float Interval = 21600.f;
  double Ratio = 0.5;
  std::string Name = "Trunk";
  DateTime When{};

  // Registration runs in the constructor body, after the member initialisers, so each property
  // already holds its code default when its address is handed over. The order of the calls matters
  // too: keys new to a saved file are appended in this order.
  TestSettings() : SettingsObject("TestSettings", kSection) {
    ++gConstructed;
    property("bFlag", &bFlag);
    property("Count", &Count);
    property("Big", &Big);
    property("Size", &Size);
    property("Interval", &Interval);
    property("Ratio", &Ratio);
    property("Name", &Name);
    property("When", &When);
  }
};

// Reads the bytes untranslated. A file that cannot be opened also gives "", so an empty result
// does not tell a missing file from an empty one.
std::string rawFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any old content. The stream is a temporary that closes at the end of the statement, so
// the bytes can be read back by the next one.
void putRaw(const std::string& p, const std::string& bytes) {
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps test programs running at the same time out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("zl_config_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by a run that was cut short could still be here.
    fs::remove_all(root_);
    fs::create_directories(root_);
    eng::paths::setRootOverride(root_.string());
    eng::resetAllSettingsDefaults();
  }
  void TearDown() override {
    eng::paths::setRootOverride("");
    eng::resetAllSettingsDefaults();
    fs::remove_all(root_);
  }
  // Asks for the folder on every call, so the result follows the root override and is right only
  // after SetUp. The folder text must end in a separator, since the name is simply appended.
  std::string defaultFile() const {
    return eng::paths::projectConfigDir() + "DefaultTestSettings.ini";
  }
  std::string userFile() const { return eng::paths::userConfigDir() + "TestSettings.ini"; }

  fs::path root_;
};

}  // namespace

// Lines outside a section, without "=", or with an empty key are dropped without stopping the
// parse. "[main]" at the end reopens "Main" instead of starting a third section, so c joins the
// keys read earlier.
TEST(IniFile, TolerantParserKeepsFileOrderAndIgnoresCase) {
  IniFile ini;
  ini.parse(
      "\xEF\xBB\xBF"
      "orphan=before any section\r\n"
      "; comment\r\n"
      "[Main]\r\n"
      "  b = two words  \r\n"
      "a=1\r\n"
      "# another comment\r\n"
      "no equals sign\r\n"
      "=no key\r\n"
      "url=http://x/?a=b\r\n"
      "A=3\r\n"
      "[Broken\r\n"
      "lost=1\r\n"
      "[ Second ] ; trailing comment\n"
      "quoted=\"  padded \\\"q\\\" \"\n"
      "[main]\n"
      "c=\n");
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Main", "Second"}));
  // A repeated key keeps its first place but takes the last value: "a=1" then "A=3" leaves a in
  // second position with "3".
  EXPECT_EQ(ini.keys("MAIN"), (std::vector<std::string>{"b", "a", "url", "c"}));
  EXPECT_EQ(*ini.get("main", "B"), "two words");
  EXPECT_EQ(*ini.get("Main", "a"), "3");  // last value of a repeated key
  // Only the first "=" splits key from value, so the one in the query part stays in the value.
  EXPECT_EQ(*ini.get("Main", "url"), "http://x/?a=b");
  EXPECT_EQ(*ini.get("Main", "c"), "");
  // Quotes protect the outer blanks that are trimmed from a bare value such as b, and \" inside
  // them stands for a plain quote.
  EXPECT_EQ(*ini.get("Second", "quoted"), "  padded \"q\" ");
  // A header without "]" closes the section before it, so the keys below it belong nowhere and do
  // not fall into Main.
  EXPECT_EQ(ini.get("Main", "lost"), nullptr);
  EXPECT_EQ(ini.get("Main", "orphan"), nullptr);
  EXPECT_EQ(ini.get("Nope", "a"), nullptr);
}

TEST(IniFile, EveryValueReadsBackExactlyOnOneLine) {
  // Each text could be changed by a careless writer or reader: outer blanks may be trimmed,
  // unbalanced quotes stripped, and the backslash and n in "C:\Games\new" taken for a line break.
  const std::vector<std::string> values = {
      "",
      "plain",
      " lead",
      "trail ",
      "\"quoted\"",
      "\"half",
      "end\"",
      "multi\nline",
      "cr\rlf\n",
      "tab\there",
      "C:\\Games\\new",
      "a=b;c#d",
      "\\\"mixed\\",
      "caf\xC3\xA9",
  };
  IniFile ini;
  for (std::size_t i = 0; i < values.size(); ++i) ini.set("S", "k" + std::to_string(i), values[i]);
  // The 14 values must give 15 line breaks. A raw "\n" written from "multi\nline" would raise the
  // count and cut the value on reading.
  const std::string text = ini.serialize();
  // One header line plus one line per key: no value spans two lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t(values.size() + 1));
  IniFile back;
  back.parse(text);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string* v = back.get("S", "k" + std::to_string(i));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, values[i]) << text;
  }
}

// Names match in any case, and a second removal reports false. Section A stays after its last key
// is gone, so it is still written as a bare header.
TEST(IniFile, RemoveKeysAndSections) {
  IniFile ini;
  ini.set("A", "x", "1");
  ini.set("B", "y", "2");
  EXPECT_TRUE(ini.remove("a", "X"));
  EXPECT_FALSE(ini.remove("A", "x"));
  EXPECT_TRUE(ini.hasSection("A"));
  EXPECT_TRUE(ini.removeSection("b"));
  EXPECT_EQ(ini.serialize(), "[A]\n");
}

TEST(ConfigValue, TextFormsReadBackExactly) {
  EXPECT_EQ(eng::configValueText(true), "True");
  EXPECT_EQ(eng::configValueText(false), "False");
  EXPECT_EQ(eng::configValueText(21600.f), "21600.000000");
  EXPECT_EQ(eng::configValueText(0.5), "0.500000");
  EXPECT_EQ(eng::configValueText(uint64_t(18446744073709551615ULL)), "18446744073709551615");
  EXPECT_EQ(eng::configValueText(DateTime::fromParts(2024, 3, 5, 7, 8, 9)), "2024.03.05-07.08.09");

  // Six decimals are only the minimum: 1e-7f would print as 0.000000 and read back as zero, so the
  // text needs as many digits as the value takes. 16777217 has no exact float and is already
  // 16777216 here.
  for (float f : {0.1f, 1e-7f, 3.4e38f, -2.5f, 16777217.f}) {
    float back = 0;
    ASSERT_TRUE(eng::parseConfigValue(eng::configValueText(f), back)) << f;
    EXPECT_EQ(back, f);
  }
  for (double d : {0.1, 1.0 / 3.0, 1e-300, 123456789.123456789, -0.0000001}) {
    double back = 0;
    ASSERT_TRUE(eng::parseConfigValue(eng::configValueText(d), back)) << d;
    EXPECT_EQ(back, d);
  }

  bool b = false;
  for (const char* t : {"true", "TRUE", " True ", "1"}) {
    // Starts from the opposite value, so a parser that reports success without writing is caught.
    b = false;
    EXPECT_TRUE(eng::parseConfigValue(t, b) && b) << t;
  }
  for (const char* t : {"False", "0", "fAlSe"}) {
    b = true;
    EXPECT_TRUE(eng::parseConfigValue(t, b) && !b) << t;
  }
  // Refused texts must leave these starting values alone, which the checks after the loops
  // confirm.
  int32_t i = 5;
  uint64_t u = 5;
  double d = 5;
  DateTime when{7};
  // Stricter than the command line parser, which takes "yes" as true.
  for (const char* t : {"yes", "2", ""}) EXPECT_FALSE(eng::parseConfigValue(t, b)) << t;
  // 2147483648 is one above the int32_t maximum. It is refused here, while the command line parser
  // clamps such numbers.
  for (const char* t : {"2147483648", "1.5", "12x", ""}) EXPECT_FALSE(eng::parseConfigValue(t, i));
  // The last text is one above the uint64_t maximum; a wrapped result would be 0.
  for (const char* t : {"-1", "+-1", "18446744073709551616"})
    EXPECT_FALSE(eng::parseConfigValue(t, u));
  EXPECT_FALSE(eng::parseConfigValue("1,5", d));
  EXPECT_FALSE(eng::parseConfigValue("yesterday", when));
  EXPECT_EQ(i, 5);
  EXPECT_EQ(u, 5u);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(when.ticks, 7);
  // A plain whole number is taken as the tick count itself, next to the dotted date form.
  EXPECT_TRUE(eng::parseConfigValue("638000000000000000", when));
  EXPECT_EQ(when.ticks, 638000000000000000);
}

TEST_F(SettingsTest, FreshInstallKeepsCodeDefaults) {
  TestSettings s;
  s.loadConfig();
  EXPECT_TRUE(s.bFlag);
  EXPECT_EQ(s.Count, -1);
  EXPECT_EQ(s.Size, 2619930050ULL);
  EXPECT_EQ(s.Interval, 21600.f);
  EXPECT_EQ(s.Name, "Trunk");
  EXPECT_EQ(s.When.ticks, 0);
  // Saving unchanged values writes nothing of the section.
  ASSERT_TRUE(s.saveConfig());
  // Also passes when no file was created, since rawFile gives "" for both.
  EXPECT_EQ(rawFile(userFile()), "");
}

// Count is in both files and the user copy wins with 20 over 10. The user copy spells section and
// key in lower case, which must still match, and Count=99 in the other section must not leak in.
TEST_F(SettingsTest, UserCopyOverridesDefaultFileAndBadValuesFallBack) {
  putRaw(defaultFile(),
         "[/Script/ZelanLauncher.TestSettings]\n"
         "Count=10\nName=Branch\nRatio=0.25\nbFlag=nonsense\n"
         "[/Script/ZelanLauncher.Other]\nCount=99\n");
  putRaw(userFile(),
         "[/script/zelanlauncher.testsettings]\n"
         "count=20\nInterval=not a number\nWhen=2024.01.02-03.04.05\nSize=-4\n");
  // Must exist before loadConfig, whose warnings it collects.
  eng::LogCapture cap;
  TestSettings s;
  s.loadConfig();
  EXPECT_EQ(s.Count, 20);            // user copy wins
  EXPECT_EQ(s.Name, "Branch");       // from the Default file
  EXPECT_EQ(s.Ratio, 0.25);          // from the Default file
  EXPECT_TRUE(s.bFlag);              // unparsable: code default
  EXPECT_EQ(s.Interval, 21600.f);    // unparsable: code default
  EXPECT_EQ(s.Size, 2619930050ULL);  // negative text for an unsigned value: ignored
  EXPECT_EQ(s.When, DateTime::fromParts(2024, 1, 2, 3, 4, 5));
  // One each for bFlag, Interval and Size.
  EXPECT_EQ(cap.count("does not parse"), 3u);
}

TEST_F(SettingsTest, SaveKeepsOnlyDifferencesAndOtherSections) {
  putRaw(defaultFile(), "[/Script/ZelanLauncher.TestSettings]\nCount=10\nName=Branch\n");
  putRaw(userFile(),
         "[Other.Section]\nKey=kept\n\n"
         "[/Script/ZelanLauncher.TestSettings]\n"
         "Name=Branch\n"     // equal to the Default file: dropped on save
         "Legacy=unknown\n"  // not a property: left alone
         "Count=10\n");
  TestSettings s;
  s.loadConfig();
  s.bFlag = false;   // differs from the code default (no Default-file value)
  s.Count = 10;      // equals the Default file
  s.Name = "Trunk";  // equals the code default but not the Default file: written
  s.Interval = 60.5f;
  s.When = DateTime::fromParts(2025, 12, 31, 23, 59, 58);
  ASSERT_TRUE(s.saveConfig());
  // Name keeps its line although its value changed, and keys not there before follow in the order
  // of registration. Count is gone because 10 is what the Default file already gives.
  EXPECT_EQ(rawFile(userFile()),
            "[Other.Section]\nKey=kept\n\n"
            "[/Script/ZelanLauncher.TestSettings]\n"
            "Name=Trunk\nLegacy=unknown\nbFlag=False\nInterval=60.500000\n"
            "When=2025.12.31-23.59.58\n");
}

// Shows why a save leaves out values equal to the Default file. Had Count=1 been written along
// with Ratio, the user copy would hide the Count=2 that arrives later.
TEST_F(SettingsTest, ValueShippedByUpdateTakesEffectAfterSave) {
  putRaw(defaultFile(), "[/Script/ZelanLauncher.TestSettings]\nCount=1\n");
  {
    TestSettings s;
    s.loadConfig();
    s.Ratio = 2;  // some other change triggers a save
    ASSERT_TRUE(s.saveConfig());
  }
  putRaw(defaultFile(), "[/Script/ZelanLauncher.TestSettings]\nCount=2\n");  // the update
  TestSettings after;
  after.loadConfig();
  EXPECT_EQ(after.Count, 2);
  EXPECT_EQ(after.Ratio, 2);
}

// Uses the ends of the integer ranges, fractions that six decimals cannot hold, and a name with
// outer blanks, quotes, a backslash and a line break.
TEST_F(SettingsTest, EveryTypeRoundTripsThroughSavedCopy) {
  TestSettings s;
  s.bFlag = false;
  s.Count = std::numeric_limits<int32_t>::min();
  s.Big = std::numeric_limits<int64_t>::max();
  s.Size = std::numeric_limits<uint64_t>::max();
  s.Interval = 0.1f;
  s.Ratio = 1.0 / 3.0;
  s.Name = " \"D:\\Marl Game\"\n\xE4\xB8\xAD ";
  s.When = DateTime::fromParts(1999, 2, 28, 1, 2, 3);
  ASSERT_TRUE(s.saveConfig());
  // Non-ASCII text makes the file UTF-16LE with a byte-order mark.
  const std::string bytes = rawFile(userFile());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");

  TestSettings back;
  back.loadConfig();
  EXPECT_EQ(back.bFlag, s.bFlag);
  EXPECT_EQ(back.Count, s.Count);
  EXPECT_EQ(back.Big, s.Big);
  EXPECT_EQ(back.Size, s.Size);
  EXPECT_EQ(back.Interval, s.Interval);
  EXPECT_EQ(back.Ratio, s.Ratio);
  EXPECT_EQ(back.Name, s.Name);
  EXPECT_EQ(back.When, s.When);
}

TEST_F(SettingsTest, SaveFailureIsReportedAndLeavesFolderInTheWay) {
  // A folder blocks the write even for root, whom permission bits would not stop.
  fs::create_directories(userFile());  // a folder where the saved copy should be
  TestSettings s;
  s.Count = 3;
  eng::LogCapture cap;
  EXPECT_FALSE(s.saveConfig());
  EXPECT_TRUE(cap.contains("Cannot write config"));
  EXPECT_TRUE(eng::files::dirExists(userFile()));
}

TEST_F(SettingsTest, EveryFailedSaveReachesTheProgramsHandlerWithThePathAndASavedOneDoesNot) {
  std::vector<std::string> failed;
  // The handler is global and refers to a local vector, so it has to be cleared before this test
  // returns.
  eng::setConfigSaveFailureHandler([&](const std::string& path) { failed.push_back(path); });
  TestSettings s;
  s.Count = 3;
  EXPECT_TRUE(s.saveConfig());
  // The first save left a file here, and a folder cannot be created under the same name until it
  // is gone.
  fs::remove(userFile());
  fs::create_directories(userFile());
  EXPECT_FALSE(s.saveConfig());
  eng::setConfigSaveFailureHandler({});
  // Fails like the save before it but with no handler set, so the list must still hold a single
  // path.
  EXPECT_FALSE(s.saveConfig());
  EXPECT_EQ(failed, std::vector<std::string>{userFile()});
}

TEST_F(SettingsTest, DefaultObjectIsCreatedOnceAcrossThreadsAndReset) {
  putRaw(defaultFile(), "[/Script/ZelanLauncher.TestSettings]\nCount=41\n");
  const int before = gConstructed.load();
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes its own element and no lock is needed. The
  // join makes the results visible here.
  std::vector<TestSettings*> seen(8, nullptr);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] { seen[t] = &eng::getMutableDefault<TestSettings>(); });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(gConstructed.load() - before, 1);
  EXPECT_EQ(std::set<TestSettings*>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_EQ(seen[0]->Count, 41);  // loaded on creation
  seen[0]->Count = 5;
  EXPECT_EQ(eng::getMutableDefault<TestSettings>().Count, 5);  // the same live object

  // Changing the file does not touch the live object. Only the reset makes the next request build
  // a new one, which then loads 42.
  putRaw(defaultFile(), "[/Script/ZelanLauncher.TestSettings]\nCount=42\n");
  eng::resetAllSettingsDefaults();
  TestSettings& fresh = eng::getMutableDefault<TestSettings>();
  EXPECT_EQ(fresh.Count, 42);
  // Code may hold a reference across a reset, so the replaced object must stay readable with its
  // last value.
  EXPECT_EQ(seen[0]->Count, 5);  // the old object is still valid memory
}

// A damaged saved copy: one warning naming the file and the first damaged line on load; the
// save that replaces it keeps the old bytes as "<name>.bad" first, and readable values survive.
TEST_F(SettingsTest, ADamagedSavedCopyIsNamedOnceAndKeptAsBadBeforeItIsReplaced) {
  struct Row {
    const char* name;
    std::string bytes;
    int line;
    const char* reason;
    int32_t count;  // Count read from the damaged copy (-1: the code default)
  };
  std::string random;
  // The same bytes on every run. 251 is prime and does not divide 7919, so the values run through
  // all of 0 to 250, NUL and control characters included.
  for (int i = 0; i < 4096; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
  // The NUL row needs an explicit length, since a plain literal would end at the NUL: 37 bytes of
  // header, 8 of Count and 9 of Name make 54.
  const std::vector<Row> rows = {
      {"random bytes", random, 1, "not text", -1},
      {"a NUL inside a line",
       std::string("[/Script/ZelanLauncher.TestSettings]\nCount=5\nName=a\0b\n", 54), 3, "not text",
       5},
      {"a header without its bracket",
       "[/Script/ZelanLauncher.TestSettings]\r\nCount=6\r\n[/Script/Other\r\nName=lost\r\n", 3,
       "section header without \"]\"", 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    eng::resetAllSettingsDefaults();
    // Without this, the copy from the previous row could pass for one made in this row.
    fs::remove(userFile() + ".bad");
    putRaw(userFile(), row.bytes);
    eng::LogCapture cap;
    TestSettings s;
    s.loadConfig();
    // The second load reads the same damaged file and must not repeat the warning.
    s.loadConfig();
    EXPECT_EQ(s.Count, row.count);
    const std::string warning = "Config file " + userFile() + " is damaged at line " +
                                std::to_string(row.line) + " (" + row.reason + ")";
    EXPECT_EQ(cap.count(warning), 1u) << (cap.lines().empty() ? "" : cap.lines()[0].text);

    s.Count = 9;
    ASSERT_TRUE(s.saveConfig());
    EXPECT_EQ(rawFile(userFile() + ".bad"), row.bytes);
    EXPECT_TRUE(cap.contains("its old content is kept in " + userFile() + ".bad"));
    TestSettings back;
    back.loadConfig();
    EXPECT_EQ(back.Count, 9);

    // The rewritten file is sound: saving again keeps the .bad copy as it is.
    putRaw(userFile() + ".bad", "older copy");
    // A backup made by this save would overwrite the marker text, so finding it intact proves that
    // none was made.
    back.Count = 10;
    ASSERT_TRUE(back.saveConfig());
    EXPECT_EQ(rawFile(userFile() + ".bad"), "older copy");
  }
  // The header row's line under the broken header never reached a section.
  IniFile ini;
  ini.parse("[A]\nx=1\n[B\ny=2\n");
  EXPECT_EQ(ini.damage().line, 3);
  EXPECT_EQ(ini.get("A", "y"), nullptr);
}

// The damaged file may hold the only copy of the user's values, so when the backup fails the save
// gives up and leaves every byte in place.
TEST_F(SettingsTest, ADamagedFileWhoseCopyCannotBeWrittenIsNotReplaced) {
  const std::string bytes = "[/Script/ZelanLauncher.TestSettings]\nCount=4\n[Broken\nName=x\n";
  putRaw(userFile(), bytes);
  fs::create_directories(userFile() + ".bad");  // a folder in the way of the copy
  TestSettings s;
  s.loadConfig();
  s.Count = 8;
  eng::LogCapture cap;
  EXPECT_FALSE(s.saveConfig());
  EXPECT_EQ(rawFile(userFile()), bytes);
  EXPECT_TRUE(cap.contains("cannot be written: not replaced"));
}

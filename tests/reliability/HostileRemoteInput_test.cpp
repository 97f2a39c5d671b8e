// Hostile remote files: what the CDN sends is read by the record readers, the hash-list reader,
// the update-log reader, the package-version reader, the pre-download switch and the examine
// file. Malformed, truncated, deeply nested, wrongly typed and invalid UTF-8 documents must be
// refused without a crash and with a log line that does not carry the whole body; huge documents
// must be read or refused without a crash; names that could leave the folder they are joined to
// must never come out of a reader. The examine file is also driven through the update subsystem
// against a loopback CDN: whatever it holds, examine mode stays off and the version check goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/ExamineFile.h"
#include "launcher/update/PackageBaseVersion.h"
#include "launcher/update/PreDownloadSwitch.h"
#include "launcher/update/SafeFileName.h"
#include "launcher/update/UpdateLogs.h"
#include "launcher/update/UpdateRecords.h"
#include "launcher/update/VertifyHashList.h"
#include "tests/launcher/update/UpdateSubsystemFixture.h"

namespace {

struct Reader {
  const char* name;
  std::function<bool(const std::string&)> read;  // true when the document was accepted
  std::string valid;                             // a document the reader accepts
  const char* refusal;                           // the text of the line that logs a refusal
};

// Longest line a refusal may log: a text argument is cut to kLogArgCap, the rest is short.
constexpr std::size_t kLongestLine = eng::kLogArgCap + 200;

// Checks that `cap` holds a warning or error line containing `needle` and no overlong line.
::testing::AssertionResult LoggedRefusal(const eng::LogCapture& cap, const char* needle) {
  bool found = false;
  for (const eng::LogLine& line : cap.lines()) {
    if (line.text.size() > kLongestLine) {
      return ::testing::AssertionFailure() << "a line of " << line.text.size() << " bytes";
    }
    if (line.level != eng::LogLevel::Log && line.text.find(needle) != std::string::npos) {
      found = true;
    }
  }
  if (found) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "no warning or error with \"" << needle << "\"";
  for (const eng::LogLine& line : cap.lines()) failure << "\n  " << line.text.substr(0, 200);
  return failure;
}

const std::vector<Reader>& readers() {
  static const std::vector<Reader> all = {
      {"base-version record",
       [](const std::string& t) {
         FGameAssetVersionPatchKeyList out;
         return ReadGameAssetVersionJson(t, out);
       },
       R"({"gameVersionList":{"3":{"gameVersionList":{"Game_1.7z":{"zipGameVersion":3,)"
       R"("zipMd5":"0123456789abcdef0123456789abcdef","zipSize":1048576,"bIsSDK":false}}}}})",
       "Refused BaseVersion.json: "},
      {"version list",
       [](const std::string& t) {
         FVersionList out;
         return ReadVersionListJson(t, out);
       },
       R"({"versionList":{"0":{"major":1,"minor":0,"revamp":2,"patchKey":3,"patchVersion":4,)"
       R"("bBaseVersion":true}}})",
       "Refused VersionList.json: "},
      {"pak list",
       [](const std::string& t) {
         FPakFilesMap out;
         return ReadPakFilesMapJson(t, out);
       },
       R"({"pakFilesMap":{"Linux":{"pakFileInfos":[{"fileName":"p.pak","hash":"0123",)"
       R"("fileSize":12}]}}})",
       "Refused PakFilesInfo.json: "},
      {"hash list",
       [](const std::string& t) {
         FVertifyEntryMap out;
         return ReadVertifyHashList(t, out);
       },
       R"({"Game/Content/a.pak":{"md5":"0123456789abcdef0123456789abcdef","zipName":"G.7z"}})",
       "Refused Hash.json: "},
      {"update logs",
       [](const std::string& t) {
         std::vector<FUpdateInfo> out;
         return ParseUpdateLogs(t, out);
       },
       R"({"1":{"_incrementId":1,"updateLogVersion":"1.0","updateTime":"1700000000000",)"
       R"("content":[{"language":"en","updateLog":"fixes"}]}})",
       "所有更新日志 JSON deserialization failed."},
      {"pre-download switch",
       [](const std::string& t) {
         FPreDownloadSwitch out;
         return ReadPreDownloadSwitch(t, out) != EPreDownloadSwitch::NotJson;
       },
       R"({"bOpen":true,"BaseVersion":100003})", "Refused PreDownloadVersion.json: "},
      {"examine file",
       [](const std::string& t) {
         int64_t version = 0;
         return ReadExamineFile(t, version) == EExamineFile::Version;
       },
       R"({"LauncherVersion":3})", "Refused LauncherExamineFile.json: "},
  };
  return all;
}

TEST(HostileRemoteInputTest, BrokenDocumentsAreRefusedByEveryReader) {
  const std::string deepArrays = std::string(200000, '[') + std::string(200000, ']');
  std::string deepObjects;
  for (int i = 0; i < 100000; ++i) deepObjects += R"({"gameVersionList":)";
  deepObjects += "{}" + std::string(100000, '}');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty body", ""},
      {"not JSON", "<html>503 Service Unavailable</html>"},
      {"unterminated object", "{"},
      {"missing value", R"({"a":})"},
      {"trailing garbage", R"({} {})"},
      {"array at the top", "[]"},
      {"number at the top", "42"},
      {"string at the top", R"("text")"},
      {"null at the top", "null"},
      {"deeply nested arrays", deepArrays},
      {"deeply nested objects", deepObjects},
      {"invalid UTF-8 in a key", "{\"a\xff\xfe\":{}}"},
      {"invalid UTF-8 in a value", "{\"a\":\"\xc3\x28\"}"},
      {"lone surrogate escape", R"({"a":"\ud800"})"},
      {"NUL byte in the text", std::string("{\"a\":\0}", 7)},
  };
  for (const auto& reader : readers()) {
    ASSERT_TRUE(reader.read(reader.valid)) << reader.name << " refuses its valid sample";
    for (const auto& c : cases) {
      eng::LogCapture cap;
      EXPECT_FALSE(reader.read(c.text)) << reader.name << " accepted: " << c.name;
      EXPECT_TRUE(LoggedRefusal(cap, reader.refusal)) << reader.name << ", " << c.name;
    }
  }
}

TEST(HostileRemoteInputTest, EveryTruncationOfAValidDocumentIsRefused) {
  for (const auto& reader : readers()) {
    for (std::size_t n = 0; n < reader.valid.size(); ++n) {
      eng::LogCapture cap;
      EXPECT_FALSE(reader.read(reader.valid.substr(0, n)))
          << reader.name << " accepted the first " << n << " bytes";
      EXPECT_TRUE(LoggedRefusal(cap, reader.refusal)) << reader.name << ", " << n << " bytes";
    }
  }
}

TEST(HostileRemoteInputTest, WronglyTypedValuesFailTheTypedReadersWithALine) {
  const Reader& record = readers()[0];
  const Reader& versions = readers()[1];
  const Reader& paks = readers()[2];
  const struct {
    const char* name;
    const Reader& reader;
    std::string text;
  } cases[] = {
      {"record: size as text", record,
       R"({"gameVersionList":{"1":{"gameVersionList":{"a.7z":{"zipSize":"big"}}}}})"},
      {"record: size too large", record,
       R"({"gameVersionList":{"1":{"gameVersionList":{"a.7z":{"zipSize":1e400}}}}})"},
      {"record: fraction as version", record,
       R"({"gameVersionList":{"1":{"gameVersionList":{"a.7z":{"zipGameVersion":1.5}}}}})"},
      {"record: list as array", record, R"({"gameVersionList":[1,2]})"},
      {"record: archive entry as text", record,
       R"({"gameVersionList":{"1":{"gameVersionList":{"a.7z":"x"}}}})"},
      {"version list: key not a number", versions, R"({"versionList":{"x":{}}})"},
      {"version list: key past int32", versions, R"({"versionList":{"4294967296":{}}})"},
      {"version list: patch version as object", versions,
       R"({"versionList":{"1":{"patchVersion":{}}}})"},
      {"version list: patch version past int32", versions,
       R"({"versionList":{"1":{"patchVersion":2147483648}}})"},
      {"pak list: infos as object", paks, R"({"pakFilesMap":{"Linux":{"pakFileInfos":{"a":1}}}})"},
      {"pak list: file size negative text", paks,
       R"({"pakFilesMap":{"Linux":{"pakFileInfos":[{"fileName":"a.pak","fileSize":"-"}]}}})"},
  };
  for (const auto& c : cases) {
    eng::LogCapture cap;
    EXPECT_FALSE(c.reader.read(c.text)) << c.name;
    EXPECT_TRUE(LoggedRefusal(cap, c.reader.refusal)) << c.name;
  }

  // The switch only opens on a true "bOpen" and a whole "BaseVersion" that fits 64 bits; a value
  // of the wrong type is said so, a missing one is a plain closed switch.
  const struct {
    const char* text;
    bool refused;
  } switches[] = {
      {R"({"bOpen":true,"BaseVersion":"x"})", true},
      {R"({"bOpen":true,"BaseVersion":{}})", true},
      {R"({"bOpen":true,"BaseVersion":1e30})", true},
      {R"({"bOpen":[],"BaseVersion":1})", true},
      {R"({"bOpen":"yes","BaseVersion":1})", true},
      {R"({"bOpen":true,"BaseVersion":null})", false},
      {R"({"bOpen":true})", false},
      {R"({"bOpen":false,"BaseVersion":1})", false},
  };
  for (const auto& c : switches) {
    eng::LogCapture cap;
    FPreDownloadSwitch out;
    EXPECT_EQ(ReadPreDownloadSwitch(c.text, out), EPreDownloadSwitch::Closed) << c.text;
    EXPECT_EQ(cap.count("Refused PreDownloadVersion.json: "), c.refused ? 1u : 0u) << c.text;
  }

  // The examine file's version is a number that fits 64 bits; anything else leaves no version.
  for (const char* text :
       {R"({"LauncherVersion":"3"})", R"({"LauncherVersion":[3]})", R"({"LauncherVersion":{}})",
        R"({"LauncherVersion":true})", R"({"LauncherVersion":1e308})",
        R"({"LauncherVersion":-1e308})", R"({"LauncherVersion":9223372036854775808})"}) {
    eng::LogCapture cap;
    int64_t version = 0;
    EXPECT_EQ(ReadExamineFile(text, version), EExamineFile::NoVersion) << text;
    EXPECT_TRUE(LoggedRefusal(cap, "Refused LauncherExamineFile.json: ")) << text;
  }
}

TEST(HostileRemoteInputTest, ReadersThatReadOnSayWhatTheyIgnored) {
  // The hash list skips a member that is not an object and reads a non-text digest as empty (so
  // its file fails the check); one warning counts both and names the first.
  {
    eng::LogCapture cap;
    FVertifyEntryMap entries;
    ASSERT_TRUE(ReadVertifyHashList(
        R"({"a.pak":1,"b.pak":{"md5":5,"zipName":"G.7z"},"c.pak":{"md5":"00","zipName":"G.7z"}})",
        entries));
    EXPECT_EQ(entries.keys(), (std::vector<FString>{"b.pak", "c.pak"}));
    EXPECT_EQ(entries.find("b.pak")->Md5, "");
    EXPECT_EQ(cap.count("Hash.json: 2 members skipped or read as empty text, the first: "
                        "\"a.pak\" is not an object"),
              1u);
  }
  // The update logs read a wrongly typed value as missing.
  {
    eng::LogCapture cap;
    std::vector<FUpdateInfo> logs;
    ASSERT_TRUE(ParseUpdateLogs(R"({"1":{"_incrementId":"x","updateTime":1.5,"content":{}},)"
                                R"("2":[],"3":{"content":[7,{"language":1,"updateLog":"t"}]}})",
                                logs));
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[1].IncrementId, 0);
    EXPECT_EQ(logs[1].UpdateTime, 0);
    EXPECT_EQ(cap.count("Update logs: 6 values of the wrong type ignored, the first: "
                        "\"_incrementId\" of log \"1\""),
              1u);
  }
  // A name in such a line is cut and cannot forge a line of its own.
  {
    eng::LogCapture cap;
    FVertifyEntryMap entries;
    ASSERT_TRUE(
        ReadVertifyHashList("{\"x\\nFake line" + std::string(5000, 'a') + "\":0}", entries));
    ASSERT_EQ(cap.lines().size(), 1u);
    const std::string text = cap.lines()[0].text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("\"x\\x0AFake line"), std::string::npos) << text;
    EXPECT_LT(text.size(), 200u);
  }
}

TEST(HostileRemoteInputTest, HugeDocumentsAreReadWithoutCrashing) {
  std::string pakList = R"({"pakFilesMap":{"Linux":{"pakFileInfos":[)";
  for (int i = 0; i < 20000; ++i) {
    if (i) pakList += ',';
    pakList += R"({"fileName":"p_)" + std::to_string(i) + R"(.pak","hash":"00","fileSize":1})";
  }
  pakList += "]}}}";
  FPakFilesMap paks;
  ASSERT_TRUE(ReadPakFilesMapJson(pakList, paks));
  EXPECT_EQ(paks.PakFilesMap.find("Linux")->PakFileInfos.size(), 20000u);

  const std::string longName(1 << 20, 'a');
  FGameAssetVersionPatchKeyList record;
  EXPECT_TRUE(ReadGameAssetVersionJson(
      R"({"gameVersionList":{"1":{"gameVersionList":{")" + longName + R"(":{"zipSize":1}}}}})",
      record));
  const std::string bigValue(16 << 20, 'x');
  std::vector<FUpdateInfo> logs;
  EXPECT_TRUE(ParseUpdateLogs(R"({"1":{"updateLogVersion":")" + bigValue + R"("}})", logs));
}

TEST(HostileRemoteInputTest, UnsafeRemoteNamesNeverComeOutOfAReader) {
  // As the names arrive, before JSON escaping.
  const std::string names[] = {
      "..",
      ".",
      "../Game.7z",
      "Sub/../../Game.7z",
      "/etc/passwd",
      "a/b.7z",
      "..\\x.7z",
      "C:x.7z",
      "\\\\host\\share",
      "\"q\".7z",
      std::string("\0.7z", 4),
      "a\x1b.7z",
      "a\x7f",
      "a\nb.7z",
      "",
  };
  // A JSON text literal of `s`.
  auto quoted = [](const std::string& s) { return eng::Json(s).dump(); };
  for (const auto& name : names) {
    SCOPED_TRACE(quoted(name));
    eng::LogCapture cap;
    FGameAssetVersionPatchKeyList record;
    EXPECT_FALSE(ReadGameAssetVersionJson(
        R"({"gameVersionList":{"1":{"gameVersionList":{"ok.7z":{},)" + quoted(name) + R"(:{}}}}})",
        record));
    EXPECT_TRUE(record.GameVersionList.empty());
    FPakFilesMap paks;
    EXPECT_FALSE(ReadPakFilesMapJson(
        R"({"pakFilesMap":{"Linux":{"pakFileInfos":[{"fileName":"ok.pak"},{"fileName":)" +
            quoted(name) + R"(}]}}})",
        paks));
    EXPECT_TRUE(paks.PakFilesMap.empty());
    EXPECT_EQ(cap.count("Refused unsafe"), 2u);
  }

  // Hash-list paths are relative paths below the game folder: the unsafe ones are skipped with a
  // warning and the safe ones kept.
  const std::string paths[] = {"..",          "../x",  "a/../../x",  "a\\..\\x", "/etc/passwd",
                               "\\\\host\\x", "C:\\x", "C:/Windows", ""};
  for (const auto& path : paths) {
    SCOPED_TRACE(quoted(path));
    eng::LogCapture cap;
    FVertifyEntryMap entries;
    ASSERT_TRUE(ReadVertifyHashList(
        R"({"Game/ok.pak":{"md5":"00","zipName":"G.7z"},)" + quoted(path) + R"(:{"md5":"00"}})",
        entries));
    EXPECT_EQ(entries.keys(), std::vector<FString>{"Game/ok.pak"});
    EXPECT_TRUE(cap.contains("VertifyGameJson Skip Unsafe Path"));
  }

  for (const char* version :
       {"../1.0", "1.0/..", "a/b", "a\\b", "1 0", "1\t0", "", "  ", "1\x01", "..", "1\x7f"}) {
    eng::LogCapture cap;
    FString out;
    EXPECT_FALSE(ReadPackageBaseVersion(version, out)) << version;
    EXPECT_TRUE(LoggedRefusal(cap, "Refused PackageBaseVersion.txt: ")) << version;
  }
}

// A fresh game instance and a CDN publishing version 1.2.3.0 with one archive.
class HostileSubsystemFixture : public UpdateSubsystemFixture {
 protected:
  FGameAssetVersionPatchKeyList StartWithOneArchiveVersion() {
    MakeGameInstance();
    FGameAssetVersionPatchKeyList record;
    record.GameVersionList["0"].GameVersionList.put("A.7z",
                                                    FGameAssetVersionInfo{100002, "aa", 10, false});
    PublishVersion("1.2.3.0", record);
    return record;
  }
};

class HostileExamineFile : public HostileSubsystemFixture {};

TEST_F(HostileExamineFile, LeavesExamineModeOffLogsTheRefusalAndTheCheckGoesOn) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += R"({"LauncherVersion":)";
  deep += "3" + std::string(5000, '}');
  const std::string valid = R"({"LauncherVersion":3})";
  const char* const notJson = "CheckIsExamineMode Json Parsed Failed: ";
  const char* const refused = "Refused LauncherExamineFile.json: ";
  const struct {
    const char* name;
    std::string body;
    const char* line;  // the warning or error the body must produce
  } cases[] = {
      {"malformed", "{LauncherVersion: 3}", notJson},
      {"truncated", valid.substr(0, valid.size() - 1), notJson},
      {"deeply nested", deep, notJson},
      {"array at the top", "[3]", notJson},
      {"invalid UTF-8", "{\"LauncherVersion\":3,\"x\":\"\xff\xfe\"}", notJson},
      {"version as text", R"({"LauncherVersion":"3"})", refused},
      {"version as array", R"({"LauncherVersion":[3]})", refused},
      {"version as object", R"({"LauncherVersion":{"v":3}})", refused},
      {"version far out of range", R"({"LauncherVersion":1e308})", refused},
      {"version past 64 bits", R"({"LauncherVersion":18446744073709551619})", refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartWithOneArchiveVersion();
    remote.write(kExaminePath.substr(1), c.body);
    // The base of this patch version is 3, the number every body above holds in some form.
    GetDeveloperSettings()->PatchVersion = 312345;
    GetDownloadSettings()->LauncherExamineCDNUrl.clear();
    eng::LogCapture cap;
    Start();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_FALSE(UCommonFunctionLibrary::IsExamineMode());
    EXPECT_TRUE(GetDownloadSettings()->LauncherExamineCDNUrl.empty());
    EXPECT_TRUE(LoggedRefusal(cap, c.line));
    EXPECT_EQ(cap.count("CheckIsExamineMode ExaminVersion"), 0u);
    EXPECT_EQ(cap.count(refused) + cap.count(notJson), 1u) << "one line for one refusal";
    EXPECT_EQ(remoteVersion.size(), 1u) << "the version check went on";
    gi->shutdown();
  }

  // A negative version is a number: it is compared (and differs), nothing is refused.
  MakeGameInstance();
  remote.write(kExaminePath.substr(1), R"({"LauncherVersion":-1})");
  GetDeveloperSettings()->PatchVersion = 312345;
  eng::LogCapture cap;
  Start();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(UCommonFunctionLibrary::IsExamineMode());
  EXPECT_TRUE(cap.contains("CheckIsExamineMode ExaminVersion: -1 CurrentVersion: 3"));
  EXPECT_EQ(cap.count(refused) + cap.count(notJson), 0u);
  EXPECT_EQ(remoteVersion.size(), 1u);
}

class HostileCheckChain : public HostileSubsystemFixture {};

// The steps of the version check that log a line of their own for a refused document: that line
// is the only one (the reader stays quiet), and the check ends without a crash.
TEST_F(HostileCheckChain, ARefusedDocumentIsLoggedOnceByItsStep) {
  const std::string preSwitch = "Packages/Global/WindowsNoEditor/Trunk/PreDownloadVersion.json";
  const struct {
    const char* name;
    std::string path;  // the remote file replaced
    std::string body;
    const char* line;  // the step's own error line
  } cases[] = {
      {"version list not JSON", kVersionListPath.substr(1), "<html>",
       "DownloadGameVersionList Json Parsed Failed: <html>"},
      {"version list wrongly typed", kVersionListPath.substr(1),
       R"({"VersionList":{"1":{"PatchVersion":{}}}})",
       "DownloadGameVersionList Json Parsed Failed"},
      {"package version escapes its folder", kPackageVersionPath.substr(1), "../x",
       "GetRemoteGameVersion Invalid Version Text: ../x"},
      {"record an array", PackagePath("1.2.3.0", "BaseVersion.json").substr(1), "[]",
       "DownloadGameBaseVersion Json Parsed Failed: []"},
      {"pre-download switch not JSON", preSwitch, "{\"bOpen\":tru",
       "GetRemotePreGameVersion Json Parsed Failed: {\"bOpen\":tru"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FGameAssetVersionPatchKeyList record = StartWithOneArchiveVersion();
    // The installed game is current, so a check that gets through asks for the pre-download.
    FString text;
    ASSERT_TRUE(WriteGameAssetVersionJson(record, text));
    root.dir().write("Game/BaseVersion.json", text);
    remote.write(c.path, c.body);
    eng::LogCapture cap;
    Start();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(cap.count(c.line), 1u);
    for (const eng::LogLine& line : cap.lines()) {
      EXPECT_FALSE(line.category == "LogTemp" && eng::startsWith(line.text, "Refused "))
          << line.text;
    }
    gi->shutdown();
    eng::files::removeTree(root.path("Game"));
  }
}

}  // namespace

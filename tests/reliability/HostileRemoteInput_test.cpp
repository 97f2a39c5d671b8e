// Hostile remote files: what the CDN sends is read by the record readers, the hash-list reader,
// the update-log reader and the package-version reader. Malformed, truncated, deeply nested,
// wrongly typed and invalid UTF-8 documents must be refused without a crash; huge documents must
// be read or refused without a crash; names that could leave the folder they are joined to
// must never come out of a reader.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "launcher/update/PackageBaseVersion.h"
#include "launcher/update/PreDownloadSwitch.h"
#include "launcher/update/SafeFileName.h"
#include "launcher/update/UpdateLogs.h"
#include "launcher/update/UpdateRecords.h"
#include "launcher/update/VertifyHashList.h"

namespace {

struct Reader {
  const char* name;
  std::function<bool(const std::string&)> read;  // true when the document was accepted
  std::string valid;                             // a document the reader accepts
};

const std::vector<Reader>& readers() {
  static const std::vector<Reader> all = {
      {"base-version record",
       [](const std::string& t) {
         FGameAssetVersionPatchKeyList out;
         return ReadGameAssetVersionJson(t, out);
       },
       R"({"gameVersionList":{"3":{"gameVersionList":{"Game_1.7z":{"zipGameVersion":3,)"
       R"("zipMd5":"0123456789abcdef0123456789abcdef","zipSize":1048576,"bIsSDK":false}}}}})"},
      {"version list",
       [](const std::string& t) {
         FVersionList out;
         return ReadVersionListJson(t, out);
       },
       R"({"versionList":{"0":{"major":1,"minor":0,"revamp":2,"patchKey":3,"patchVersion":4,)"
       R"("bBaseVersion":true}}})"},
      {"pak list",
       [](const std::string& t) {
         FPakFilesMap out;
         return ReadPakFilesMapJson(t, out);
       },
       R"({"pakFilesMap":{"Linux":{"pakFileInfos":[{"fileName":"p.pak","hash":"0123",)"
       R"("fileSize":12}]}}})"},
      {"hash list",
       [](const std::string& t) {
         FVertifyEntryMap out;
         return ReadVertifyHashList(t, out);
       },
       R"({"Game/Content/a.pak":{"md5":"0123456789abcdef0123456789abcdef","zipName":"G.7z"}})"},
      {"update logs",
       [](const std::string& t) {
         std::vector<FUpdateInfo> out;
         return ParseUpdateLogs(t, out);
       },
       R"({"1":{"_incrementId":1,"updateLogVersion":"1.0","updateTime":"1700000000000",)"
       R"("content":[{"language":"en","updateLog":"fixes"}]}})"},
      {"pre-download switch",
       [](const std::string& t) {
         FPreDownloadSwitch out;
         return ReadPreDownloadSwitch(t, out) != EPreDownloadSwitch::NotJson;
       },
       R"({"bOpen":true,"BaseVersion":100003})"},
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
      EXPECT_FALSE(reader.read(c.text)) << reader.name << " accepted: " << c.name;
    }
  }
}

TEST(HostileRemoteInputTest, EveryTruncationOfAValidDocumentIsRefused) {
  for (const auto& reader : readers()) {
    for (std::size_t n = 0; n < reader.valid.size(); ++n) {
      EXPECT_FALSE(reader.read(reader.valid.substr(0, n)))
          << reader.name << " accepted the first " << n << " bytes";
    }
  }
}

TEST(HostileRemoteInputTest, WronglyTypedValuesFailTheTypedReaders) {
  const struct {
    const char* name;
    std::function<bool(const std::string&)> read;
    std::string text;
  } cases[] = {
      {"record: size as text", readers()[0].read,
       R"({"gameVersionList":{"1":{"gameVersionList":{"a.7z":{"zipSize":"big"}}}}})"},
      {"record: size too large", readers()[0].read,
       R"({"gameVersionList":{"1":{"gameVersionList":{"a.7z":{"zipSize":1e400}}}}})"},
      {"record: fraction as version", readers()[0].read,
       R"({"gameVersionList":{"1":{"gameVersionList":{"a.7z":{"zipGameVersion":1.5}}}}})"},
      {"record: list as array", readers()[0].read, R"({"gameVersionList":[1,2]})"},
      {"record: archive entry as text", readers()[0].read,
       R"({"gameVersionList":{"1":{"gameVersionList":{"a.7z":"x"}}}})"},
      {"version list: key not a number", readers()[1].read, R"({"versionList":{"x":{}}})"},
      {"version list: key past int32", readers()[1].read, R"({"versionList":{"4294967296":{}}})"},
      {"version list: patch version as object", readers()[1].read,
       R"({"versionList":{"1":{"patchVersion":{}}}})"},
      {"version list: patch version past int32", readers()[1].read,
       R"({"versionList":{"1":{"patchVersion":2147483648}}})"},
      {"pak list: infos as object", readers()[2].read,
       R"({"pakFilesMap":{"Linux":{"pakFileInfos":{"a":1}}}})"},
      {"pak list: file size negative text", readers()[2].read,
       R"({"pakFilesMap":{"Linux":{"pakFileInfos":[{"fileName":"a.pak","fileSize":"-"}]}}})"},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.read(c.text)) << c.name;

  // The switch only opens on a true "bOpen" and a whole "BaseVersion" that fits 64 bits.
  for (const char* text :
       {R"({"bOpen":true,"BaseVersion":"x"})", R"({"bOpen":true,"BaseVersion":{}})",
        R"({"bOpen":true,"BaseVersion":1e30})", R"({"bOpen":[],"BaseVersion":1})",
        R"({"bOpen":true,"BaseVersion":null})", R"({"bOpen":true})"}) {
    FPreDownloadSwitch out;
    EXPECT_NE(ReadPreDownloadSwitch(text, out), EPreDownloadSwitch::Open) << text;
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
    FString out;
    EXPECT_FALSE(ReadPackageBaseVersion(version, out)) << version;
  }
}

}  // namespace

/*
 * Checks the launcher's shared helpers for paths, addresses, language choice, version comparison,
 * file access, geometry and opening links. Most tests fill the global settings objects, the
 * environment or the current culture, call a static helper and compare its result with a literal
 * value, often through a table of cases. Those inputs are process-wide and are mostly left
 * changed, so a test must set what it reads or start from the default values. Temporary folders
 * stand in for the launcher and game installation wherever files are involved.
 */
#include "launcher/update/CommonFunctionLibrary.h"

#include "engine/core/Log.h"
#include "engine/os/Shell.h"
#include "engine/ui/Localization.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "tests/launcher/update/TempLauncherRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

using L = UCommonFunctionLibrary;

namespace {

// One helper call and the text it must return. The call is stored as a function so that it runs
// inside ExpectPaths, after the test has changed the settings, and not while the table is written.
struct PathCase {
  const char* name;
  std::function<FString()> fn;
  std::string expected;
};

// Uses EXPECT, so a wrong row is reported by its name and the remaining rows still run.
void ExpectPaths(const std::vector<PathCase>& cases) {
  for (const PathCase& c : cases) EXPECT_EQ(c.fn(), c.expected) << c.name;
}

// Sets the locale variables for one scope and restores them afterwards.
class ScopedLocaleEnv {
 public:
  // A null argument removes the variable, while "" sets it to an empty value; the language test
  // needs both.
  ScopedLocaleEnv(const char* language, const char* lcAll, const char* lcMessages,
                  const char* lang) {
    // Must stay in the order of kNames, because the loop pairs the two arrays by index.
    const char* values[] = {language, lcAll, lcMessages, lang};
    for (int i = 0; i < 4; ++i) {
      const char* old = std::getenv(kNames[i]);
      // The old value is copied before set runs, because the pointer from getenv may no longer be
      // valid once the variable changes. nullopt records that the variable was not set at all.
      saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
      set(kNames[i], values[i]);
    }
  }
  ~ScopedLocaleEnv() {
    // A variable that was unset before is removed again and not left behind as an empty one.
    for (int i = 0; i < 4; ++i) set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  static void set(const char* name, const char* value) {
    if (value) {
      // The final 1 makes setenv overwrite an existing value; with 0 it would silently keep the
      // old one.
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> saved_[4];
};

}  // namespace

TEST(CommonFunctionLibrary, GameSidePathsHangOffTheInstallFolder) {
  TempLauncherRoot root;
  GetDeveloperSettings()->SetGameLocation("/games/Marl Game");
  // Folder results differ in their ending: "DownloadingGame/" carries a trailing separator and the
  // staging folders do not. Code that appends a file name has to know which kind it gets.
  ExpectPaths({
      {"downloading", [] { return L::GetDownloadingGameLocation(); },
       "/games/Marl Game/DownloadingGame/"},
      {"installed record", [] { return L::GetGameVersionFilePath(); },
       "/games/Marl Game/BaseVersion.json"},
      {"pre record", [] { return L::GetPreGameVersionFilePath(); },
       "/games/Marl Game/PreDownload/BaseVersion.json"},
      {"staging", [] { return L::GetTempGameFilePath(false); },
       "/games/Marl Game/TempPath/TempGameFiles"},
      {"pre staging", [] { return L::GetTempGameFilePath(true); },
       "/games/Marl Game/TempPrePath/TempPreGameFiles"},
      {"temp record", [] { return L::GetTempGameVersionFilePath(); },
       "/games/Marl Game/TempPath/BaseVersion.json"},
      {"temp pre staging", [] { return L::GetTempPreGameFilePath(); },
       "/games/Marl Game/TempPrePath/TempPreGameFiles"},
      {"temp pre record", [] { return L::GetTempPreGameVersionFilePath(); },
       "/games/Marl Game/TempPrePath/BaseVersion.json"},
  });
  // A trailing "/" on the folder does not double the separator.
  GetDeveloperSettings()->SetGameLocation("/games/Marl Game/");
  EXPECT_EQ(L::GetGameVersionFilePath(), "/games/Marl Game/BaseVersion.json");

  // Without an install folder every game-side path is relative.
  GetDeveloperSettings()->SetGameLocation("");
  ExpectPaths({
      {"staging", [] { return L::GetTempGameFilePath(false); }, "TempPath/TempGameFiles"},
      {"installed record", [] { return L::GetGameVersionFilePath(); }, "BaseVersion.json"},
      {"downloading", [] { return L::GetDownloadingGameLocation(); }, "DownloadingGame/"},
  });

  // The setting names the folder of the pre-download record, so "Next" takes the place of
  // "PreDownload" in the path.
  GetDownloadSettings()->PreDownLoadName = "Next";
  GetDeveloperSettings()->SetGameLocation("/g");
  EXPECT_EQ(L::GetPreGameVersionFilePath(), "/g/Next/BaseVersion.json");
}

TEST(CommonFunctionLibrary, LauncherSidePathsUseTwoDifferentPersistentFolders) {
  TempLauncherRoot root;
  const std::string r = root.root();
  // The two folders differ by one extra "ZelanLauncher" level. Speed caches and temporary patches
  // belong under this one, while the applied patch, its version list and the speed test file
  // belong under the deeper one. Mixing them up still gives a plausible path, so each helper is
  // checked against the right base.
  const std::string pd = r + "/ZelanLauncher/Saved/PersistentDownloadDir";
  const std::string lpd = r + "/ZelanLauncher/ZelanLauncher/Saved/PersistentDownloadDir";
  ExpectPaths({
      {"launcher dir", [] { return L::GetLauncherDir(); }, r},
      {"saved", [] { return L::GetProjectSavedDirectory(); },
       r + "/ZelanLauncher/ZelanLauncher/Saved"},
      {"LPD", [] { return L::ProjectPersistentDownloadDir(); }, lpd},
      {"speed cache", [] { return L::GetCDNSpeedFilePath(); }, pd + "/CDNsSpeed.json"},
      {"game speed cache", [] { return L::GetGameCDNSpeedFilePath(); }, pd + "/GameCDNsSpeed.json"},
      {"speed file", [] { return L::GetLocalNetSpeedTestFilePath(); },
       lpd + "/NetSpeedTestFile.txt"},
      {"patch", [] { return L::GetLocalPatchPath(); }, lpd + "/Launcher/Patch/"},
      {"version list", [] { return L::GetLocalVersionFilePath(); },
       lpd + "/Launcher/Patch/VersionList.json"},
      {"temp patch", [] { return L::GetLocalTempPatchPath(); }, pd + "/Launcher/TempPatch/"},
      {"pre temp patch", [] { return L::GetLocalPreTempPatchPath(); },
       pd + "/Launcher/TempPrePatch/"},
      {"temp version list", [] { return L::GetLocalTempVersionFilePath(); },
       pd + "/Launcher/TempPatch/VersionList.json"},
      {"update log copy", [] { return L::GetLocalTempVersionContentPath(); },
       pd + "/Launcher/TempPatch/OperationLauncherUpdateLog/OperationLauncherUpdateLogGlobal.json"},
  });
}

TEST(CommonFunctionLibrary, RemotePathsFollowTheBranch) {
  TempLauncherRoot root;
  // Both prefixes end in "/", so the expected values below append the file name directly.
  const std::string patches = "Patches/FinalPatch/Global/Default/WindowsNoEditor/Trunk/";
  const std::string packages = "Packages/Global/WindowsNoEditor/Trunk/";
  ExpectPaths({
      {"speed file", [] { return L::GetRemoteCDNSpeedFilePath(); },
       patches + "NetSpeedTestFile.txt"},
      {"version list", [] { return L::GetRemoteGameVersionListUrl(); },
       patches + "VersionList.json"},
      {"package base", [] { return L::GetRemoteCurrentGameVersionUrl(); },
       packages + "PackageBaseVersion.txt"},
      {"base record", [] { return L::GetRemoteGameBaseVersionUrl("1.2.3.4"); },
       packages + "1.2.3.4/BaseVersion.json"},
      {"pre base record", [] { return L::GetRemotePreGameBaseVersionUrl("200001"); },
       packages + "200001/BaseVersion.json"},
      {"hash list", [] { return L::GetRemoteGameHashUrl("1.2.3.4"); },
       packages + "1.2.3.4/Hash.json"},
      {"archive", [] { return L::GetRemoteGameUrl("A.7z", "1.2.3.4"); }, packages + "1.2.3.4/A.7z"},
      {"pre archive", [] { return L::GetRemotePreGameUrl("A.7z", "1.2.3.4"); },
       packages + "1.2.3.4/A.7z"},
      {"game size", [] { return L::GetRemotePreDownLoadGameSizeUrl(); }, packages + "GameSize.txt"},
      {"pre switch", [] { return L::GetRemotePreDownloadVersionFileUrl(); },
       packages + "PreDownloadVersion.json"},
      {"examine", [] { return L::GetExamineModeUrl(); }, packages + "LauncherExamineFile.json"},
  });

  // An empty branch shows that the helpers join their parts differently: the speed file path keeps
  // the separators on both sides and gets "//", while the version list path drops the branch
  // together with its separator.
  GetDownloadSettings()->PakBranch = "";
  EXPECT_EQ(L::GetRemoteCDNSpeedFilePath(),
            "Patches/FinalPatch/Global/Default/WindowsNoEditor//NetSpeedTestFile.txt");
  EXPECT_EQ(L::GetRemoteGameVersionListUrl(),
            "Patches/FinalPatch/Global/Default/WindowsNoEditor/VersionList.json");
  GetDownloadSettings()->PakBranch = "Release";
  EXPECT_EQ(L::GetRemoteGameUrl("B.7z", "9"), "Packages/Global/WindowsNoEditor/Release/9/B.7z");
}

TEST(CommonFunctionLibrary, FullLauncherAddressesStartWithTheCdnBase) {
  TempLauncherRoot root;
  // The base has no trailing "/", so the helpers have to add the separator themselves.
  GetDownloadSettings()->LauncherDownloadCDN = "http://cdn.test/base";
  ExpectPaths({
      {"download", [] { return L::GetLauncherDownloadUrl(); },
       "http://cdn.test/base/Packages/Global/WindowsNoEditor/Trunk/"},
      {"info", [] { return L::GetLauncherInfoCDNUrl(); },
       "http://cdn.test/base/LauncherInfo/Trunk"},
      {"update", [] { return L::GetLauncherUpdateUrl(); },
       "http://cdn.test/base/Patches/FinalPatch/Global/Launcher/Trunk/"},
  });
  // The download address already ends in "/", so the archive name can be appended as it is.
  EXPECT_EQ(L::GetLauncherDownloadUrl() + L::GetLauncherName(),
            "http://cdn.test/base/Packages/Global/WindowsNoEditor/Trunk/ZelanLauncher.7z");
}

TEST(CommonFunctionLibrary, CdnBaseComesFromExamineFlagThenMarkerFiles) {
  struct Case {
    bool examine, marker1, marker2;
    const char* base;
    const char* line;
  } cases[] = {
      {false, false, false, "http://real", "Use RealVersion CDN URL: http://real"},
      {false, true, false, "http://internal1", "Use IntervalVersion CDN URL: http://internal1"},
      {false, false, true, "http://internal2", "Use IntervalVersion CDN URL: http://internal2"},
      {false, true, true, "http://internal1", "Use IntervalVersion CDN URL: http://internal1"},
      {true, true, true, "http://examine", "Examine Mode CDN URL: http://examine"},
      {true, false, false, "http://examine", "Examine Mode CDN URL: http://examine"},
  };
  for (const Case& c : cases) {
    // A new root for each row, so marker files written for one row cannot affect the next.
    TempLauncherRoot root;
    ULauncherDownloadSettings* s = GetDownloadSettings();
    s->LauncherDownloadCDN = "http://real";
    s->LauncherDownloadInternalCDN = "http://internal1";
    s->LauncherDownloadInternalCDN2 = "http://internal2";
    s->LauncherExamineCDNUrl = "http://examine";
    // This address appears in no expected value, so a helper that read the game setting by mistake
    // would fail every row.
    s->GameDownloadInternalCDN = "http://never";
    // One marker is empty and the other has arbitrary text: only the presence of the file counts,
    // not its content.
    if (c.marker1) root.dir().write("ZelanLauncher/Config/IntervalVersion.txt", "");
    if (c.marker2) root.dir().write("ZelanLauncher/Config/IntervalVersion.txt2", "anything");
    L::SetExamineMode(c.examine);
    // Capturing starts after the setup, so the single line expected below comes from GetCDNUrl
    // alone.
    eng::LogCapture cap;
    EXPECT_EQ(L::GetCDNUrl(), c.base);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].category, "LogTemp");
    EXPECT_EQ(cap.lines()[0].level, eng::LogLevel::Log);
    EXPECT_EQ(cap.lines()[0].text, c.line);
  }
}

TEST(CommonFunctionLibrary, GameExistsOnlyWithExecutableAndInstalledRecord) {
  // All four combinations, because either file alone must not count as an installed game.
  struct Case {
    bool exe, record, expected;
  } cases[] = {
      {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    TempLauncherRoot root;
    GetDeveloperSettings()->SetGameLocation(root.path("Game"));
    if (c.exe) root.dir().write("Game/Zelan.exe", "x");
    if (c.record) root.dir().write("Game/BaseVersion.json", "{}");
    EXPECT_EQ(L::IsGameExisted(), c.expected) << c.exe << c.record;
  }
  // A second root without any staged archive, so the first check on archives starts from an empty
  // state.
  TempLauncherRoot root;
  GetDeveloperSettings()->SetGameLocation(root.path("Game"));
  EXPECT_FALSE(L::IsGameZipExisted());
  root.dir().write("Game/TempPath/TempGameFiles/A.7z", "x");
  EXPECT_TRUE(L::IsGameZipExisted());
  // The argument is the game folder, not the staging folder: the archive is found in
  // TempPath/TempGameFiles below it.
  EXPECT_TRUE(L::IsGameZipExistedInTargetPath(root.path("Game")));
  EXPECT_FALSE(L::IsGameZipExistedInTargetPath(root.path("Other")));
}

TEST(CommonFunctionLibrary, OperationsAddressesAndFileNames) {
  TempLauncherRoot root;
  ULauncherDownloadSettings* s = GetDownloadSettings();
  // Name and flag enclose the region in the file name: "Zl" + "Global" + "_Beta". The switch
  // status file is the exception and leaves the flag out.
  s->LauncherName = "Zl";
  s->LauncherFlag = "_Beta";
  ExpectPaths({
      {"notice", [] { return L::GetAnnouncementInfoUrl(); },
       "OperationLauncherNotice/OperationLauncherNoticeZlGlobal_Beta.json"},
      {"social", [] { return L::GetSNSInfoCDNUrl(); },
       "OperationLauncherSocialMedia/OperationLauncherSocialMediaZlGlobal_Beta.json"},
      {"status (no flag)", [] { return L::GetTestCompletionStatusCDNUrl(); },
       "OperationLauncherSwitchStatus/OperationLauncherSwitchStatusZlGlobal.json"},
      {"carousel", [] { return L::GetTurnsImageInfoUrl(); },
       "OperationLauncherHeadImage/OperationLauncherHeadImageZlGlobal_Beta.json"},
      {"update log", [] { return L::GetVersionContentFileName(); },
       "OperationLauncherUpdateLog/OperationLauncherUpdateLogZlGlobal_Beta.json"},
  });

  s->DevOperationsUrl = "https://dev.test";
  s->GlobalOperationsUrl = "http://global.test";
  s->DomesticOperationsUrl = "http://domestic.test";
  // The test flag is decided first and makes the region irrelevant; only without it does
  // bGlobalPak choose between the global and the domestic address.
  struct Case {
    bool test, global;
    const char* expected;
  } cases[] = {{true, true, "https://dev.test"},
               {true, false, "https://dev.test"},
               {false, true, "http://global.test"},
               {false, false, "http://domestic.test"}};
  for (const Case& c : cases) {
    s->IsTestCdnUrl = c.test;
    s->bGlobalPak = c.global;
    EXPECT_EQ(L::GetAnnounmentURL(), c.expected) << c.test << c.global;
  }
}

TEST(CommonFunctionLibrary, InitLanguageMapsTheEnvironmentLocale) {
  TempLauncherRoot root;
  // The variables are tried in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and empty, "C" and
  // "POSIX" values are passed over. So "", "C", "ko_KR.UTF-8", "fr_FR" ends at the third and gives
  // "ko-KR". LANGUAGE may be a list, of which the first entry is used. The encoding and modifier
  // are cut off and "_" becomes "-". A locale without a mapping, such as "de-DE", is logged
  // unchanged but yields "en".
  struct Case {
    const char *language, *lcAll, *lcMessages, *lang;
    const char* locale;  // as logged
    const char* code;
  } cases[] = {
      {nullptr, nullptr, nullptr, "zh_TW.UTF-8", "zh-TW", "zh-Hant"},
      {"zh_Hant_TW:en", nullptr, nullptr, "en_US.UTF-8", "zh-Hant-TW", "zh-Hant"},
      {nullptr, nullptr, nullptr, "zh_CN.UTF-8", "zh-CN", "zh"},
      {nullptr, "ja_JP.UTF-8", "ko_KR.UTF-8", "fr_FR", "ja-JP", "ja"},
      {"", "C", "ko_KR.UTF-8", "fr_FR", "ko-KR", "ko"},
      {nullptr, "POSIX", nullptr, "fr_FR.UTF-8@euro", "fr-FR", "fr"},
      {"jp", nullptr, nullptr, nullptr, "jp", "ja"},
      {"KR", nullptr, nullptr, nullptr, "KR", "ko"},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de-DE", "en"},
      {nullptr, nullptr, nullptr, "C.UTF-8", "", "en"},
      {nullptr, nullptr, nullptr, nullptr, "", "en"},
  };
  for (const Case& c : cases) {
    // Lives until the end of the loop body, so the variables are restored before the next row sets
    // its own.
    ScopedLocaleEnv env(c.language, c.lcAll, c.lcMessages, c.lang);
    eng::LogCapture cap;
    EXPECT_EQ(L::GetInitLanguage(), c.code) << c.locale;
    // For the rows with an empty locale this matches the fixed prefix only, whatever follows it.
    EXPECT_TRUE(cap.contains(std::string("GetCurrentLocale: ") + c.locale)) << c.locale;
  }
}

TEST(CommonFunctionLibrary, CurrentLanguageKnowsFewerPrefixesThanInitLanguage) {
  TempLauncherRoot root;
  // Traditional Chinese is recognised only as "zh-Hant" or "zh-TW" in any letter case.
  // "zh-Hant-TW" therefore falls back to "zh", although GetInitLanguage maps the same locale to
  // "zh-Hant". The short forms "jp" and "kr" also end at "en" here, while GetInitLanguage accepts
  // them.
  const std::pair<const char*, const char*> cases[] = {
      {"en-US", "en"},      {"ja-JP", "ja"},      {"ko-KR", "ko"},   {"zh-Hant", "zh-Hant"},
      {"ZH-tw", "zh-Hant"}, {"zh-Hant-TW", "zh"}, {"zh-Hans", "zh"}, {"fr-CA", "fr"},
      {"jp", "en"},         {"kr", "en"},         {"de", "en"},      {"", "en"},
  };
  for (const auto& [culture, code] : cases) {
    eng::ui::Localization::get().setCurrentLanguage(culture, false);
    EXPECT_EQ(L::GetCurrentLanguage(), code) << culture;
  }
}

TEST(CommonFunctionLibrary, OfficialUrlFillsTheLanguageAndSendsFrenchToTheEnglishHomePage) {
  TempLauncherRoot root;
  // The placeholder appears in lower and upper case to show that both spellings are filled in.
  GetDeveloperSettings()->GlobalOfficalUrl = "https://site.test/%language%/news?l=%LANGUAGE%";
  GetDownloadSettings()->FrenchOfficalUrl = "https://site.test/en/#/home";
  // Both Chinese scripts become "zh-tw" in the address. French does not use the template at all:
  // the separate French address is returned as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"en", "https://site.test/en/news?l=en"},
      {"ja", "https://site.test/ja/news?l=ja"},
      {"zh-Hans", "https://site.test/zh-tw/news?l=zh-tw"},
      {"zh-Hant", "https://site.test/zh-tw/news?l=zh-tw"},
      {"fr-FR", "https://site.test/en/#/home"},
  };
  for (const auto& [culture, url] : cases) {
    eng::ui::Localization::get().setCurrentLanguage(culture, false);
    EXPECT_EQ(L::GetOfficalUrl(), url) << culture;
  }
}

TEST(CommonFunctionLibrary, VersionBasesDivideTowardZero) {
  // Two versions match when their quotients by 100000 are equal: 199999 and 100000 both give 1,
  // but 200000 gives 2. Integer division cuts toward zero, so -99999 and 99999 both give 0 and
  // match; rounding down would give -1 and 0.
  struct Case {
    int32_t current, next;
    bool matched;
  } cases[] = {
      {199999, 100000, true}, {199999, 200000, false},  {100000, 100000, true},   {99999, 0, true},
      {-99999, 99999, true},  {-100000, 100000, false}, {-199999, -100000, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(L::CheckGameVersionMatched(c.current, c.next), c.matched)
        << c.current << " " << c.next;
  }
  EXPECT_EQ(L::GetBaseGameVersion(250001), 2);
  // -150000 / 100000 is cut to -1, where rounding down would give -2.
  EXPECT_EQ(L::GetBaseGameVersion(-150000), -1);
}

TEST(CommonFunctionLibrary, SaveFileWritesSevenBitTextAsBytesAndOtherTextAsUtf16) {
  TempLauncherRoot root;
  // The folders "a/b" do not exist yet, so SaveFile has to create them.
  const std::string ascii = root.path("a/b/ascii.txt");
  ASSERT_TRUE(L::SaveFile(ascii, "abc\r\n"));
  EXPECT_EQ(test::readFile(ascii), "abc\r\n");

  const std::string wide = root.path("wide.txt");
  // The input is UTF-8: C3 A9 is the single character U+00E9, which is above the seven-bit range.
  ASSERT_TRUE(L::SaveFile(wide, "\xC3\xA9"));  // é
  // FF FE is the byte order mark and E9 00 the character in little-endian order. The length 4 is
  // given because the text contains a zero byte, at which a plain C string would end.
  EXPECT_EQ(test::readFile(wide), std::string("\xFF\xFE\xE9\x00", 4));
  EXPECT_EQ(L::LoadFile(wide), "\xC3\xA9");

  const std::string empty = root.path("empty.txt");
  // Empty text counts as seven-bit, so no byte order mark is written and the file has zero bytes.
  ASSERT_TRUE(L::SaveFile(empty, ""));
  EXPECT_EQ(root.dir().size("empty.txt"), 0);

  ASSERT_TRUE(L::SaveFile(ascii, "x"));  // replaces
  EXPECT_EQ(test::readFile(ascii), "x");
  // A missing file is read as empty text, so the return value alone does not tell a caller that
  // the file was absent.
  EXPECT_EQ(L::LoadFile(root.path("missing.txt")), "");
  // A folder in the way of the file cannot be written.
  EXPECT_FALSE(L::SaveFile(root.path("a/b"), "x"));
}

TEST(CommonFunctionLibrary, FileMd5IsLowerHexForFilesAndLeavesOutputAloneWhenMissing) {
  TempLauncherRoot root;
  // A marker value, so that a failed call that clears or overwrites the output would be noticed.
  FString md5 = "unchanged";
  EXPECT_FALSE(L::GetFileMd5(root.path("none.7z"), md5));
  EXPECT_EQ(md5, "unchanged");
  root.dir().write("abc.7z", "abc");
  EXPECT_TRUE(L::GetFileMd5(root.path("abc.7z"), md5));
  EXPECT_EQ(md5, "900150983cd24fb0d6963f7d28e17f72");
  // A file without content is still a success with a digest of its own; only the missing file
  // returns false.
  root.dir().write("empty.7z", "");
  EXPECT_TRUE(L::GetFileMd5(root.path("empty.7z"), md5));
  EXPECT_EQ(md5, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(CommonFunctionLibrary, GeometryInverseUndoesTheRenderTransform) {
  // Rotated by 90 degrees, scaled by 2, moved by (10, 20).
  const FGeometry g{0.0, 2.0, -2.0, 0.0, 10.0, 20.0};
  const FVector2D origin = L::GetGeometryAbsolutePosition(g);
  EXPECT_DOUBLE_EQ(origin.X, 10.0);
  EXPECT_DOUBLE_EQ(origin.Y, 20.0);
  for (const FVector2D local : {FVector2D{0, 0}, FVector2D{3, 4}, FVector2D{-1.5, 7}}) {
    // The forward transform written out: X is built from M00 and M10, Y from M01 and M11, and the
    // offset is added last. The inverse must therefore subtract the offset before undoing the
    // matrix. Local (0, 0) lands exactly on the offset (10, 20).
    const FVector2D absolute{local.X * g.M00 + local.Y * g.M10 + g.Tx,
                             local.X * g.M01 + local.Y * g.M11 + g.Ty};
    const FVector2D back = L::GeometryAbsolutePositionToLocal(g, absolute);
    // Compared with a tolerance because the round trip goes through floating-point arithmetic.
    EXPECT_NEAR(back.X, local.X, 1e-12);
    EXPECT_NEAR(back.Y, local.Y, 1e-12);
  }
  // A default geometry is the identity, so the point comes back unchanged.
  const FVector2D p = L::GeometryAbsolutePositionToLocal(FGeometry{}, FVector2D{5, 6});
  EXPECT_DOUBLE_EQ(p.X, 5.0);
  EXPECT_DOUBLE_EQ(p.Y, 6.0);
}

TEST(CommonFunctionLibrary, LaunchUrlHandsTheAddressToTheDefaultHandlerAsOneArgument) {
  TempLauncherRoot root;
  // The script records its argument count and first argument. It writes to a temporary name and
  // then renames it, so the waiting loop can never read a half-written result.
  const std::string opener = root.dir().write(
      "opener.sh",
      "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
  // Without the execute permission the script could not be started as a program.
  ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
  eng::os::setOpenerProgram(opener);
  // The address contains "#", "?", "&" and a space. Passed through a shell unquoted, it would be
  // split at the space and cut at "&"; the expected count of 1 shows that it arrives whole.
  L::LaunchUrl("https://site.test/en/#/home?a=1&b=2 3");
  const std::string out = opener + ".out";
  // The opener runs as a separate process, so the test polls for its output for up to 500 * 10 ms
  // = 5 s and goes on as soon as there is some.
  for (int i = 0; i < 500 && test::readFile(out).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The opener is a process-wide setting, so it is reset before the check and later code does not
  // start this script.
  eng::os::setOpenerProgram("");
  EXPECT_EQ(test::readFile(out), "1|https://site.test/en/#/home?a=1&b=2 3");
}

// Shared set-up of the self-updater's tests.
//
// ListenerRoot stages a launcher root in a temp folder: the self-updater's project folder is
// "<root>/ZelanLauncherListener/ZelanLauncherListener/" (the engine's root override plays the
// executable's folder), the process gets a private runtime folder (named locks, sockets) and
// config home, and the settings are fresh. RemoteCdn is a loopback CDN with the remote layout of
// the launcher's updates. ListenerTest puts both together with a game mode on its own HTTP
// manager and service, and pumps frames until a state is reached.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analytics/NewQuillSubsystem.h"
#include "analytics/QuillImpl.h"
#include "analytics/QuillStateFile.h"
#include "engine/app/GameInstance.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Config.h"
#include "engine/core/Files.h"
#include "engine/core/Md5.h"
#include "engine/core/Paths.h"
#include "engine/core/Signature.h"
#include "engine/http/Http.h"
#include "engine/os/Process.h"
#include "tests/support/CdnServer.h"
#include "tests/support/TempDir.h"
#include "updater/HttpService.h"
#include "updater/LauncherListenerSettings.h"
#include "updater/ListenerExit.h"
#include "updater/ZelanLauncherListenerGameModeBase.h"

namespace listenertest {

// Sanitizer builds are several times slower; deadlines scale with them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr double kSlow = 5.0;
#else
inline constexpr double kSlow = 1.0;
#endif

class ScopedEnv {
 public:
  ScopedEnv(const char* Name, const std::string& Value) : Name(Name) {
    if (const char* Old = std::getenv(Name)) {
      bHad = true;
      Previous = Old;
    }
    setenv(Name, Value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (bHad) {
      setenv(Name, Previous.c_str(), 1);
    } else {
      unsetenv(Name);
    }
  }

 private:
  const char* Name;
  std::string Previous;
  bool bHad = false;
};

inline std::string MakePrivate(const std::string& Path) {
  eng::files::makeDirs(Path);
  chmod(Path.c_str(), 0700);
  return Path;
}

class ListenerRoot {
 public:
  ListenerRoot()
      : Runtime(MakePrivate(Dir.file("runtime"))),
        RuntimeEnv("XDG_RUNTIME_DIR", Runtime),
        ConfigEnv("XDG_CONFIG_HOME", MakePrivate(Dir.file("config"))) {
    eng::files::makeDirs(Root());
    eng::paths::setProjectName("ZelanLauncherListener");
    eng::paths::setRootOverride(Root() + "/ZelanLauncherListener/");
    eng::resetAllSettingsDefaults();
  }
  ~ListenerRoot() {
    eng::paths::setRootOverride("");
    eng::paths::setProjectName("ZelanLauncher");
    eng::resetAllSettingsDefaults();
  }

  // The launcher root, without a trailing "/".
  std::string Root() const { return Dir.file("root"); }
  std::string Path(const std::string& Relative) const { return Root() + "/" + Relative; }
  std::string Project() const { return Path("ZelanLauncherListener/ZelanLauncherListener"); }
  std::string TempPatch() const { return Project() + "/Saved/PersistentDownloadDir/TempPatch"; }
  std::string Paks() const { return Path("ZelanLauncher/Content/Paks"); }
  std::string Write(const std::string& Relative, const std::string& Bytes) const {
    return Dir.write("root/" + Relative, Bytes);
  }
  // "7-Zip/7z.exe" as the real archiver.
  void InstallSevenZip() const {
    eng::files::makeDirs(Path("7-Zip"));
    ::symlink("/usr/bin/7zz", Path("7-Zip/7z.exe").c_str());
  }

  test::TempDir Dir;

 private:
  std::string Runtime;
  ScopedEnv RuntimeEnv;
  ScopedEnv ConfigEnv;
};

// The remote side of the launcher's updates below a loopback CDN.
class RemoteCdn {
 public:
  RemoteCdn() : Server(Files.path()) {}

  static constexpr const char* kUpdate = "Patches/FinalPatch/Global/Launcher/Trunk/";
  static constexpr const char* kPackages = "Packages/Global/WindowsNoEditor/Trunk/";

  std::string Base() const { return Server.baseUrl() + "/"; }
  std::string UpdatePath(const std::string& Name) const {
    return std::string("/") + kUpdate + Name;
  }
  std::string Write(const std::string& Relative, const std::string& Bytes) const {
    return Files.write(Relative, Bytes);
  }
  std::string WriteUpdate(const std::string& Name, const std::string& Bytes) const {
    return Files.write(std::string(kUpdate) + Name, Bytes);
  }
  // Signs an update file with `Seed` ("<file>.sig" beside it).
  void SignUpdate(const std::string& Name, const std::string& Seed) const {
    std::string Signature;
    ASSERT_TRUE(eng::ed25519Sign(Seed, Files.read(std::string(kUpdate) + Name), Signature));
    Files.write(std::string(kUpdate) + Name + ".sig", Signature);
  }

  test::TempDir Files;
  test::CdnServer Server;
};

// A pak list of one version: {file name, bytes} pairs, written to the CDN with their MD5s.
struct FPak {
  std::string Name;
  std::string Bytes;
};

inline std::string PakListJson(const std::vector<FPak>& Paks) {
  std::string Items;
  for (const FPak& Pak : Paks) {
    if (!Items.empty()) Items += ",";
    Items += "{\"FileName\":\"" + Pak.Name + "\",\"Hash\":\"" + eng::md5Hex(Pak.Bytes) +
             "\",\"FileSize\":" + std::to_string(Pak.Bytes.size()) + "}";
  }
  return "{\"PakFilesMap\":{\"WindowsNoEditor\":{\"PakFileInfos\":[" + Items + "]}}}";
}

struct FVersionEntry {
  FVersionEntry(int32_t InKey, int32_t InMajor, int32_t InMinor, int32_t InRevamp,
                bool bInBase = false, std::string InLauncherMd5 = {},
                std::string InListenerMd5 = {})
      : Key(InKey),
        Major(InMajor),
        Minor(InMinor),
        Revamp(InRevamp),
        bBase(bInBase),
        LauncherMd5(std::move(InLauncherMd5)),
        ListenerMd5(std::move(InListenerMd5)) {}
  int32_t Key;
  int32_t Major, Minor, Revamp;
  bool bBase;
  std::string LauncherMd5;
  std::string ListenerMd5;
};

inline std::string VersionListJson(const std::vector<FVersionEntry>& Entries) {
  std::string Items;
  for (const FVersionEntry& E : Entries) {
    if (!Items.empty()) Items += ",";
    Items += "\"" + std::to_string(E.Key) + "\":{\"Major\":" + std::to_string(E.Major) +
             ",\"Minor\":" + std::to_string(E.Minor) + ",\"Revamp\":" + std::to_string(E.Revamp) +
             ",\"PatchVersion\":" + std::to_string(E.Key) +
             ",\"bBaseVersion\":" + (E.bBase ? "true" : "false") + ",\"LauncherMD5\":\"" +
             E.LauncherMd5 + "\",\"LauncherListenerMD5\":\"" + E.ListenerMd5 + "\"}";
  }
  return "{\"VersionList\":{" + Items + "}}";
}

// A game mode whose screens and quits are observed instead of acted on.
class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    updater::SetForceExitHandler([this] { ++ForcedExits; });
    Settings()->CDN = Cdn.Base();
    Service = updater::UHttpService::Create(&Http);
    Service->SetRequestTimeoutSeconds(static_cast<int32_t>(5 * kSlow));
    GameInstance = std::make_shared<eng::GameInstance>();
  }
  void TearDown() override {
    GameMode.reset();
    Service.reset();
    Http.shutdown();
    updater::SetForceExitHandler({});
  }

  updater::ULauncherListenerSettings* Settings() { return updater::GetListenerSettings(); }

  // Makes the game mode (after the test's own set-up of the root, the CDN and the settings).
  template <class T = updater::AZelanLauncherListenerGameModeBase>
  T& MakeGameMode() {
    auto Made = std::make_unique<T>();
    T& Ref = *Made;
    Made->SetGameInstance(GameInstance);
    Made->SetHttpService(Service);
    GameMode = std::move(Made);
    return Ref;
  }

  // Begins play with the launcher's command line for an installed patch version.
  void Start(const std::string& CommandLine) {
    eng::CommandLine::set(CommandLine);
    if (!GameMode) MakeGameMode();
    GameMode->BeginPlay();
  }

  // Ticks the game mode until `Done` or the deadline; true when it was reached.
  bool PumpUntil(const std::function<bool()>& Done, double Seconds = 20.0) {
    const auto End =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds * kSlow);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > End) return false;
      GameMode->Tick(0.f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool PumpUntilFinished(double Seconds = 30.0) {
    return PumpUntil([this] { return GameMode->bRunFinished; }, Seconds);
  }
  // A few more frames after the end, so that late deliveries would show.
  void PumpFrames(int Frames) {
    for (int i = 0; i < Frames; ++i) {
      GameMode->Tick(0.f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  ListenerRoot Root;
  RemoteCdn Cdn;
  eng::http::Manager Http;
  std::shared_ptr<updater::UHttpService> Service;
  std::shared_ptr<eng::GameInstance> GameInstance;
  std::unique_ptr<updater::AZelanLauncherListenerGameModeBase> GameMode;
  int ForcedExits = 0;
};

}  // namespace listenertest

// zl-release-builder: makes the CDN tree, the operations files and the launcher configuration of
// a release (ReleaseBuilder.h).
//
//   zl-release-builder game --files DIR --out CDN --version V [--previous V0] [--split FOLDER]...
//                           [--publish | --pre-download]
//   zl-release-builder publish --out CDN --version V
//   zl-release-builder pre-download --out CDN --version V
//   zl-release-builder launcher --out CDN [--root STAGED_ROOT] [--patch-version N]
//   zl-release-builder operations --out DIR --url URL
//   zl-release-builder demo-files --out DIR --game-exe EXE [--data-mib N] [--variant 1|2]
//   zl-release-builder configure-launcher --root STAGED_ROOT --cdn URL [--cdn URL]...
//                           --ops-url URL --game-dir DIR [--patch-version N]
//                           [--update-public-key BASE64] [--required-bytes N]
//   zl-release-builder demo --out CDN --game-exe EXE --ops-url URL [--data-mib N]
//                           [--root STAGED_ROOT] [--work DIR] [--next none|pre-download|publish]
// Common options: --branch B (default Trunk), --launcher-name N (default Demo), --launcher-flag F.
//
// "demo" does it all for the demo: the game files of version 100001 (the demo game and N MiB of
// data, default 50) built and published, version 100002 (one data file changed, one added)
// built as the next version (--next: not offered, offered as the pre-download, or published),
// the common files, the launcher tree and the operations files below CDN/Operations.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Paths.h"
#include "engine/core/Strings.h"
#include "tools/release-builder/ReleaseBuilder.h"

namespace {

struct Args {
  std::string command;
  std::multimap<std::string, std::string> values;
  std::string get(const std::string& k, const std::string& def = "") const {
    auto it = values.find(k);
    return it == values.end() ? def : it->second;
  }
  std::vector<std::string> all(const std::string& k) const {
    std::vector<std::string> out;
    for (auto [a, b] = values.equal_range(k); a != b; ++a) out.push_back(a->second);
    return out;
  }
  bool has(const std::string& k) const { return values.count(k) > 0; }
};

int fail(const std::string& why) {
  std::fprintf(stderr, "zl-release-builder: %s\n", why.c_str());
  return 1;
}

bool number(const std::string& text, int64_t& out) {
  return eng::parseInt64(text, out);
}

void printArchives(const std::string& version, const std::vector<release::BuiltArchive>& list) {
  for (const auto& a : list) {
    std::printf("  %s/%s  %lld bytes  md5 %s%s\n", version.c_str(), a.name.c_str(),
                static_cast<long long>(a.size), a.md5.c_str(),
                a.reused ? "  (unchanged, reused)" : "");
  }
}

bool buildGame(const std::string& files, const std::string& out, const std::string& version,
               const std::string& previous, const std::vector<std::string>& split,
               std::string& error) {
  release::GameVersionOptions o;
  o.filesDir = files;
  o.cdnRoot = out;
  o.version = version;
  o.previousVersion = previous;
  o.splitFolders = split;
  std::vector<release::BuiltArchive> built;
  if (!release::buildGameVersion(o, built, error)) return false;
  std::printf("Game version %s:\n", version.c_str());
  printArchives(version, built);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (argc < 2) return fail("no command (see the header of ReleaseBuilderMain.cpp)");
  a.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string k = argv[i];
    if (k.rfind("--", 0) != 0) return fail("unexpected argument " + k);
    if (k == "--publish" || k == "--pre-download") {
      a.values.emplace(k, "1");
    } else if (i + 1 < argc) {
      a.values.emplace(k, argv[++i]);
    } else {
      return fail("no value for " + k);
    }
  }
  release::LauncherNames names;
  names.branch = a.get("--branch", names.branch);
  names.launcherName = a.get("--launcher-name", names.launcherName);
  names.launcherFlag = a.get("--launcher-flag", names.launcherFlag);
  release::useLauncherNames(names);

  std::string error;
  const std::string out = a.get("--out");
  int64_t patch = 100001;
  if (a.has("--patch-version") && !number(a.get("--patch-version"), patch)) {
    return fail("--patch-version needs a number");
  }

  if (a.command == "game") {
    if (out.empty() || !a.has("--files") || !a.has("--version")) {
      return fail("game needs --files, --out and --version");
    }
    const std::string v = a.get("--version");
    if (!buildGame(a.get("--files"), out, v, a.get("--previous"), a.all("--split"), error) ||
        (a.has("--publish") && !release::publishGameVersion(out, v, error)) ||
        (a.has("--pre-download") && !release::openPreDownload(out, v, error))) {
      return fail(error);
    }
    return 0;
  }
  if (a.command == "publish" || a.command == "pre-download") {
    if (out.empty() || !a.has("--version")) return fail(a.command + " needs --out and --version");
    const bool ok = a.command == "publish"
                        ? release::publishGameVersion(out, a.get("--version"), error)
                        : release::openPreDownload(out, a.get("--version"), error);
    return ok ? 0 : fail(error);
  }
  if (a.command == "launcher") {
    if (out.empty()) return fail("launcher needs --out");
    return release::writeCommonFiles(out, error) &&
                   release::writeLauncherTree(out, a.get("--root"), static_cast<int32_t>(patch),
                                              "/usr/bin/7zz", error)
               ? 0
               : fail(error);
  }
  if (a.command == "operations") {
    if (out.empty() || !a.has("--url")) return fail("operations needs --out and --url");
    return release::writeOperations(out, a.get("--url"), error) ? 0 : fail(error);
  }
  int64_t mib = 50;
  if (a.has("--data-mib") && !number(a.get("--data-mib"), mib)) {
    return fail("--data-mib needs a number");
  }
  if (a.command == "demo-files") {
    int64_t variant = 1;
    if (out.empty() || !a.has("--game-exe")) return fail("demo-files needs --out and --game-exe");
    if (a.has("--variant") && !number(a.get("--variant"), variant)) return fail("bad --variant");
    return release::makeDemoGameFiles(out, a.get("--game-exe"), mib, static_cast<int>(variant),
                                      error)
               ? 0
               : fail(error);
  }
  if (a.command == "configure-launcher") {
    release::LauncherConfig c;
    c.cdnUrls = a.all("--cdn");
    c.opsUrl = a.get("--ops-url");
    c.gameDir = a.get("--game-dir");
    c.patchVersion = static_cast<int32_t>(patch);
    c.names = names;
    c.updatePublicKey = a.get("--update-public-key");
    if (a.has("--required-bytes") && !number(a.get("--required-bytes"), c.requiredDiskSpace)) {
      return fail("--required-bytes needs a number");
    }
    if (!a.has("--root") || c.cdnUrls.empty() || c.gameDir.empty()) {
      return fail("configure-launcher needs --root, --cdn and --game-dir");
    }
    return release::configureLauncher(a.get("--root"), c, error) ? 0 : fail(error);
  }
  if (a.command == "demo") {
    if (out.empty() || !a.has("--game-exe") || !a.has("--ops-url")) {
      return fail("demo needs --out, --game-exe and --ops-url");
    }
    const std::string work = a.get("--work", out + ".work");
    const std::string next = a.get("--next", "pre-download");
    const std::vector<std::string> split = {"Zelan/Content/Paks"};
    const std::string v1 = eng::paths::join(work, "100001"), v2 = eng::paths::join(work, "100002");
    const bool ok =
        release::makeDemoGameFiles(v1, a.get("--game-exe"), mib, 1, error) &&
        buildGame(v1, out, "100001", "", split, error) &&
        release::publishGameVersion(out, "100001", error) &&
        release::makeDemoGameFiles(v2, a.get("--game-exe"), mib, 2, error) &&
        buildGame(v2, out, "100002", "100001", split, error) &&
        (next != "pre-download" || release::openPreDownload(out, "100002", error)) &&
        (next != "publish" || release::publishGameVersion(out, "100002", error)) &&
        release::writeCommonFiles(out, error) &&
        release::writeLauncherTree(out, a.get("--root"), static_cast<int32_t>(patch),
                                   "/usr/bin/7zz", error) &&
        release::writeOperations(eng::paths::join(out, "Operations"), a.get("--ops-url"), error);
    if (!ok) return fail(error);
    std::printf("Release tree: %s (current game version 100001, next 100002: %s)\n", out.c_str(),
                next.c_str());
    return 0;
  }
  return fail("unknown command " + a.command);
}

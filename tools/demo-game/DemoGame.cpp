/*
 * Reads the demo game's options, settles its paths, and keeps the record that doubles as its
 * memory between runs. recordStart() appends one line and returns how many there are;
 * maybeRequestRestart() compares that count with the option, so a new process knows which start it
 * is without other state.
 */
#include "tools/demo-game/DemoGame.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/core/Strings.h"

namespace demogame {
namespace {

// "--name N", "--name=N" and "-name=N": the value of option `name`, advancing `i` past it.
std::optional<std::string> optionValue(const std::vector<std::string>& args, std::size_t& i,
                                       std::string_view name) {
  const std::string& a = args[i];
  for (std::string_view prefix : {"--", "-"}) {
    std::string key = std::string(prefix) + std::string(name);
    if (eng::istartsWith(a, key + "=")) return a.substr(key.size() + 1);
  }
  // The form with a separate value exists for two dashes only. As the last argument the name has
  // no value and is not matched.
  if (eng::iequals(a, "--" + std::string(name)) && i + 1 < args.size()) return args[++i];
  return std::nullopt;
}

// Leaves `out` alone on failure, so with 10 from the environment "--seconds=abc" still means 10.
bool parseSeconds(const std::string& text, std::optional<double>& out) {
  double v = 0;
  if (!eng::parseDouble(text, v) || v < 0) return false;
  out = v;
  return true;
}

bool parseCount(const std::string& text, int& out) {
  int64_t v = 0;
  if (!eng::parseInt64(text, v) || v < 0 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  // The environment goes first so that the arguments below overwrite it; among repeated arguments
  // the last valid one wins.
  if (const char* s = std::getenv("ZL_DEMO_GAME_SECONDS")) parseSeconds(s, o.seconds);
  if (const char* s = std::getenv("ZL_DEMO_GAME_RESTARTS")) parseCount(s, o.restarts);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (eng::iequals(a, "--headless") || eng::iequals(a, "-nullrhi")) {
      o.headless = true;
    } else if (auto v = optionValue(args, i, "seconds")) {
      parseSeconds(*v, o.seconds);
    } else if (auto r = optionValue(args, i, "restarts")) {
      parseCount(*r, o.restarts);
    }
  }
  return o;
}

std::string gameDir() {
  return eng::paths::executableDir();
}

std::string savedDir() {
  return gameDir() + "Zelan/Saved/";
}

std::string recordPath() {
  // An empty variable counts as unset. The override moves the record only: the restart request
  // stays in the saved folder.
  if (const char* p = std::getenv("ZL_DEMO_GAME_RECORD"); p && *p) return p;
  return savedDir() + "DemoGameArgs.jsonl";
}

std::string restartRequestPath() {
  return savedDir() + "AutoRestart.tmp";
}

bool runsHeadless(const Options& options) {
  if (options.headless) return true;
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  if (qpa && eng::istartsWith(qpa, "offscreen")) return true;
  if (qpa && eng::istartsWith(qpa, "minimal")) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return !(x && *x) && !(w && *w);
}

int recordStart(const std::vector<std::string>& argv, bool window) {
  const std::string path = recordPath();
  eng::files::makeDirs(eng::paths::getPath(path));
  char cwd[4096] = {};
  nlohmann::json line = {{"pid", static_cast<int64_t>(getpid())},
                         {"argv", argv},
                         {"cwd", getcwd(cwd, sizeof cwd) ? cwd : ""},
                         {"window", window}};
  {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out) return 0;
    // Without indentation the dump stays on one line, newlines in arguments being escaped, so one
    // start is one line. The replace handler keeps argument bytes that are not valid UTF-8 from
    // throwing.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    if (!out.flush()) return 0;
  }
  std::ifstream in(path, std::ios::binary);
  int lines = 0;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty()) ++lines;
  }
  return lines;
}

bool maybeRequestRestart(const Options& options, int startsSoFar) {
  // With restarts = 2, starts 1 and 2 leave the file and start 3 does not. A count of 0 means the
  // record failed, and then no restart is asked for.
  if (startsSoFar <= 0 || startsSoFar > options.restarts) return false;
  eng::files::makeDirs(savedDir());
  std::ofstream out(restartRequestPath(), std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out << "restart\n");
}

}  // namespace demogame

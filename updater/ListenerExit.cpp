#include "updater/ListenerExit.h"

#include <cstdio>
#include <cstdlib>

#include "engine/app/App.h"
#include "engine/app/GameInstance.h"

namespace updater {

namespace {
std::function<void()>& Handler() {
  static std::function<void()> Installed;
  return Installed;
}
}  // namespace

void ForceExit() {
  if (Handler()) {
    Handler()();
    return;
  }
  std::fflush(nullptr);
  std::_Exit(0);
}

void SetForceExitHandler(std::function<void()> NewHandler) {
  Handler() = std::move(NewHandler);
}

void RequestQuit(eng::GameInstance* Instance) {
  if (Instance && Instance->app()) {
    Instance->requestExit();
    return;
  }
  if (Instance) Instance->requestExit();
  if (eng::App* Live = eng::App::current()) Live->requestExit();
}

}  // namespace updater

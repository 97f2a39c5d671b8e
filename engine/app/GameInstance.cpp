#include "engine/app/GameInstance.h"

#include "engine/app/App.h"
#include "engine/core/Log.h"

namespace eng {

GameInstance::~GameInstance() {
  // Only the base part is alive here, so this is GameInstance::shutdown(): the subsystems are
  // deinitialised even when the program forgot to shut down.
  if (initialized_ && !shutDown_) GameInstance::shutdown();
  if (app_ && app_->gameInstance() == this) app_ = nullptr;
  // Subsystems die in reverse order of creation, like their deinitialisation.
  while (!subsystems_.empty()) subsystems_.pop_back();
}

bool GameInstance::canAddSubsystem() const {
  if (initialized_) {
    ZL_LOG(LogEngine, Error, "addSubsystem after init: subsystems are created before init");
    return false;
  }
  return true;
}

void GameInstance::adopt(std::shared_ptr<GameInstanceSubsystem> subsystem) {
  subsystem->gameInstance_ = this;
  subsystems_.push_back(std::move(subsystem));
}

void GameInstance::init() {
  if (initialized_) return;
  initialized_ = true;
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->initialize();
}

void GameInstance::shutdown() {
  if (!initialized_ || shutDown_) return;
  shutDown_ = true;
  for (size_t i = subsystems_.size(); i-- > 0;) subsystems_[i]->deinitialize();
  timers_.clearAllTimers();
}

void GameInstance::requestExit() {
  exitRequested_ = true;
  if (app_) app_->requestExit();
}

}  // namespace eng

// The program's game instance and its subsystems.
//
// A GameInstance is the one long-lived object of a program; the program owns it as a
// std::shared_ptr and attaches it to the App, which then ticks its TimerManager every frame.
//
// Subsystems: addSubsystem<T>() before init() creates one T (a GameInstanceSubsystem) owned by
// the game instance through a std::shared_ptr; one per class. init() of the base initialises
// them in the order they were added, so a derived init() that calls GameInstance::init() first
// finds them all initialised. shutdown() deinitialises them in reverse order and then clears
// every timer. The subsystem objects stay alive until the game instance is destroyed, so a
// pointer taken from getSubsystem() stays valid for the game instance's life.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/app/TimerManager.h"

namespace eng {

class App;
class GameInstance;

class GameInstanceSubsystem {
 public:
  virtual ~GameInstanceSubsystem() = default;

  // Called once by GameInstance::init(), in the order the subsystems were added.
  virtual void initialize() {}
  // Called once by GameInstance::shutdown(), in reverse order.
  virtual void deinitialize() {}

  GameInstance* getGameInstance() const { return gameInstance_; }

 private:
  friend class GameInstance;
  GameInstance* gameInstance_ = nullptr;
};

class GameInstance : public std::enable_shared_from_this<GameInstance> {
 public:
  GameInstance() = default;
  // Shuts down first when init() ran and shutdown() did not.
  virtual ~GameInstance();
  GameInstance(const GameInstance&) = delete;
  GameInstance& operator=(const GameInstance&) = delete;

  // Creates the subsystem of class T (once; a second call returns the first object). Only before
  // init(): afterwards it logs an error and returns nullptr.
  template <class T>
  T* addSubsystem() {
    static_assert(std::is_base_of_v<GameInstanceSubsystem, T>);
    if (T* existing = getSubsystem<T>()) return existing;
    if (!canAddSubsystem()) return nullptr;
    auto created = std::make_shared<T>();
    T* raw = created.get();
    adopt(std::move(created));
    return raw;
  }

  // The subsystem of class T (or derived from T), nullptr when there is none.
  template <class T>
  T* getSubsystem() const {
    for (const auto& s : subsystems_) {
      if (auto* p = dynamic_cast<T*>(s.get())) return p;
    }
    return nullptr;
  }
  template <class T>
  std::shared_ptr<T> getSubsystemShared() const {
    for (const auto& s : subsystems_) {
      if (auto p = std::dynamic_pointer_cast<T>(s)) return p;
    }
    return nullptr;
  }

  // Initialises every subsystem in the order they were added. Runs once.
  virtual void init();
  // Deinitialises the subsystems in reverse order and clears every timer. Runs once, after init().
  virtual void shutdown();
  bool isInitialized() const { return initialized_; }
  bool isShutDown() const { return shutDown_; }

  TimerManager& timers() { return timers_; }

  // Asks the attached App to leave its loop after the current frame.
  void requestExit();
  bool exitRequested() const { return exitRequested_; }

  // The App this game instance is attached to (nullptr when none).
  App* app() const { return app_; }

 private:
  friend class App;
  bool canAddSubsystem() const;
  void adopt(std::shared_ptr<GameInstanceSubsystem> subsystem);

  std::vector<std::shared_ptr<GameInstanceSubsystem>> subsystems_;
  TimerManager timers_;
  App* app_ = nullptr;
  bool initialized_ = false;
  bool shutDown_ = false;
  bool exitRequested_ = false;
};

}  // namespace eng

/*
 * Follows a game instance and its subsystems through their life cycle by having small recorder
 * classes append to one shared call list, which tests compare as a whole. The order exercised is
 * add, init, shutdown, destroy. The list outlives the tests, so a test that reads it clears it
 * first.
 */
#include "engine/app/GameInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace eng {
namespace {

std::vector<std::string> gCalls;

// Subsystems are looked up by class, so the char parameter turns one template into distinct
// classes that can be registered side by side.
template <char Name>
struct Recorder : GameInstanceSubsystem {
  void initialize() override {
    gCalls.push_back(std::string("init ") + Name);
    // Sampled inside initialize() to show that the owner is set before this call, not at some
    // later point.
    sawOwner = getGameInstance() != nullptr;
  }
  void deinitialize() override { gCalls.push_back(std::string("deinit ") + Name); }
  ~Recorder() override { gCalls.push_back(std::string("destroy ") + Name); }
  bool sawOwner = false;
};
using A = Recorder<'a'>;
using B = Recorder<'b'>;
using C = Recorder<'c'>;

TEST(GameInstanceTest, SubsystemsInitialiseInOrderAndDeinitialiseInReverse) {
  gCalls.clear();
  auto gi = std::make_shared<GameInstance>();
  A* a = gi->addSubsystem<A>();
  gi->addSubsystem<B>();
  gi->addSubsystem<C>();
  EXPECT_EQ(gi->addSubsystem<A>(), a);  // one per class
  EXPECT_EQ(gi->getSubsystem<A>(), a);
  EXPECT_EQ(a->getGameInstance(), gi.get());
  EXPECT_NE(gi->getSubsystemShared<B>(), nullptr);

  gi->init();
  gi->init();  // runs once
  EXPECT_TRUE(a->sawOwner);
  gi->shutdown();
  gi->shutdown();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"init a", "init b", "init c", "deinit c", "deinit b",
                                              "deinit a"}));
  // Subsystems stay alive after shutdown until the game instance goes.
  EXPECT_EQ(gi->getSubsystem<A>(), a);
  gCalls.clear();
  gi.reset();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"destroy c", "destroy b", "destroy a"}));
}

TEST(GameInstanceTest, DestroyingWithoutShutdownStillDeinitialises) {
  gCalls.clear();
  {
    GameInstance gi;
    gi.addSubsystem<A>();
    gi.init();
  }
  EXPECT_EQ(gCalls, (std::vector<std::string>{"init a", "deinit a", "destroy a"}));
}

TEST(GameInstanceTest, AddingASubsystemAfterInitIsRefused) {
  GameInstance gi;
  gi.init();
  LogCapture cap;
  EXPECT_EQ(gi.addSubsystem<B>(), nullptr);
  EXPECT_EQ(gi.getSubsystem<B>(), nullptr);
  EXPECT_TRUE(cap.contains("addSubsystem after init"));
}

TEST(GameInstanceTest, ShutdownClearsTheTimers) {
  GameInstance gi;
  gi.init();
  int calls = 0;
  TimerHandle h = gi.timers().setTimer([&] { ++calls; }, 1.f, true);
  gi.shutdown();
  // Five seconds would cover five periods of the looping timer, so zero calls means it was
  // removed, not merely not yet due.
  gi.timers().tick(5.0);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(gi.timers().isTimerActive(h));
}

}  // namespace
}  // namespace eng

/*
 * Checks the global pass that ticks registered objects, using probes that log their names and can
 * run a hook. Probes register on construction and leave on destruction, so creation order sets
 * tick order.
 */
#include "engine/app/Tickable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
namespace {

struct Probe : Tickable {
  Probe(std::string n, std::vector<std::string>& log) : name(std::move(n)), log(log) {}
  void tick(float) override {
    // Logged before the hook runs, since the hook may destroy this probe.
    log.push_back(name);
    if (onTick) onTick();
  }
  bool isTickable() const override { return enabled; }

  std::string name;
  std::vector<std::string>& log;
  std::function<void()> onTick;
  bool enabled = true;
};

TEST(TickableTest, TicksInRegistrationOrderAndSkipsDisabledObjects) {
  std::vector<std::string> log;
  Probe a("a", log), b("b", log), c("c", log);
  b.enabled = false;
  tickAllTickables(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST(TickableTest, ObjectsDestroyedDuringAPassAreNotTickedAndNewOnesWaitForTheNextPass) {
  std::vector<std::string> log;
  auto first = std::make_unique<Probe>("first", log);
  auto victim = std::make_unique<Probe>("victim", log);
  auto self = std::make_unique<Probe>("self", log);
  std::unique_ptr<Probe> late;
  first->onTick = [&] {
    victim.reset();
    // Without the guard, the second pass would replace the late probe by a newer one that has to
    // wait again.
    if (!late) late = std::make_unique<Probe>("late", log);
  };
  self->onTick = [&] { self.reset(); };
  const size_t before = tickableCount();
  tickAllTickables(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "self"}));
  // Two probes died and one was added, so the count drops by one.
  EXPECT_EQ(tickableCount(), before - 2 + 1);
  log.clear();
  tickAllTickables(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

}  // namespace
}  // namespace eng

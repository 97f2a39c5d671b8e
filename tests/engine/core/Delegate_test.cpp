/*
 * Checks a single-target callback and an ordered list of callbacks, covering calls, removal and
 * changes made from inside a running call. Results are gathered in local strings, counters or
 * vectors that the handlers capture by reference, so the final comparison shows which handlers ran
 * and in what order. Weakly bound handlers capture raw pointers while a separate shared_ptr owns
 * the object; resetting that owner is what ends the binding.
 */
#include "engine/core/Delegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(Delegate, BoundUnboundAndDefaultResult) {
  eng::Delegate<int(int, const std::string&)> d;
  EXPECT_FALSE(d.isBound());
  // With no target, execute returns a value-initialised result: 0 here, and an empty string for
  // the std::string delegate below.
  EXPECT_EQ(d.execute(1, "x"), 0);
  EXPECT_FALSE(d.executeIfBound(1, "x"));

  d.bind([](int a, const std::string& s) { return a + int(s.size()); });
  EXPECT_TRUE(d.isBound());
  EXPECT_EQ(d.execute(2, "abc"), 5);
  EXPECT_TRUE(d.executeIfBound(2, "abc"));

  d.unbind();
  EXPECT_FALSE(d.isBound());
  d.bind(nullptr);
  EXPECT_FALSE(d.isBound());

  eng::Delegate<std::string()> s;
  EXPECT_EQ(s.execute(), "");
}

TEST(Delegate, WeakBindingEndsWithItsOwner) {
  auto owner = std::make_shared<int>(7);
  eng::Delegate<int()> d;
  // The lambda holds a raw pointer on purpose: capturing the shared_ptr would keep the int alive,
  // and owner.reset() below would not end the binding.
  d.bindWeak(owner, [raw = owner.get()] { return *raw; });
  EXPECT_TRUE(d.isBound());
  EXPECT_EQ(d.execute(), 7);
  owner.reset();
  EXPECT_FALSE(d.isBound());
  EXPECT_EQ(d.execute(), 0);
  EXPECT_FALSE(d.executeIfBound());

  // An empty owner counts as already expired, so the target is not callable even though it
  // captures nothing.
  d.bindWeak(std::shared_ptr<int>(), [] { return 1; });
  EXPECT_FALSE(d.isBound());
}

TEST(Delegate, TargetMayRebindItsOwnDelegate) {
  eng::Delegate<void()> d;
  std::string log;
  d.bind([&] {
    log += "first;";
    d.bind([&] { log += "second;"; });
    log += "still running;";  // captured state of the replaced target is still alive
  });
  d.execute();
  d.execute();
  EXPECT_EQ(log, "first;still running;second;");
}

TEST(MulticastDelegate, CallsInOrderAndRemovesByHandle) {
  eng::MulticastDelegate<int> m;
  std::vector<std::string> calls;
  EXPECT_FALSE(m.isBound());
  const eng::DelegateHandle h1 = m.add([&](int v) { calls.push_back("a" + std::to_string(v)); });
  const eng::DelegateHandle h2 = m.add([&](int v) { calls.push_back("b" + std::to_string(v)); });
  EXPECT_TRUE(h1.isValid());
  EXPECT_NE(h1, h2);
  EXPECT_FALSE(m.add(nullptr).isValid());
  m.broadcast(1);
  EXPECT_TRUE(m.remove(h1));
  EXPECT_FALSE(m.remove(h1));
  // A default handle matches no entry, just like the handle already removed above.
  EXPECT_FALSE(m.remove(eng::DelegateHandle{}));
  m.broadcast(2);
  m.clear();
  EXPECT_FALSE(m.isBound());
  m.broadcast(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "b2"}));

  eng::DelegateHandle h = h2;
  h.reset();
  EXPECT_FALSE(h.isValid());
}

TEST(MulticastDelegate, WeakHandlersSkippedAndPrunedWhenOwnerGone) {
  eng::MulticastDelegate<> m;
  std::vector<std::string> calls;
  auto widget = std::make_shared<std::string>("widget");
  auto other = std::make_shared<std::string>("other");
  m.addWeak(widget, [&, w = widget.get()] { calls.push_back(*w); });
  m.addWeak(other, [&, o = other.get()] { calls.push_back(*o); });
  m.broadcast();
  widget.reset();
  m.broadcast();
  EXPECT_TRUE(m.isBound());
  other.reset();
  // No broadcast has run since other was reset, so isBound must look at whether owners are alive,
  // not just at whether the list has entries.
  EXPECT_FALSE(m.isBound());
  m.broadcast();
  EXPECT_EQ(calls, (std::vector<std::string>{"widget", "other", "other"}));
}

TEST(MulticastDelegate, RemoveAllTakesEveryHandlerOfOneOwner) {
  eng::MulticastDelegate<> m;
  std::string calls;
  auto a = std::make_shared<int>(0);
  auto b = std::make_shared<int>(0);
  m.addWeak(a, [&] { calls += "a1"; });
  m.addWeak(b, [&] { calls += "b"; });
  m.addWeak(a, [&] { calls += "a2"; });
  m.add([&] { calls += "free"; });
  EXPECT_EQ(m.removeAll(a.get()), 2u);
  // The ownerless "free" handler does not match a null owner and stays in the list.
  EXPECT_EQ(m.removeAll(nullptr), 0u);
  m.broadcast();
  EXPECT_EQ(calls, "bfree");
}

TEST(MulticastDelegate, HandlersChangingTheListDuringBroadcast) {
  eng::MulticastDelegate<> m;
  std::string calls;
  // Declared before the first handler because that lambda captures it by reference; it gets its
  // value when "c" is added.
  eng::DelegateHandle hc;
  m.add([&] {
    calls += "a";
    m.remove(hc);                    // removed before its turn: not called
    m.add([&] { calls += "new"; });  // first called by the next broadcast
  });
  m.add([&] { calls += "b"; });
  hc = m.add([&] { calls += "c"; });
  m.broadcast();
  EXPECT_EQ(calls, "ab");
  calls.clear();
  m.broadcast();  // "a" adds one more handler, which this broadcast does not reach
  // "c" went in the first broadcast, which also appended one "new". This round calls that one and
  // appends a second, so "new" appears once.
  EXPECT_EQ(calls, "abnew");
}

TEST(MulticastDelegate, HandlerMayClearOrDestroyTheDelegate) {
  std::string calls;
  {
    eng::MulticastDelegate<> m;
    m.add([&] {
      calls += "a";
      m.clear();
    });
    m.add([&] { calls += "b"; });
    m.broadcast();
    EXPECT_FALSE(m.isBound());
  }
  EXPECT_EQ(calls, "a");

  calls.clear();
  auto owned = std::make_unique<eng::MulticastDelegate<>>();
  auto gone = std::make_shared<int>(0);
  owned->addWeak(gone, [&] { calls += "x"; });
  owned->add([&] {
    calls += "a";
    owned.reset();  // the delegate dies in the middle of its broadcast
  });
  owned->add([&] { calls += "b"; });
  gone.reset();  // an expired handler makes the broadcast prune afterwards
  owned->broadcast();
  EXPECT_EQ(calls, "a");
  EXPECT_EQ(owned, nullptr);
}

TEST(MulticastDelegate, CopiesAreIndependent) {
  eng::MulticastDelegate<> m;
  std::string calls;
  const eng::DelegateHandle h = m.add([&] { calls += "a"; });
  eng::MulticastDelegate<> copy = m;
  // The handle issued by m also identifies the copied entry. Removing it here leaves m's entry, so
  // the two broadcasts add a single "a".
  copy.remove(h);
  m.broadcast();
  copy.broadcast();
  EXPECT_EQ(calls, "a");

  eng::MulticastDelegate<> moved = std::move(m);
  moved.broadcast();
  EXPECT_EQ(calls, "aa");
}

}  // namespace

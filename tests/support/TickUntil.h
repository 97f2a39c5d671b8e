// The frame loop of a test: runs `tick` like a frame (about every 2 ms) until `done` holds.
//
//   ASSERT_TRUE(test::tickUntil([&] { manager.tick(0.016f); }, [&] { return out.done; }));
//
// `done` is checked after each frame; false when it still does not hold after `seconds` (a
// generous deadline, not a limit the test measures). Runs on the calling thread.
#pragma once

#include <chrono>
#include <thread>

namespace test {

template <class Tick, class Done>
bool tickUntil(Tick&& tick, Done&& done, double seconds = 15) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    tick();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

}  // namespace test

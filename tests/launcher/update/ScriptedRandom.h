// A random source that plays back a table of draws (tests only).
//
// Each Rand15() returns the next value of the table; running past its end fails the test and
// returns 0. used() tells how many draws were taken.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "launcher/update/RandomSource.h"

class FScriptedRandom : public IRandomSource {
 public:
  FScriptedRandom() = default;
  explicit FScriptedRandom(std::vector<int> draws) : Draws(std::move(draws)) {}

  int Rand15() override {
    if (Next >= Draws.size()) {
      ADD_FAILURE() << "random source ran out of scripted draws";
      return 0;
    }
    return Draws[Next++];
  }
  std::size_t used() const { return Next; }

 private:
  std::vector<int> Draws;
  std::size_t Next = 0;
};

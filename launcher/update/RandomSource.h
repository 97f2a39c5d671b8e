// The random source of the CDN choice.
//
// Every random draw of the update engine goes through IRandomSource so that tests can script the
// values. Rand15() returns a value from 0 to 32767, like the C runtime's rand() masked with 0x7FFF.
// FStdRandomSource is the process default; it calls rand() and is meant for the main thread.
#pragma once

#include <cstdlib>

class IRandomSource {
 public:
  virtual ~IRandomSource() = default;
  // A value from 0 to 32767.
  virtual int Rand15() = 0;
};

class FStdRandomSource : public IRandomSource {
 public:
  int Rand15() override { return std::rand() & 0x7FFF; }
};

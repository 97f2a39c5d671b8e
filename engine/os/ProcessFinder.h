// ProcessFinder: a search for one process name that is repeated, pass after pass, by a watcher.
//
// findProcesses() reads the name of every process in /proc on every call. A watcher that looks
// for one name once a second, while that process is not running, spends most of its passes
// reading the same names again. A finder remembers which pids were not the name it looks for and
// reads only what is new: each pass lists /proc (one directory read) and reads the name of a pid
// it sees for the first or second time; a pid seen on two passes in a row under another name is
// not read again. Every `fullPassEvery`-th pass reads every name, so a process that later runs
// another program under its own pid (a wrapper that execs the game, a pid taken over after the
// pid numbers wrapped) is found on that pass at the latest. Pids that left /proc are forgotten.
// The second read of a new pid covers a fork whose child had not yet run its program when the
// first pass saw it.
//
// find() gives what findProcesses(name) gives (ignoring ASCII case, zombies left out, ascending
// pid), except for a process that changed its program after it was known: that one only appears
// at the next full pass.
//
// Threads: one finder belongs to one thread. The source (how pids are listed and named) can be
// replaced for tests; the default reads /proc.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/os/Process.h"

namespace eng::os {

class ProcessFinder {
 public:
  struct Source {
    std::function<std::vector<int>()> listPids;  // the pids of /proc, any order
    std::function<std::string(int)> nameOf;      // the name of a live process, empty otherwise
  };
  // The pids and names of this machine's /proc.
  static Source procSource();

  explicit ProcessFinder(std::string name, int fullPassEvery = 30, Source source = procSource());

  // One pass: the live processes with the name, in ascending pid order.
  std::vector<ProcessInfo> find();

  // Names read so far (for measurements and tests).
  uint64_t namesRead() const { return namesRead_; }

 private:
  struct Known {
    uint32_t pass = 0;       // the last pass that saw the pid
    uint8_t timesOther = 0;  // passes in a row that read another name (at most 2)
  };

  const std::string name_;
  const uint32_t fullPassEvery_;
  Source source_;
  uint32_t pass_ = 0;
  uint64_t namesRead_ = 0;
  std::unordered_map<int, Known> known_;
};

}  // namespace eng::os

#include "engine/os/ProcessFinder.h"

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "engine/core/Strings.h"

namespace eng::os {

namespace {

std::vector<int> procPids() {
  std::vector<int> pids;
  DIR* dir = ::opendir("/proc");
  if (!dir) return pids;
  while (dirent* e = ::readdir(dir)) {
    int pid = 0;
    bool digits = e->d_name[0] != '\0';
    for (const char* p = e->d_name; *p && digits; ++p) {
      if (*p < '0' || *p > '9' || pid > (INT_MAX - 9) / 10) {
        digits = false;
      } else {
        pid = pid * 10 + (*p - '0');
      }
    }
    if (digits && pid > 0) pids.push_back(pid);
  }
  ::closedir(dir);
  return pids;
}

}  // namespace

ProcessFinder::Source ProcessFinder::procSource() {
  return Source{&procPids, [](int pid) { return processName(pid); }};
}

ProcessFinder::ProcessFinder(std::string name, int fullPassEvery, Source source)
    : name_(std::move(name)),
      fullPassEvery_(static_cast<uint32_t>(std::max(1, fullPassEvery))),
      source_(std::move(source)) {}

std::vector<ProcessInfo> ProcessFinder::find() {
  ++pass_;
  const bool full = (pass_ - 1) % fullPassEvery_ == 0;
  std::vector<ProcessInfo> found;
  for (const int pid : source_.listPids()) {
    Known& k = known_[pid];
    const bool seenLastPass = k.pass == pass_ - 1 && k.pass != 0;
    if (!seenLastPass) k.timesOther = 0;  // new, or back after a gap: another process
    k.pass = pass_;
    if (!full && k.timesOther >= 2) continue;
    std::string name = source_.nameOf(pid);
    ++namesRead_;
    if (!name.empty() && iequals(name, name_)) {
      k.timesOther = 0;
      found.push_back({pid, std::move(name)});
    } else if (k.timesOther < 2) {
      ++k.timesOther;
    }
  }
  std::erase_if(known_, [this](const auto& entry) { return entry.second.pass != pass_; });
  std::sort(found.begin(), found.end(),
            [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
  return found;
}

}  // namespace eng::os

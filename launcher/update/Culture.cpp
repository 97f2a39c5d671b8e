/*
 * Guards one function-local string with one mutex, so reading and replacing it never overlap.
 */
#include "launcher/update/Culture.h"

#include <mutex>
#include <utility>

namespace eng::culture {
namespace {

std::mutex& cultureMutex() {
  static std::mutex m;
  return m;
}

std::string& cultureName() {
  static std::string name = "en";
  return name;
}

}  // namespace

std::string GetCurrentCultureName() {
  std::lock_guard<std::mutex> lock(cultureMutex());
  // The copy is made before the lock is released.
  return cultureName();
}

void SetCurrentCultureName(std::string name) {
  std::lock_guard<std::mutex> lock(cultureMutex());
  cultureName() = std::move(name);
}

}  // namespace eng::culture

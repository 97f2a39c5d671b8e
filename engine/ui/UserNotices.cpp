#include "engine/ui/UserNotices.h"

#include <memory>
#include <mutex>
#include <set>

namespace eng::ui {
namespace {

struct NoticeState {
  std::mutex mutex;
  std::shared_ptr<UserNoticeListener> listener;
  std::vector<UserNotice> held;
  std::set<std::string> told;
};

NoticeState& state() {
  static NoticeState* s = new NoticeState();  // never destroyed: threads may post during exit
  return *s;
}

}  // namespace

void postUserNotice(std::string key, std::string text) {
  NoticeState& s = state();
  std::shared_ptr<UserNoticeListener> listener;
  UserNotice notice{std::move(key), std::move(text)};
  {
    std::lock_guard lock(s.mutex);
    if (!s.told.insert(notice.key).second) return;
    listener = s.listener;
    if (!listener) {
      if (s.held.size() >= kMaxHeldNotices) s.held.erase(s.held.begin());
      s.held.push_back(std::move(notice));
      return;
    }
  }
  (*listener)(notice);
}

void setUserNoticeListener(UserNoticeListener listener) {
  NoticeState& s = state();
  std::vector<UserNotice> held;
  std::shared_ptr<UserNoticeListener> installed;
  {
    std::lock_guard lock(s.mutex);
    if (!listener) {
      s.listener.reset();
      return;
    }
    s.listener = std::make_shared<UserNoticeListener>(std::move(listener));
    installed = s.listener;
    held.swap(s.held);
  }
  for (const UserNotice& n : held) (*installed)(n);
}

std::vector<UserNotice> heldUserNotices() {
  NoticeState& s = state();
  std::lock_guard lock(s.mutex);
  return s.held;
}

void resetUserNotices() {
  NoticeState& s = state();
  std::lock_guard lock(s.mutex);
  s.listener.reset();
  s.held.clear();
  s.told.clear();
}

}  // namespace eng::ui

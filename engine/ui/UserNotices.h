// UserNotices: failures the user must be told about that arise outside any widget, such as a
// project folder that cannot be written. The code that meets one posts a notice; the main
// window's tips panel installs the listener and shows each notice as a tip.
//
// Notices posted while no listener is installed are held (at most kMaxHeldNotices, the oldest
// dropped first) and handed to the next listener when it is installed, in the order they were
// posted; a notice whose key was posted before is dropped, so a failure met on every frame is
// told once.
//
// Threads: any thread may post; the listener runs on the posting thread (the launcher posts on
// the main thread) and on the thread that installs it, outside the module's lock, so it may post
// again or remove itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace eng::ui {

struct UserNotice {
  std::string key;   // what the notice is about, e.g. "SavedNotWritable"; told once per key
  std::string text;  // the text for the user, already localised
};

inline constexpr std::size_t kMaxHeldNotices = 16;

// Posts a notice (dropped when its key was posted before).
void postUserNotice(std::string key, std::string text);

using UserNoticeListener = std::function<void(const UserNotice&)>;
// Installs the listener and hands it the held notices at once; an empty one removes it.
void setUserNoticeListener(UserNoticeListener listener);

// The held notices (not yet shown), oldest first.
std::vector<UserNotice> heldUserNotices();
// Tests: forgets the listener, the held notices and the keys told.
void resetUserNotices();

}  // namespace eng::ui

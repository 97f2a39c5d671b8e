// Delegates: single-cast Delegate<R(A...)> and MulticastDelegate<A...>.
//
// A delegate holds std::function targets. A target may be bound weakly to a std::shared_ptr
// owner: the delegate keeps only a weak_ptr, treats the target as unbound once the owner is gone
// and keeps the owner alive (locked) while its target runs.
//
// Threads: a delegate is not synchronised; bind, add, remove and broadcast it from one thread at
// a time (in practice the main thread). Handlers run on the thread that executes or broadcasts.
//
// Callback order: a broadcast calls the handlers in the order they were added. It walks a copy of
// the handler list, so a handler may add or remove handlers (or clear the delegate) while it
// runs: handlers added during a broadcast are first called by the next broadcast, and a handler
// removed during a broadcast is not called afterwards in that broadcast. A handler may even
// destroy the delegate itself; the rest of that broadcast is then skipped.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

namespace detail {
// One id space for every delegate, so a handle can never match a handler of another delegate.
inline uint64_t nextDelegateId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

// Names one handler of a MulticastDelegate. Id 0 means "no handler".
struct DelegateHandle {
  uint64_t id = 0;

  bool isValid() const { return id != 0; }
  void reset() { id = 0; }
  friend bool operator==(const DelegateHandle&, const DelegateHandle&) = default;
};

template <class Signature>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
 public:
  using Function = std::function<R(A...)>;

  Delegate() = default;
  explicit Delegate(Function fn) { bind(std::move(fn)); }

  void bind(Function fn) {
    fn_ = fn ? std::make_shared<const Function>(std::move(fn)) : nullptr;
    owner_.reset();
    weak_ = false;
  }

  // Binds `fn`, which stays callable only while `owner` lives. A null owner leaves it unbound.
  template <class T>
  void bindWeak(const std::shared_ptr<T>& owner, Function fn) {
    if (!owner || !fn) {
      unbind();
      return;
    }
    fn_ = std::make_shared<const Function>(std::move(fn));
    owner_ = std::shared_ptr<const void>(owner);
    weak_ = true;
  }

  void unbind() {
    fn_.reset();
    owner_.reset();
    weak_ = false;
  }

  bool isBound() const { return fn_ && (!weak_ || !owner_.expired()); }

  // Calls the target; an unbound delegate returns R{} (nothing for void).
  R execute(A... args) const {
    std::shared_ptr<const Function> fn = fn_;  // the target may rebind this delegate
    std::shared_ptr<const void> keep;
    if (weak_) keep = owner_.lock();
    if (!fn || (weak_ && !keep)) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R{};
      }
    }
    return (*fn)(std::forward<A>(args)...);
  }

  // Calls the target when bound; true when it was called.
  bool executeIfBound(A... args) const {
    std::shared_ptr<const Function> fn = fn_;
    std::shared_ptr<const void> keep;
    if (weak_) keep = owner_.lock();
    if (!fn || (weak_ && !keep)) return false;
    (*fn)(std::forward<A>(args)...);
    return true;
  }

 private:
  std::shared_ptr<const Function> fn_;
  std::weak_ptr<const void> owner_;
  bool weak_ = false;
};

template <class... A>
class MulticastDelegate {
 public:
  using Function = std::function<void(A...)>;

  MulticastDelegate() = default;
  // A copy gets its own handler list with the same handles.
  MulticastDelegate(const MulticastDelegate& other) { copyFrom(other); }
  MulticastDelegate& operator=(const MulticastDelegate& other) {
    if (this != &other) {
      clear();
      copyFrom(other);
    }
    return *this;
  }
  MulticastDelegate(MulticastDelegate&& other) noexcept : list_(std::move(other.list_)) {}
  MulticastDelegate& operator=(MulticastDelegate&& other) noexcept {
    if (this != &other) {
      clear();
      list_ = std::move(other.list_);
    }
    return *this;
  }
  ~MulticastDelegate() { clear(); }

  // Adds a handler; an empty function is not added and gives an invalid handle.
  DelegateHandle add(Function fn) {
    if (!fn) return {};
    auto e = std::make_shared<Entry>();
    e->id = detail::nextDelegateId();
    e->fn = std::move(fn);
    mutableList().push_back(e);
    return DelegateHandle{e->id};
  }

  // Adds a handler that is skipped, and pruned, once `owner` is gone. removeAll(owner.get())
  // removes it too.
  template <class T>
  DelegateHandle addWeak(const std::shared_ptr<T>& owner, Function fn) {
    if (!owner || !fn) return {};
    auto e = std::make_shared<Entry>();
    e->id = detail::nextDelegateId();
    e->fn = std::move(fn);
    e->owner = std::shared_ptr<const void>(owner);
    e->ownerKey = static_cast<const void*>(owner.get());
    e->weak = true;
    mutableList().push_back(e);
    return DelegateHandle{e->id};
  }

  // Removes the handler of `handle`; true when there was one.
  bool remove(DelegateHandle handle) {
    if (!handle.isValid() || !list_) return false;
    return eraseIf(*list_, [&](const Entry& e) { return e.id == handle.id; }) > 0;
  }

  // Removes every handler added with addWeak for this owner; returns how many.
  std::size_t removeAll(const void* owner) {
    if (!owner || !list_) return 0;
    return eraseIf(*list_, [&](const Entry& e) { return e.weak && e.ownerKey == owner; });
  }

  void clear() {
    if (!list_) return;
    for (auto& e : *list_) e->removed = true;
    list_->clear();
  }

  // True when some handler would be called.
  bool isBound() const {
    return list_ && std::any_of(list_->begin(), list_->end(),
                                [](const auto& e) { return !e->weak || !e->owner.expired(); });
  }

  void broadcast(A... args) const {
    // Holding the list keeps it valid even when a handler destroys this delegate.
    const std::shared_ptr<List> list = list_;
    if (!list) return;
    const List snapshot = *list;
    bool expired = false;
    for (const auto& e : snapshot) {
      if (e->removed) continue;
      std::shared_ptr<const void> keep;
      if (e->weak) {
        keep = e->owner.lock();
        if (!keep) {
          expired = true;
          continue;
        }
      }
      // Handlers receive the arguments as lvalues: every handler sees the same values.
      e->fn(args...);
    }
    if (expired) {
      eraseIf(*list, [](const Entry& e) { return e.weak && e.owner.expired(); });
    }
  }

 private:
  struct Entry {
    uint64_t id = 0;
    Function fn;
    std::weak_ptr<const void> owner;
    const void* ownerKey = nullptr;
    bool weak = false;
    bool removed = false;  // set when taken out of the list, seen by running broadcasts
  };
  using List = std::vector<std::shared_ptr<Entry>>;

  template <class Pred>
  static std::size_t eraseIf(List& list, Pred pred) {
    std::size_t n = 0;
    for (auto& e : list) {
      if (!e->removed && pred(*e)) {
        e->removed = true;
        ++n;
      }
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return e->removed; }),
               list.end());
    return n;
  }

  List& mutableList() {
    if (!list_) list_ = std::make_shared<List>();
    return *list_;
  }

  void copyFrom(const MulticastDelegate& other) {
    if (!other.list_) return;
    List& mine = mutableList();
    for (const auto& e : *other.list_) mine.push_back(std::make_shared<Entry>(*e));
  }

  // Shared with running broadcasts only; never shared between two delegates.
  std::shared_ptr<List> list_;
};

}  // namespace eng

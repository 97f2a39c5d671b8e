// Insertion-ordered maps.
//
// OrderedMap keeps entries in first-insertion order: putting an existing key replaces its value
// and keeps its place; erasing keeps the order of the others. Lookups are hashed. CiMap is the
// string-keyed form whose keys compare and hash ignoring ASCII case (the first spelling of a key
// is kept). Not thread-safe: guard it like any container.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Strings.h"

namespace eng {

template <typename K, typename V, typename Hash = std::hash<K>, typename Eq = std::equal_to<K>>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;
  using List = std::list<value_type>;
  using iterator = typename List::iterator;
  using const_iterator = typename List::const_iterator;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> init) {
    for (const auto& kv : init) put(kv.first, kv.second);
  }
  OrderedMap(const OrderedMap& o) : entries_(o.entries_) { reindex(); }
  OrderedMap(OrderedMap&& o) noexcept = default;
  OrderedMap& operator=(const OrderedMap& o) {
    if (this != &o) {
      entries_ = o.entries_;
      reindex();
    }
    return *this;
  }
  OrderedMap& operator=(OrderedMap&& o) noexcept = default;

  // Inserts or replaces; returns the stored value.
  template <typename KK, typename VV>
  V& put(KK&& key, VV&& value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      it->second->second = std::forward<VV>(value);
      return it->second->second;
    }
    entries_.emplace_back(K(std::forward<KK>(key)), V(std::forward<VV>(value)));
    auto last = std::prev(entries_.end());
    index_.emplace(last->first, last);
    return last->second;
  }

  // Returns the value of key, inserting a default-constructed one at the end when absent.
  template <typename KK>
  V& operator[](KK&& key) {
    auto it = index_.find(key);
    if (it != index_.end()) return it->second->second;
    entries_.emplace_back(K(std::forward<KK>(key)), V());
    auto last = std::prev(entries_.end());
    index_.emplace(last->first, last);
    return last->second;
  }

  template <typename KK>
  V* find(const KK& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second->second;
  }
  template <typename KK>
  const V* find(const KK& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second->second;
  }
  // The stored spelling of a key, or nullptr.
  template <typename KK>
  const K* findKey(const KK& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second->first;
  }
  template <typename KK>
  bool contains(const KK& key) const {
    return index_.find(key) != index_.end();
  }
  // Removes key; returns whether it was there.
  template <typename KK>
  bool erase(const KK& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    auto listIt = it->second;
    index_.erase(it);
    entries_.erase(listIt);
    return true;
  }
  iterator erase(iterator pos) {
    index_.erase(pos->first);
    return entries_.erase(pos);
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() {
    index_.clear();
    entries_.clear();
  }

  std::vector<K> keys() const {
    std::vector<K> r;
    r.reserve(entries_.size());
    for (const auto& kv : entries_) r.push_back(kv.first);
    return r;
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  // Equal when the same keys map to equal values, in any order.
  friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
    if (a.size() != b.size()) return false;
    for (const auto& kv : a.entries_) {
      const V* v = b.find(kv.first);
      if (!v || !(*v == kv.second)) return false;
    }
    return true;
  }

 private:
  void reindex() {
    index_.clear();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) index_.emplace(it->first, it);
  }

  List entries_;
  std::unordered_map<K, iterator, Hash, Eq> index_;
};

// String-keyed, case-insensitive, insertion-ordered map.
template <typename V>
using CiMap = OrderedMap<std::string, V, CiHash, CiEqual>;

}  // namespace eng

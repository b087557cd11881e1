#pragma once
// A keyed collection: items in the order they were added, each findable by a
// text key. Keys compare without regard to ASCII letter case unless the
// collection is made case-sensitive (distinct field values must keep
// "Forest" and "forest" apart; document file names need not).

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/Error.h"

namespace quarnel {

template <class T>
class KeyedCollection {
 public:
  explicit KeyedCollection(bool caseSensitiveKeys = false) : caseSensitive_(caseSensitiveKeys) {}

  // A key already present is error 457, and the collection stays unchanged.
  void Add(std::string key, T item) {
    if (Find(key) >= 0) {
      throw host::Error(457, "Collection", "This key is already associated with an element of this collection");
    }
    entries_.emplace_back(std::move(key), std::move(item));
  }
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  // Item by position (0-based) or by key; absent: error 9 / error 5.
  const T& Item(int32_t index) const {
    if (index < 0 || index >= Count()) throw host::Error(host::err::SubscriptOutOfRange, "Collection");
    return entries_[index].second;
  }
  const T& Item(std::string_view key) const {
    const int32_t i = Find(key);
    if (i < 0) throw host::Error(host::err::InvalidArgument, "Collection");
    return entries_[i].second;
  }
  const std::string& Key(int32_t index) const {
    if (index < 0 || index >= Count()) throw host::Error(host::err::SubscriptOutOfRange, "Collection");
    return entries_[index].first;
  }
  bool CaseSensitive() const { return caseSensitive_; }

 private:
  int32_t Find(std::string_view key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (SameKey(entries_[i].first, key)) return static_cast<int32_t>(i);
    }
    return -1;
  }
  bool SameKey(std::string_view a, std::string_view b) const {
    if (caseSensitive_) return a == b;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
  }

  bool caseSensitive_;
  std::vector<std::pair<std::string, T>> entries_;
};

// True when the collection holds an item under key, compared as the
// collection compares its keys; never fails.
template <class T>
bool CheckCollectionForKey(const KeyedCollection<T>& collection, std::string_view key) {
  try {
    (void)collection.Item(key);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace quarnel

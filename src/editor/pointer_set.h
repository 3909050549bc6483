// A set of object pointers for one command on many objects: open addressing in one array, so that
// a million objects cost 16 MB and a lookup a multiplication and a probe or two.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace zefkon {

class TZefObj;

class PointerSet {
 public:
  explicit PointerSet(std::size_t expected = 0) { Reserve(expected); }
  template <class Range>
  explicit PointerSet(const Range& objects) {
    Reserve(static_cast<std::size_t>(std::size(objects)));
    for (const auto& o : objects) Insert(o);
  }
  // True when o was not in the set yet.
  bool Insert(const TZefObj* o) {
    if (!o) return false;
    if (2 * (size_ + 1) > table_.size()) Grow();
    const TZefObj*& slot = SlotOf(o);
    if (slot) return false;
    slot = o;
    ++size_;
    return true;
  }
  bool Contains(const TZefObj* o) const {
    if (!o || table_.empty()) return false;
    return const_cast<PointerSet*>(this)->SlotOf(o) != nullptr;
  }
  std::size_t Size() const { return size_; }

 private:
  void Reserve(std::size_t n) {
    std::size_t capacity = 16;
    while (capacity < 2 * n) capacity *= 2;
    table_.assign(capacity, nullptr);
    shift_ = 64 - std::countr_zero(capacity);
  }
  void Grow() {
    std::vector<const TZefObj*> old;
    old.swap(table_);
    Reserve(old.size());  // twice the old capacity
    size_ = 0;
    for (const TZefObj* o : old)
      if (o) Insert(o);
  }
  const TZefObj*& SlotOf(const TZefObj* o) {
    std::size_t k = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(o) * 0x9E3779B97F4A7C15ull) >> shift_);
    while (table_[k] && table_[k] != o) k = (k + 1) & (table_.size() - 1);
    return table_[k];
  }
  std::vector<const TZefObj*> table_;
  std::size_t size_ = 0;
  int shift_ = 60;
};

}  // namespace zefkon

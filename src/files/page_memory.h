// Working memory of reads: taken straight from the system, given back whole or kept for the next read.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace zefkon {

// Large blocks are mapped from the system rather than taken from the heap: their pages cost
// nothing until they are touched (so a table may be sized once for the most the file could
// need), nothing zero-fills them in advance, and they are returned to the system when freed
// instead of staying with the heap. Small blocks come from the heap. Throws std::bad_alloc.
// With largePages a block is made of whole large pages: a few hundred times fewer faults to fill
// it, at the price of up to one large page more memory than it touches. With keep, a mapped
// block given back stays with the thread for its next block of the same kind (every page of a
// fresh block costs a fault when first written; reading a plan again would pay them all again);
// a thread keeps at most two.
void* TakePages(std::size_t bytes, bool largePages = true, bool keep = false);
void GivePagesBack(void* p, std::size_t bytes, bool largePages = true, bool keep = false) noexcept;
// The part [p, p + bytes) of a block of large pages, not touched yet, gets small pages when
// touched: for the end of a table that fills only part of its last large page.
void UseSmallPages(void* p, std::size_t bytes) noexcept;

// Lets the heap keep some freed memory at its top instead of giving it all back at once: a plan
// closed and opened again (or the next plan) then fills pages it already has instead of
// faulting in fresh ones, a quarter of a warm read. Set once per process; later calls do nothing.
void KeepHeapTopForNextRead() noexcept;

// A fixed-capacity array of plain entries over such a block. Appending beyond the capacity
// throws std::bad_alloc, so a wrong bound is a read fault, never an overrun.
template <class T>
class PageArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  PageArray() = default;
  explicit PageArray(std::size_t capacity, bool largePages = true, bool keep = false)
      : capacity_(capacity), large_(largePages), keep_(keep) {
    if (capacity_ > 0) data_ = static_cast<T*>(TakePages(capacity_ * sizeof(T), large_, keep_));
  }
  PageArray(PageArray&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)),
        size_(std::exchange(o.size_, 0)),
        capacity_(std::exchange(o.capacity_, 0)),
        large_(o.large_),
        keep_(o.keep_) {}
  PageArray& operator=(PageArray&& o) noexcept {
    if (this != &o) {
      Release();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      capacity_ = std::exchange(o.capacity_, 0);
      large_ = o.large_;
      keep_ = o.keep_;
    }
    return *this;
  }
  PageArray(const PageArray&) = delete;
  PageArray& operator=(const PageArray&) = delete;
  ~PageArray() { Release(); }

  void push_back(const T& v) {
    if (size_ == capacity_) throw std::bad_alloc();
    data_[size_++] = v;
  }
  // Makes n entries usable without writing them; only the pages they fill get touched.
  void resize_uninitialized(std::size_t n) {
    if (n > capacity_) throw std::bad_alloc();
    size_ = n;
  }
  void shrink_size(std::size_t n) { size_ = n < size_ ? n : size_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t k) { return data_[k]; }
  const T& operator[](std::size_t k) const { return data_[k]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

 private:
  void Release() noexcept {
    if (data_) GivePagesBack(data_, capacity_ * sizeof(T), large_, keep_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
  bool large_ = true, keep_ = false;
};

}  // namespace zefkon

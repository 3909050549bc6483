// Working memory of reads, mapped from the system for large blocks and kept for the next read where asked.
#include "files/page_memory.h"

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace zefkon {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif
#else
constexpr bool kMapLargeBlocks = true;
#endif

// Under AddressSanitizer every block comes from the heap, so that the sanitizer watches its edges.
constexpr std::size_t kMapFrom = 256 * 1024;
constexpr std::size_t kLargePage = 2 * 1024 * 1024;

bool Mapped(std::size_t bytes) { return kMapLargeBlocks && bytes >= kMapFrom; }

constexpr std::size_t kSmallPage = 4096;

// Mapped blocks are whole pages of their size.
std::size_t MappedLength(std::size_t bytes, bool large) {
  const std::size_t page = large ? kLargePage : kSmallPage;
  return (bytes + page - 1) / page * page;
}

// Blocks given back with keep stay with their thread as address ranges, their memory given back.
// A kept block is lent out whole, to a request of the same kind and at most its length.
class KeptBlocks {
 public:
  void* Take(std::size_t length, bool large) {
    for (Block& b : kept_)
      if (b.p && b.large == large && b.length >= length)
        for (Block& l : lent_)
          if (!l.p) {
            l = std::exchange(b, Block{});
            return l.p;
          }
    return nullptr;
  }
  // The length of p when it was lent from here, else 0.
  std::size_t Returned(void* p) {
    for (Block& l : lent_)
      if (l.p == p) return std::exchange(l, Block{}).length;
    return 0;
  }
  void Keep(void* p, std::size_t length, bool large) {
    // The memory goes back to the system now, the addresses stay: a plan that has been read
    // holds no more than it needs, and the next read refills the block's pages as it writes them
    // (a large page at a time) instead of mapping and aligning a new block.
    ::madvise(p, length, MADV_DONTNEED);
    Block* slot = &kept_[0];
    for (Block& b : kept_)
      if (!b.p || b.length < slot->length) slot = &b;
    if (slot->p) ::munmap(slot->p, slot->length);
    *slot = {p, length, large};
  }
  ~KeptBlocks() {
    for (Block& b : kept_)
      if (b.p) ::munmap(b.p, b.length);
  }

 private:
  struct Block {
    void* p = nullptr;
    std::size_t length = 0;
    bool large = false;
  };
  Block kept_[2], lent_[4];
};

KeptBlocks& Kept() {
  thread_local KeptBlocks kept;
  return kept;
}

}  // namespace

void* TakePages(std::size_t bytes, bool largePages, bool keep) {
  if (bytes == 0) bytes = 1;
  if (!Mapped(bytes)) return ::operator new(bytes);
  const std::size_t length = MappedLength(bytes, largePages);
  if (keep)
    if (void* kept = Kept().Take(length, largePages)) return kept;
  if (!largePages) {
    void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    return mapped;
  }
  // Filling a block page by page costs a fault for every 4 KiB, and faults are what a first
  // read pays most for; large pages fill the block with a few hundred times fewer, even where
  // a table sized for the most a file could need is filled only in part. So a block is made of
  // whole large pages and starts on a large-page boundary. Only the touched large pages take
  // memory, and all of it goes back with the block.
  void* mapped =
      ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* p = static_cast<char*>(mapped);
  const std::size_t head = (kLargePage - reinterpret_cast<std::uintptr_t>(p) % kLargePage) % kLargePage;
  if (head > 0) ::munmap(p, head);
  if (kLargePage > head) ::munmap(p + head + length, kLargePage - head);
  p += head;
#ifdef MADV_HUGEPAGE
  ::madvise(p, length, MADV_HUGEPAGE);
#endif
  return p;
}

void GivePagesBack(void* p, std::size_t bytes, bool largePages, bool keep) noexcept {
  if (!p) return;
  if (bytes == 0) bytes = 1;
  if (!Mapped(bytes)) {
    ::operator delete(p);
    return;
  }
  const std::size_t lent = Kept().Returned(p);
  const std::size_t length = lent ? lent : MappedLength(bytes, largePages);
  if (keep)
    Kept().Keep(p, length, largePages);
  else
    ::munmap(p, length);
}

void UseSmallPages(void* p, std::size_t bytes) noexcept {
#ifdef MADV_NOHUGEPAGE
  if (!kMapLargeBlocks || bytes == 0) return;
  const auto from = reinterpret_cast<std::uintptr_t>(p) / kSmallPage * kSmallPage;
  ::madvise(reinterpret_cast<void*>(from), reinterpret_cast<std::uintptr_t>(p) + bytes - from, MADV_NOHUGEPAGE);
#endif
}

void KeepHeapTopForNextRead() noexcept {
#if defined(__GLIBC__) && defined(M_TOP_PAD)
  // 16 MB: what a plan of 100,000 tracks allocates from the heap besides its objects. It only
  // stays resident once it has been used.
  static const bool kept = ::mallopt(M_TOP_PAD, 16 << 20) != 0;
  (void)kept;
#endif
}

}  // namespace zefkon

// Working memory of a single read, mapped from the system for large blocks.
#include "files/page_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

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
constexpr std::size_t kLargePage = 2 * 1024 * 1024, kSmallPage = 4096;

bool Mapped(std::size_t bytes) { return kMapLargeBlocks && bytes >= kMapFrom; }

}  // namespace

void* TakePages(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (!Mapped(bytes)) return ::operator new(bytes);
  // A large block starts on a large-page boundary, so that none of it falls back to small pages.
  const std::size_t used = (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
  const std::size_t slack = bytes >= kLargePage ? kLargePage : 0;
  void* mapped =
      ::mmap(nullptr, used + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* p = static_cast<char*>(mapped);
  if (slack > 0) {
    const std::size_t head = (kLargePage - reinterpret_cast<std::uintptr_t>(p) % kLargePage) % kLargePage;
    if (head > 0) ::munmap(p, head);
    if (slack > head) ::munmap(p + head + used, slack - head);
    p += head;
  }
  // Filling a block page by page costs a fault for every 4 KiB, and faults are what a first
  // read pays most for; large pages fill the block with a few hundred times fewer. Only the
  // touched parts of a block take memory either way, and all of it goes back with the block.
#ifdef MADV_HUGEPAGE
  if (bytes >= kLargePage) ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
  return p;
}

void GivePagesBack(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes == 0) bytes = 1;
  if (!Mapped(bytes)) {
    ::operator delete(p);
    return;
  }
  ::munmap(p, bytes);
}

}  // namespace zefkon

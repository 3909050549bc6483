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
constexpr std::size_t kLargePage = 2 * 1024 * 1024;

bool Mapped(std::size_t bytes) { return kMapLargeBlocks && bytes >= kMapFrom; }

// Mapped blocks are whole large pages.
std::size_t MappedLength(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

void* TakePages(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (!Mapped(bytes)) return ::operator new(bytes);
  // Filling a block page by page costs a fault for every 4 KiB, and faults are what a first
  // read pays most for; large pages fill the block with a few hundred times fewer, even where
  // a table sized for the most a file could need is filled only in part. So a block is made of
  // whole large pages and starts on a large-page boundary. Only the touched large pages take
  // memory, and all of it goes back with the block.
  const std::size_t length = MappedLength(bytes);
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

void GivePagesBack(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes == 0) bytes = 1;
  if (!Mapped(bytes)) {
    ::operator delete(p);
    return;
  }
  ::munmap(p, MappedLength(bytes));
}

}  // namespace zefkon

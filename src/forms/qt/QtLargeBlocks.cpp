// Large blocks of memory on huge pages, where the system gives them on request (transparent huge
// pages in "madvise" mode, the usual setting).
//
// The view keeps its text in one contiguous block that grows as output comes in; each new block
// is written whole at once (copied into, or cleared). On small pages every 4 KiB of it costs a
// page fault when first written, and on a virtual machine a fault can cost tens of microseconds:
// a block of 64 MiB took the window away for 0.4-0.6 s. Marked for huge pages before its first
// write, the same block takes 32 faults. Only blocks of several huge pages are marked, so that
// the many small allocations stay as they are; the C library's allocator still owns every block.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kLargeBlock = 4 * kHugePage;

void *Allocate(std::size_t size) {
    void *p = std::malloc(size ? size : 1);
    if (p && size >= kLargeBlock) {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t end = (at + size) & ~(kHugePage - 1);
        // A request the system does not grant leaves the block on small pages, as before.
        if (end > start)
            ::madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
    }
    return p;
}

} // namespace

// The program's own allocations (the standard library's containers among them): the allocator's
// block, as the default operator new gives it, so that the default operator delete frees it.
void *operator new(std::size_t size) {
    for (;;) {
        if (void *p = Allocate(size))
            return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void *operator new[](std::size_t size) {
    return operator new(size);
}

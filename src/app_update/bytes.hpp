// The byte buffer that holds a package in memory. Large buffers come straight
// from mmap with transparent huge pages requested and faulted in at once:
// filling a 150 MB package through 4 KiB page faults costs more than the
// transfer itself.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace telka_desktop_lib::app_update {

template <class T>
struct LargeBufferAllocator {
    using value_type = T;
    static constexpr size_t kLarge = size_t(4) << 20;

    LargeBufferAllocator() = default;
    template <class U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) {}

    T* allocate(size_t n) {
        size_t bytes = n * sizeof(T);
        if (bytes < kLarge) {
            void* p = std::malloc(bytes);
            if (!p) throw std::bad_alloc();
            return static_cast<T*>(p);
        }
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        // Huge pages, faulted in with one call: far fewer faults than filling
        // the buffer page by page (both are hints; older kernels ignore them).
        ::madvise(p, bytes, MADV_HUGEPAGE);
        ::madvise(p, bytes, MADV_POPULATE_WRITE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) {
        size_t bytes = n * sizeof(T);
        if (bytes < kLarge) std::free(p);
        else ::munmap(p, bytes);
    }
    template <class U>
    bool operator==(const LargeBufferAllocator<U>&) const { return true; }
};

using Bytes = std::basic_string<char, std::char_traits<char>, LargeBufferAllocator<char>>;

}  // namespace telka_desktop_lib::app_update

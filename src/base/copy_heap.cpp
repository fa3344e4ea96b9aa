// The allocation entry points of the program and the copy heap behind them
// (see copy_heap.hpp). Compiled on its own, without the compiler's built-in
// knowledge of malloc (it would turn a block and a memset into a calloc call,
// that is, into this file again).
#include "base/copy_heap.hpp"

#include <dlfcn.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORLA_COPY_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VORLA_COPY_HEAP 0
#endif
#endif
#ifndef VORLA_COPY_HEAP
#define VORLA_COPY_HEAP 1
#endif

#if VORLA_COPY_HEAP

extern "C" {
void* __libc_malloc(size_t size) noexcept;
void __libc_free(void* ptr) noexcept;
void* __libc_calloc(size_t n, size_t size) noexcept;
void* __libc_realloc(void* ptr, size_t size) noexcept;
}

namespace {

constexpr size_t kChunkBytes = size_t{4} << 20;
constexpr size_t kSpanBytes = size_t{64} << 10;
constexpr size_t kSpansPerChunk = kChunkBytes / kSpanBytes;
// 16-byte steps up to 1 KiB, then four sizes per doubling up to kLargestBlock.
constexpr uint32_t kClasses = 85;
// Chunks lie in a window of this many chunks (4 GiB) around the first one: one bit each says ours.
constexpr size_t kWindowChunks = 1024;

constexpr uint32_t class_of(size_t n) {
    if (n <= 1024) return n == 0 ? 1 : static_cast<uint32_t>((n + 15) >> 4);
    const size_t m = n - 1;
    const uint32_t lg = 63u - static_cast<uint32_t>(__builtin_clzll(m));
    return 65 + (lg - 10) * 4 + static_cast<uint32_t>((m >> (lg - 2)) & 3);
}

constexpr size_t size_of_class(uint32_t c) {
    if (c <= 64) return size_t{c} * 16;
    const uint32_t k = c - 65;
    const uint32_t lg = 10 + k / 4;
    return size_t{5 + k % 4} << (lg - 2);
}

static_assert(class_of(1024) == 64 && size_of_class(64) == 1024);
static_assert(class_of(1025) == 65 && size_of_class(65) == 1280);
static_assert(class_of(2048) == 68 && size_of_class(68) == 2048);
static_assert(class_of(2049) == 69 && size_of_class(69) == 2560);
static_assert(class_of(telka_desktop_lib::copy_heap::kLargestBlock) == kClasses - 1 &&
              size_of_class(kClasses - 1) == telka_desktop_lib::copy_heap::kLargestBlock);

// The first span of a chunk holds its header; the blocks start in the second.
struct Chunk {
    uint8_t span_class[kSpansPerChunk];
    uint32_t next_span;
};

struct SizeClass {
    void* free = nullptr;  // freed blocks, each holding the next one's address
    char* bump = nullptr;  // never handed out yet, in the current span
    char* end = nullptr;
};

struct Heap {
    bool on = false;
    uintptr_t origin = 0;                 // the window's start
    uint64_t ours[kWindowChunks / 64] = {};  // a bit per chunk of the window
    size_t chunks = 0;
    size_t in_use = 0;
    Chunk* current = nullptr;
    SizeClass classes[kClasses];
};

// Constant-initialised: the loader and libc's start-up allocate before any constructor runs.
constinit Heap g_heap;

// The chunk of `p` when it is one of ours.
inline Chunk* our_chunk(const void* p) {
    const uintptr_t i = (reinterpret_cast<uintptr_t>(p) - g_heap.origin) / kChunkBytes;
    if (i >= kWindowChunks || !((g_heap.ours[i / 64] >> (i % 64)) & 1)) return nullptr;
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(p) & ~(kChunkBytes - 1));
}

Chunk* map_chunk() {
    // Twice the size, then the ends cut off: a chunk aligned to its size.
    void* m = ::mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const auto raw = reinterpret_cast<uintptr_t>(m);
    const uintptr_t base = (raw + kChunkBytes - 1) & ~(kChunkBytes - 1);
    if (base > raw) ::munmap(m, base - raw);
    if (raw + 2 * kChunkBytes > base + kChunkBytes)
        ::munmap(reinterpret_cast<void*>(base + kChunkBytes), raw + 2 * kChunkBytes - (base + kChunkBytes));
    // The mappings grow down from the first chunk, mostly: the window starts half of it lower.
    constexpr uintptr_t kHalf = (kWindowChunks / 2) * kChunkBytes;
    if (g_heap.chunks == 0) g_heap.origin = base > kHalf ? base - kHalf : 0;
    const uintptr_t i = (base - g_heap.origin) / kChunkBytes;
    if (base < g_heap.origin || i >= kWindowChunks) {  // outside the window: glibc's blocks then
        ::munmap(reinterpret_cast<void*>(base), kChunkBytes);
        return nullptr;
    }
    g_heap.ours[i / 64] |= uint64_t{1} << (i % 64);
    ++g_heap.chunks;
    auto* c = reinterpret_cast<Chunk*>(base);
    c->next_span = 1;  // fresh anonymous memory: the classes read zero
    return c;
}

// A new span for class `c`; false when no chunk can be had.
bool new_span(uint32_t c) {
    if (!g_heap.current || g_heap.current->next_span == kSpansPerChunk) {
        Chunk* fresh = map_chunk();
        if (!fresh) return false;
        g_heap.current = fresh;
    }
    Chunk* ch = g_heap.current;
    const uint32_t s = ch->next_span++;
    ch->span_class[s] = static_cast<uint8_t>(c);
    char* span = reinterpret_cast<char*>(ch) + size_t{s} * kSpanBytes;
    const size_t size = size_of_class(c);
    g_heap.classes[c].bump = span;
    g_heap.classes[c].end = span + (kSpanBytes / size) * size;
    return true;
}

// True on the thread that started the heap (a forked copy's only thread keeps it).
thread_local bool t_serves __attribute__((tls_model("initial-exec"))) = false;

// A block never handed out yet, from the class's span or a new one; glibc's
// when no chunk can be had.
[[gnu::noinline]] void* fresh_block(uint32_t c, size_t n) noexcept {
    SizeClass& k = g_heap.classes[c];
    if (k.bump == k.end && !new_span(c)) return __libc_malloc(n);
    void* p = k.bump;
    k.bump += size_of_class(c);
    ++g_heap.in_use;
    return p;
}

inline void give_back(Chunk* ch, void* p) {
    // A block freed on another thread stays where it is, unused: the lists are this thread's.
    if (!t_serves) return;
    const size_t span = (reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(ch)) / kSpanBytes;
    SizeClass& k = g_heap.classes[ch->span_class[span]];
    *static_cast<void**>(p) = k.free;
    k.free = p;
    --g_heap.in_use;
}

inline size_t block_size(Chunk* ch, const void* p) {
    const size_t span = (reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(ch)) / kSpanBytes;
    return size_of_class(ch->span_class[span]);
}

// The paths of a started heap, out of line: a process that never started it
// goes straight on to glibc.
[[gnu::noinline]] void* small_block(size_t n) noexcept {
    const uint32_t c = class_of(n);
    SizeClass& k = g_heap.classes[c];
    void* p = k.free;
    if (!p) return fresh_block(c, n);
    k.free = *static_cast<void**>(p);
    ++g_heap.in_use;
    return p;
}

[[gnu::noinline]] void free_started(void* p) noexcept {
    if (Chunk* ch = our_chunk(p)) return give_back(ch, p);
    __libc_free(p);
}

}  // namespace

extern "C" {

void* malloc(size_t n) noexcept {
    if (n <= telka_desktop_lib::copy_heap::kLargestBlock && t_serves) return small_block(n);
    return __libc_malloc(n);
}

void free(void* p) noexcept {
    if (g_heap.on && p) return free_started(p);
    __libc_free(p);
}

void* calloc(size_t n, size_t size) noexcept {
    size_t bytes = 0;
    if (__builtin_mul_overflow(n, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    if (bytes <= telka_desktop_lib::copy_heap::kLargestBlock && t_serves) return std::memset(small_block(bytes), 0, bytes);
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t n) noexcept {
    if (!p) return malloc(n);
    Chunk* ch = g_heap.on ? our_chunk(p) : nullptr;
    if (!ch) return __libc_realloc(p, n);
    if (n == 0) {  // as glibc: the block is freed and no pointer comes back
        free(p);
        return nullptr;
    }
    const size_t have = block_size(ch, p);
    if (n <= have) return p;
    void* q = malloc(n);
    if (!q) return nullptr;
    std::memcpy(q, p, have);
    free(p);
    return q;
}

void* reallocarray(void* p, size_t n, size_t size) noexcept {
    size_t bytes = 0;
    if (__builtin_mul_overflow(n, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, bytes);
}

size_t malloc_usable_size(void* p) noexcept {
    if (!p) return 0;
    if (g_heap.on) {
        if (Chunk* ch = our_chunk(p)) return block_size(ch, p);
    }
    using Fn = size_t (*)(void*);
    static const Fn glibc = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "malloc_usable_size"));
    return glibc ? glibc(p) : 0;
}

}  // extern "C"

#endif  // VORLA_COPY_HEAP

namespace telka_desktop_lib::copy_heap {

#if VORLA_COPY_HEAP

bool start() {
    if (!g_heap.on) {
        g_heap.on = true;
        t_serves = true;
    }
    return true;
}

bool started() { return g_heap.on; }

bool owns(const void* p) { return g_heap.on && our_chunk(p) != nullptr; }

Stats stats() { return {g_heap.chunks, g_heap.in_use}; }

#else

bool start() { return false; }
bool started() { return false; }
bool owns(const void*) { return false; }
Stats stats() { return {}; }

#endif

}  // namespace telka_desktop_lib::copy_heap

// The allocation entry points of the program and the copy heap behind them
// (see copy_heap.hpp). Compiled on its own, without the compiler's built-in
// knowledge of malloc (it would turn a block and a memset into a calloc call,
// that is, into this file again).
#include "base/copy_heap.hpp"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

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

// A bit for each 16 bytes of a span: set where a block in use starts.
constexpr size_t kUseWords = kSpanBytes / 16 / 64;

// The first span of a chunk holds its header (fresh mapped memory: all zero at
// first); the blocks start in the second.
struct Chunk {
    uint8_t span_class[kSpansPerChunk];    // 0: not handed out, or handed back
    uint16_t free_count[kSpansPerChunk];   // release_free's count of each span's free blocks
    uint64_t handed_back;                  // spans whose pages went back to the system
    uint32_t next_span;                    // spans from here on were never handed out
    // Which blocks are handed out, as glibc's chunk headers tell: a block freed
    // twice, or a pointer that is no block of ours, stops the copy (a subverted
    // reader would otherwise get the same block twice, a use after free).
    uint64_t in_use[kSpansPerChunk][kUseWords];
};
static_assert(sizeof(Chunk) <= kSpanBytes, "the header fits in the chunk's first span");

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
    size_t handed_back = 0;  // spans handed back, to be handed out again first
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
    c->next_span = 1;  // fresh anonymous memory: the rest of the header reads zero
    return c;
}

// Ends the copy as glibc does on a broken heap: its message on standard error, then SIGABRT.
[[noreturn, gnu::cold, gnu::noinline]] void heap_abort(const char* message) noexcept {
    ssize_t w = ::write(STDERR_FILENO, message, std::strlen(message));
    (void)w;
    std::abort();
}

inline uint64_t& use_word(Chunk* ch, size_t span, uintptr_t offset) {
    return ch->in_use[span][(offset >> 4) / 64];
}
inline uint64_t use_bit(uintptr_t offset) { return uint64_t{1} << ((offset >> 4) % 64); }

// A pointer handed to free() or realloc() in chunk `ch` that is no block in
// use: ends the copy, its message saying which (not a block, not a block's
// start, never handed out, or freed already).
[[noreturn, gnu::cold, gnu::noinline]] void bad_free(Chunk* ch, const void* p) noexcept;

Chunk* chunk_at(size_t i) { return reinterpret_cast<Chunk*>(g_heap.origin + i * kChunkBytes); }

// Calls fn(chunk) for every chunk of the heap.
template <class Fn>
void each_chunk(Fn&& fn) {
    for (size_t w = 0; w < kWindowChunks / 64; ++w)
        for (uint64_t bits = g_heap.ours[w]; bits; bits &= bits - 1)
            fn(chunk_at(w * 64 + static_cast<size_t>(__builtin_ctzll(bits))));
}

// A span handed back earlier, taken again; false when there is none.
bool reuse_span(Chunk*& at, uint32_t& s) {
    if (g_heap.handed_back == 0) return false;
    bool found = false;
    each_chunk([&](Chunk* ch) {
        if (found || !ch->handed_back) return;
        s = static_cast<uint32_t>(__builtin_ctzll(ch->handed_back));
        ch->handed_back &= ch->handed_back - 1;
        at = ch;
        found = true;
    });
    if (found) --g_heap.handed_back;
    return found;
}

// A new span for class `c`; false when no chunk can be had.
bool new_span(uint32_t c) {
    Chunk* ch = nullptr;
    uint32_t s = 0;
    if (!reuse_span(ch, s)) {
        if (!g_heap.current || g_heap.current->next_span == kSpansPerChunk) {
            Chunk* fresh = map_chunk();
            if (!fresh) return false;
            g_heap.current = fresh;
        }
        ch = g_heap.current;
        s = ch->next_span++;
    }
    ch->span_class[s] = static_cast<uint8_t>(c);
    char* span = reinterpret_cast<char*>(ch) + size_t{s} * kSpanBytes;
    const size_t size = size_of_class(c);
    g_heap.classes[c].bump = span;
    g_heap.classes[c].end = span + (kSpanBytes / size) * size;
    return true;
}

// On the thread that started the heap (a forked copy's only thread keeps them):
// whether it takes its blocks from the heap, and that it keeps the lists.
thread_local bool t_serves __attribute__((tls_model("initial-exec"))) = false;
thread_local bool t_keeps_lists __attribute__((tls_model("initial-exec"))) = false;

// A block never handed out yet, from the class's span or a new one; glibc's
// when no chunk can be had.
// Marks a block handed out; one marked already (a free list led to a block in
// use) ends the copy.
inline void mark_in_use(void* p) {
    auto* ch = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(p) & ~(kChunkBytes - 1));
    const uintptr_t at = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(ch);
    uint64_t& word = use_word(ch, at / kSpanBytes, at % kSpanBytes);
    const uint64_t bit = use_bit(at % kSpanBytes);
    if (word & bit) heap_abort("malloc(): corrupted free list (copy heap: the block is in use)\n");
    word |= bit;
}

[[gnu::noinline]] void* fresh_block(uint32_t c, size_t n) noexcept {
    SizeClass& k = g_heap.classes[c];
    if (k.bump == k.end && !new_span(c)) return __libc_malloc(n);
    void* p = k.bump;
    k.bump += size_of_class(c);
    ++g_heap.in_use;
    mark_in_use(p);
    return p;
}

// The block `p` in chunk `ch` as a block in use, its mark cleared; anything
// else ends the copy.
inline void take_in_use(Chunk* ch, void* p) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(ch);
    const size_t span = at / kSpanBytes;
    uint64_t& word = use_word(ch, span, at % kSpanBytes);
    const uint64_t bit = use_bit(at % kSpanBytes);
    if (!(word & bit)) bad_free(ch, p);
    word &= ~bit;
}

inline void give_back(Chunk* ch, void* p) {
    // A block freed on another thread stays where it is, unused: the lists are the starting thread's.
    if (!t_keeps_lists) return;
    take_in_use(ch, p);
    const size_t span = (reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(ch)) / kSpanBytes;
    SizeClass& k = g_heap.classes[ch->span_class[span]];
    *static_cast<void**>(p) = k.free;
    k.free = p;
    --g_heap.in_use;
}

[[noreturn]] void bad_free(Chunk* ch, const void* p) noexcept {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(ch);
    const size_t span = at / kSpanBytes;
    const uint32_t c = span == 0 || span >= ch->next_span ? 0 : ch->span_class[span];
    if (c == 0) heap_abort("free(): invalid pointer (copy heap: not a block)\n");
    const size_t size = size_of_class(c);
    const uintptr_t in_span = at % kSpanBytes;
    if (in_span % size != 0 || in_span / size >= kSpanBytes / size)
        heap_abort("free(): invalid pointer (copy heap: not the start of a block)\n");
    const SizeClass& k = g_heap.classes[c];
    const char* block = reinterpret_cast<const char*>(p);
    if (k.end && block >= k.bump && block < k.end)
        heap_abort("free(): invalid pointer (copy heap: a block never handed out)\n");
    heap_abort("free(): double free detected (copy heap)\n");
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
    void* next = *static_cast<void**>(p);
    // A link written over after the free (a use after free) leads out of the heap.
    if (next && !our_chunk(next)) heap_abort("malloc(): corrupted free list (copy heap)\n");
    k.free = next;
    mark_in_use(p);
    // The next block of the class is read on the next call: its link is fetched
    // now (a freed block is often out of the cache; the load stalled here).
    __builtin_prefetch(next);
    ++g_heap.in_use;
    return p;
}

[[gnu::noinline]] void free_started(void* p) noexcept {
    if (Chunk* ch = our_chunk(p)) return give_back(ch, p);
    __libc_free(p);
}

inline size_t span_of(const Chunk* ch, const void* p) {
    return (reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(ch)) / kSpanBytes;
}

// Hands the pages of every span none of whose blocks is in use back to the
// system; the bytes handed back.
size_t release_spans() {
    // Each span's free blocks, counted from the lists.
    for (auto& k : g_heap.classes)
        for (void* p = k.free; p; p = *static_cast<void**>(p)) {
            Chunk* ch = our_chunk(p);
            ++ch->free_count[span_of(ch, p)];
        }
    size_t bytes = 0;
    each_chunk([&](Chunk* ch) {
        for (uint32_t s = 1; s < ch->next_span; ++s) {
            const uint32_t c = ch->span_class[s];
            const uint32_t free_blocks = ch->free_count[s];
            ch->free_count[s] = 0;
            if (c == 0) continue;
            char* span = reinterpret_cast<char*>(ch) + size_t{s} * kSpanBytes;
            SizeClass& k = g_heap.classes[c];
            const bool current = k.end && k.end - 1 >= span && k.end - 1 < span + kSpanBytes;
            const size_t handed_out = (current ? static_cast<size_t>(k.bump - span) : kSpanBytes) / size_of_class(c);
            if (free_blocks != handed_out) continue;
            ::madvise(span, kSpanBytes, MADV_DONTNEED);
            ch->span_class[s] = 0;
            ch->handed_back |= uint64_t{1} << s;
            ++g_heap.handed_back;
            if (current) k.bump = k.end = nullptr;
            bytes += kSpanBytes;
        }
    });
    // The blocks of the spans handed back leave the lists.
    for (auto& k : g_heap.classes)
        for (void** link = &k.free; *link;) {
            Chunk* ch = our_chunk(*link);
            if (ch->span_class[span_of(ch, *link)] == 0) *link = **reinterpret_cast<void***>(link);
            else link = static_cast<void**>(*link);
        }
    return bytes;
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
    if (bytes <= telka_desktop_lib::copy_heap::kLargestBlock && t_serves) {
        // glibc's block when no chunk can be had, and then perhaps none at all
        void* p = small_block(bytes);
        return p ? std::memset(p, 0, bytes) : nullptr;
    }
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
    if (t_keeps_lists) {
        // A block not in use is refused here as free() would refuse it.
        const uintptr_t at = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(ch);
        if (!(use_word(ch, at / kSpanBytes, at % kSpanBytes) & use_bit(at % kSpanBytes))) bad_free(ch, p);
    }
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

// The ordinary forms of new and delete are the program's own too (exported
// like malloc): PDFium's C++ objects, about 800,000 of them for a 60-page
// tender, went through libstdc++'s operator new and its sized delete, each a
// further call and a PLT hop before malloc or free. The aligned forms stay
// libstdc++'s (aligned_alloc and free; free tells glibc's blocks apart).
namespace {

[[gnu::noinline]] void* new_block_slow(std::size_t n) {
    for (;;) {
        if (void* p = malloc(n)) return p;
        std::new_handler h = std::get_new_handler();
        if (!h) throw std::bad_alloc();
        h();
    }
}

inline void* new_block(std::size_t n) {
    if (n <= telka_desktop_lib::copy_heap::kLargestBlock && t_serves) {
        if (void* p = small_block(n)) return p;
    }
    return new_block_slow(n);
}

inline void* new_block_nothrow(std::size_t n) noexcept {
    try {
        return new_block(n);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t n) { return new_block(n); }
void* operator new[](std::size_t n) { return new_block(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return new_block_nothrow(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return new_block_nothrow(n); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

#endif  // VORLA_COPY_HEAP

namespace telka_desktop_lib::copy_heap {

#if VORLA_COPY_HEAP

bool start() {
    if (!g_heap.on) {
        g_heap.on = true;
        t_serves = true;
        t_keeps_lists = true;
    }
    return true;
}

bool started() { return g_heap.on; }

bool owns(const void* p) { return g_heap.on && our_chunk(p) != nullptr; }

void stop_serving() { t_serves = false; }

size_t release_free() { return g_heap.on && t_keeps_lists ? release_spans() : 0; }

Stats stats() { return {g_heap.chunks, g_heap.in_use}; }

#else

bool start() { return false; }
bool started() { return false; }
bool owns(const void*) { return false; }
void stop_serving() {}
size_t release_free() { return 0; }
Stats stats() { return {}; }

#endif

}  // namespace telka_desktop_lib::copy_heap

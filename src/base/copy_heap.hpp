// A heap of its own for a forked copy that reads outside files (PDFium in the
// reading copies). PDFium allocates and frees about a million small blocks for
// a 60-page tender; glibc's malloc, in a process forked from a threaded one,
// takes its arena lock for every block its per-thread cache cannot hold (seven
// of a size), merges fast bins on every larger request and coalesces freed
// neighbours: a fifth of the reading copy's instructions went there. Once
// started, blocks up to kLargestBlock bytes come from size-class free lists in
// 4 MiB chunks this copy maps itself, with no lock and no merging; larger
// blocks, and every block the process had before, stay glibc's (free() hands
// them back to it). The program links the allocation entry points (malloc,
// free, calloc, realloc, reallocarray, malloc_usable_size, and the plain,
// array and nothrow forms of operator new and delete); they forward to glibc
// in every process that never started the heap, so the program itself
// allocates as before. The sanitizer builds keep glibc's (their allocator is
// the sanitizer's).
//
// Memory: a freed block goes back to its size's list and is reused by the
// copy; release_free() hands the pages of the 64 KiB spans whose blocks are all
// free back to the system (malloc_trim does so for glibc's part), and a copy
// short of memory can go back to glibc for its new blocks. Chunks count
// against the copy's address-space limit like any mapping, and when a chunk
// cannot be mapped the block comes from glibc.
//
// Checks: a bit per block says it is in use (glibc keeps the same in its block
// headers). free() or realloc() of a block not in use (freed twice), of a
// pointer inside a block, of a block never handed out or of one outside any
// span ends the copy as glibc does: its message ("free(): double free detected
// (copy heap)", "free(): invalid pointer (copy heap: …)") on standard error,
// then SIGABRT. A free list whose link leads out of the heap or to a block in
// use (written over after a free) ends it the same way ("malloc(): corrupted
// free list"). The sanitizer builds, which compile the heap out, check with
// the sanitizer's allocator instead.
//
// Only the thread that started the heap uses it: a block asked for on another
// thread comes from glibc, and one of ours freed on another thread is left
// unused, so a thread started in a copy cannot race with it.
#pragma once

#include <cstddef>

namespace telka_desktop_lib::copy_heap {

inline constexpr size_t kLargestBlock = 32 * 1024;

// Serves this thread's small blocks from the copy's own heap from now on. For a
// forked copy only (the parent's other threads are not there); a second call
// does nothing. False when the heap is compiled out (sanitizer builds).
bool start();
bool started();

// Whether `p` is a block of this process's copy heap.
bool owns(const void* p);

// From now on the starting thread's blocks come from glibc again, which hands
// freed memory back page by page; the heap's blocks still go back to its lists
// when freed, and its spans to the system through release_free(). For a copy
// whose memory has grown past its share: the heap's 64 KiB spans, mixing blocks
// of many lifetimes, empty out less often than glibc's pages.
void stop_serving();

// Hands the pages of every span whose blocks are all free back to the system
// (on the starting thread; elsewhere nothing): the bytes handed back. Costs a
// walk of the free lists.
size_t release_free();

// What the heap holds: chunks mapped and blocks handed out and not yet freed.
struct Stats {
    size_t chunks = 0;
    size_t blocks_in_use = 0;
};
Stats stats();

}  // namespace telka_desktop_lib::copy_heap

// The copy heap: started in a bounded copy, small blocks come from it and are
// reused, every other block stays glibc's, and the allocation functions keep
// their meaning for both kinds; the process that never started it is untouched.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "base/bounded_child.hpp"
#include "base/copy_heap.hpp"

namespace bc = telka_desktop_lib::bounded_child;
namespace ch = telka_desktop_lib::copy_heap;

namespace {

// Runs `work` in a bounded copy, the heap started after `before`; the reply lists what failed.
std::string in_copy(const std::function<void(std::string& failed)>& work,
                    const std::function<void()>& before = [] {}) {
    bc::Limits lim;
    lim.memory_budget = 256ULL << 20;
    auto o = bc::run(lim, [&](std::string& reply) {
        before();
        if (!ch::start()) {
            reply = "not started";
            return false;
        }
        work(reply);
        return reply.empty();
    });
    if (o.end == bc::End::Done) return {};
    return o.reply.empty() ? bc::describe(o, lim) : o.reply;
}

void expect(bool ok, const char* what, std::string& failed) {
    if (!ok) failed += std::string(what) + "; ";
}

// The sized delete PDFium's objects go by (a compiler without sized
// deallocation, clang before 19, declares only the plain one).
void sized_delete(void* p, size_t n) {
#if defined(__cpp_sized_deallocation)
    ::operator delete(p, n);
#else
    (void)n;
    ::operator delete(p);
#endif
}

bool heap_compiled_in() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

}  // namespace

TEST(CopyHeap, TheProgramItselfKeepsGlibcs) {
    EXPECT_FALSE(ch::started());
    void* p = std::malloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(ch::owns(p));
    EXPECT_GE(malloc_usable_size(p), 100u);
    p = std::realloc(p, 200000);
    ASSERT_NE(p, nullptr);
    std::free(p);
    EXPECT_EQ(ch::stats().chunks, 0u);
    EXPECT_EQ(ch::stats().blocks_in_use, 0u);
}

TEST(CopyHeap, SmallBlocksComeFromTheCopysHeapAndAreReused) {
    if (!heap_compiled_in()) GTEST_SKIP() << "sanitizer build: glibc's allocator stays";
    void* before = nullptr;  // glibc's, made in the copy before the start
    EXPECT_EQ(in_copy([&](std::string& failed) {
                  expect(!ch::owns(before), "block from before is glibc's", failed);
                  std::memset(before, 7, 48);
                  // Every size up to the largest, written whole: no block overlaps another.
                  std::vector<unsigned char*> blocks;
                  blocks.reserve(4000);
                  const size_t base = ch::stats().blocks_in_use;
                  for (size_t n = 0; n <= ch::kLargestBlock; n += (n < 2048 ? 1 : 509)) {
                      auto* b = static_cast<unsigned char*>(std::malloc(n));
                      expect(ch::owns(b), "malloc", failed);
                      expect(reinterpret_cast<uintptr_t>(b) % 16 == 0, "alignment", failed);
                      expect(malloc_usable_size(b) >= n, "usable size", failed);
                      std::memset(b, static_cast<int>(n & 0xff), n);
                      blocks.push_back(b);
                  }
                  expect(ch::stats().blocks_in_use == base + blocks.size(), "blocks counted", failed);
                  expect(ch::stats().chunks >= 1, "a chunk mapped", failed);
                  size_t n = 0;
                  bool intact = true;
                  for (auto* b : blocks) {
                      for (size_t i = 0; i < n; ++i) intact = intact && b[i] == static_cast<unsigned char>(n & 0xff);
                      n += (n < 2048 ? 1 : 509);
                  }
                  expect(intact, "contents kept", failed);
                  for (auto* b : blocks) std::free(b);
                  expect(ch::stats().blocks_in_use == base, "blocks freed", failed);
                  // A freed block of a size is the next one handed out for that size.
                  void* a = std::malloc(40);
                  std::free(a);
                  expect(std::malloc(33) == a, "reused", failed);
                  // The block from before the start still works and goes back to glibc.
                  expect(static_cast<unsigned char*>(before)[47] == 7, "old block intact", failed);
                  before = std::realloc(before, 4000);
                  expect(before != nullptr && static_cast<unsigned char*>(before)[47] == 7, "old block grown", failed);
                  std::free(before);
                  // Blocks past the largest are glibc's.
                  const size_t in_use = ch::stats().blocks_in_use;
                  void* big = std::malloc(ch::kLargestBlock + 1);
                  expect(big != nullptr && !ch::owns(big) && ch::stats().blocks_in_use == in_use, "large block is glibc's",
                         failed);
                  std::free(big);
              },
                      [&] { before = std::malloc(48); }),
              "");
}

TEST(CopyHeap, NewAndDeleteTakeTheHeapsBlocksAndKeepTheirMeaning) {
    void* mine = ::operator new(100);  // the program itself: glibc's
    EXPECT_FALSE(ch::owns(mine));
    sized_delete(mine, 100);
    if (!heap_compiled_in()) GTEST_SKIP() << "sanitizer build: the sanitizer's new stays";
    EXPECT_EQ(in_copy([](std::string& failed) {
                  const size_t in_use = ch::stats().blocks_in_use;
                  void* a = ::operator new(100);
                  void* b = ::operator new[](3000);
                  expect(ch::owns(a) && ch::owns(b), "new and new[] from the heap", failed);
                  expect(ch::stats().blocks_in_use == in_use + 2, "counted", failed);
                  std::memset(a, 1, 100);
                  std::memset(b, 2, 3000);
                  const auto at = reinterpret_cast<uintptr_t>(a);
                  sized_delete(a, 100);  // as PDFium's objects go
                  ::operator delete[](b);
                  expect(ch::stats().blocks_in_use == in_use, "both back", failed);
                  a = ::operator new(97);
                  expect(reinterpret_cast<uintptr_t>(a) == at, "a deleted block is the next one handed out", failed);
                  ::operator delete(a);
                  void* big = ::operator new(ch::kLargestBlock + 1);
                  expect(!ch::owns(big), "a large one is glibc's", failed);
                  ::operator delete(big);
                  // Past what can be had: nothrow gives null, the plain form asks the
                  // handler, then throws.
                  volatile size_t huge = SIZE_MAX / 2;
                  expect(::operator new(huge, std::nothrow) == nullptr, "nothrow new gives null", failed);
                  expect(::operator new[](huge, std::nothrow) == nullptr, "nothrow new[] gives null", failed);
                  static int asked = 0;
                  std::set_new_handler([] {
                      ++asked;
                      std::set_new_handler(nullptr);
                  });
                  bool threw = false;
                  try {
                      ::operator delete(::operator new(huge));
                  } catch (const std::bad_alloc&) {
                      threw = true;
                  }
                  expect(threw && asked == 1, "new asks the handler, then throws bad_alloc", failed);
              }),
              "");
}

TEST(CopyHeap, CallocReallocAndUsableSizeKeepTheirMeaning) {
    if (!heap_compiled_in()) GTEST_SKIP() << "sanitizer build: glibc's allocator stays";
    EXPECT_EQ(in_copy([](std::string& failed) {
                  // calloc clears a reused block.
                  auto* dirty = static_cast<unsigned char*>(std::malloc(300));
                  std::memset(dirty, 0xab, 300);
                  std::free(dirty);
                  auto* clean = static_cast<unsigned char*>(std::calloc(30, 10));
                  bool zero = clean != nullptr;
                  for (int i = 0; zero && i < 300; ++i) zero = clean[i] == 0;
                  expect(zero, "calloc zeroes", failed);
                  volatile size_t half = SIZE_MAX / 2;  // unknown to the compiler, which warns otherwise
                  errno = 0;
                  expect(std::calloc(half, 3) == nullptr && errno == ENOMEM, "calloc overflow", failed);
                  // realloc within the block keeps it; past it moves the contents.
                  for (size_t i = 0; i < 300; ++i) clean[i] = static_cast<unsigned char>(i);
                  auto* same = static_cast<unsigned char*>(std::realloc(clean, 290));
                  expect(same == clean, "shrink in place", failed);
                  auto* grown = static_cast<unsigned char*>(std::realloc(same, 5000));
                  bool kept = grown != nullptr;
                  for (size_t i = 0; kept && i < 290; ++i) kept = grown[i] == static_cast<unsigned char>(i);
                  expect(kept, "grown within the heap", failed);
                  auto* huge = static_cast<unsigned char*>(std::realloc(grown, 100000));
                  kept = huge != nullptr;
                  for (size_t i = 0; kept && i < 290; ++i) kept = huge[i] == static_cast<unsigned char>(i);
                  expect(kept, "grown out to glibc", failed);
                  std::free(huge);
                  const size_t in_use = ch::stats().blocks_in_use;
                  void* gone = std::realloc(std::malloc(10), 0);
                  expect(gone == nullptr && ch::stats().blocks_in_use == in_use, "realloc to 0 frees", failed);
                  void* arr = reallocarray(nullptr, 10, 10);
                  expect(arr != nullptr && malloc_usable_size(arr) >= 100, "reallocarray", failed);
                  std::free(arr);
                  errno = 0;
                  expect(reallocarray(nullptr, half, 3) == nullptr && errno == ENOMEM, "reallocarray overflow", failed);
                  expect(malloc_usable_size(nullptr) == 0, "usable size of null", failed);
                  std::free(nullptr);
                  // aligned blocks stay glibc's and free() hands them back.
                  void* al = nullptr;
                  expect(posix_memalign(&al, 4096, 100) == 0 && reinterpret_cast<uintptr_t>(al) % 4096 == 0,
                         "posix_memalign", failed);
                  std::free(al);
              }),
              "");
}

TEST(CopyHeap, SpansWhoseBlocksAreAllFreeGoBackToTheSystem) {
    if (!heap_compiled_in()) GTEST_SKIP() << "sanitizer build: glibc's allocator stays";
    EXPECT_EQ(in_copy([](std::string& failed) {
                  std::vector<void*> blocks;
                  blocks.reserve(20000);
                  for (int i = 0; i < 20000; ++i) {
                      blocks.push_back(std::malloc(200));  // 208-byte blocks: 315 to a span, 64 spans
                      std::memset(blocks.back(), 1, 200);
                  }
                  void* kept = std::malloc(200);  // its span stays
                  std::memset(kept, 2, 200);
                  for (void* b : blocks) std::free(b);
                  const size_t chunks = ch::stats().chunks;
                  const size_t back = ch::release_free();
                  expect(back >= 60 * 64 * 1024, "the free spans went back", failed);
                  expect(ch::release_free() == 0, "nothing twice", failed);
                  expect(static_cast<unsigned char*>(kept)[199] == 2, "the block in use kept", failed);
                  // What was handed back is handed out again before any new chunk.
                  std::vector<void*> again;  // 60 spans of 1008-byte blocks
                  again.reserve(3900);
                  for (int i = 0; i < 3900; ++i) again.push_back(std::malloc(1000));
                  bool mine = true;
                  for (void* b : again) {
                      std::memset(b, 3, 1000);
                      mine = mine && ch::owns(b);
                  }
                  expect(mine, "blocks from the heap", failed);
                  expect(ch::stats().chunks == chunks, "spans handed back are used again", failed);
                  for (void* b : again) std::free(b);
                  std::free(kept);
              }),
              "");
}

TEST(CopyHeap, ACopyThatStopsServingGoesBackToGlibcAndDrainsTheHeap) {
    if (!heap_compiled_in()) GTEST_SKIP() << "sanitizer build: glibc's allocator stays";
    EXPECT_EQ(in_copy([](std::string& failed) {
                  std::vector<void*> blocks;
                  blocks.reserve(2000);
                  for (int i = 0; i < 2000; ++i) blocks.push_back(std::malloc(500));
                  const size_t in_use = ch::stats().blocks_in_use;
                  ch::stop_serving();
                  void* later = std::malloc(500);
                  expect(later && !ch::owns(later), "new blocks are glibc's", failed);
                  for (void* b : blocks) std::free(b);
                  expect(ch::stats().blocks_in_use == in_use - 2000, "the heap's blocks come back", failed);
                  expect(ch::release_free() >= 14 * 64 * 1024, "and its spans go", failed);
                  std::free(later);
              }),
              "");
}

TEST(CopyHeap, AnotherThreadNeverTouchesTheLists) {
    if (!heap_compiled_in()) GTEST_SKIP() << "sanitizer build: glibc's allocator stays";
    EXPECT_EQ(in_copy([](std::string& failed) {
                  void* ours = std::malloc(64);
                  expect(ch::owns(ours), "block is the heap's", failed);
                  void* theirs = nullptr;
                  std::thread([&] {
                      theirs = std::malloc(64);  // glibc's: the lists are the starting thread's
                      std::free(ours);           // left unused, not put on a list
                  }).join();
                  expect(theirs != nullptr && !ch::owns(theirs), "other thread's block is glibc's", failed);
                  void* next = std::malloc(64);
                  expect(ch::owns(next) && next != ours, "block freed elsewhere not reused", failed);
                  std::free(theirs);  // glibc's, freed here
                  std::free(next);
              }),
              "");
}

TEST(CopyHeap, AnExhaustedAddressSpaceFailsTheBlockNotTheCopy) {
    if (!heap_compiled_in()) GTEST_SKIP() << "sanitizer build: glibc's allocator stays";
    bc::Limits lim;
    lim.memory_budget = 32ULL << 20;
    auto o = bc::run(lim, [&](std::string& reply) {
        ch::start();
        // Small blocks until neither the heap nor glibc has any: a null, never a crash.
        std::vector<void*> held;
        held.reserve(100000);
        for (int i = 0; i < 10'000'000; ++i) {
            void* p = std::malloc(16000);
            if (!p) {
                if (ch::stats().chunks < 2) return false;  // the heap served its part first
                reply = std::to_string(held.size());
                for (void* q : held) std::free(q);
                return true;
            }
            held.push_back(p);
        }
        reply = "never ran out";
        return false;
    });
    ASSERT_EQ(o.end, bc::End::Done) << o.reply;
    // At least the 32 MiB of budget (glibc adds what the copy's heap had free at the fork).
    EXPECT_GT(std::stoul(o.reply), 1500u);
}

// A block freed twice, or a pointer that is no block in use, ends the copy as
// glibc ends a process on a broken heap: its message on standard error, then
// SIGABRT; the heap never hands the same block out twice.
TEST(CopyHeap, ABadFreeEndsTheCopyWithItsMessage) {
    if (!heap_compiled_in()) GTEST_SKIP() << "sanitizer build: glibc's allocator stays (and checks)";
    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* message;
    };
    // The pointers go through a volatile, so the compiler cannot see the fault.
    static void* volatile keep = nullptr;
    const Case cases[] = {
        {"double free",
         [] {
             keep = std::malloc(64);
             std::free(keep);
             std::free(keep);
         },
         "free(): double free detected (copy heap)"},
        {"delete twice",
         [] {
             keep = new char[48];
             delete[] static_cast<char*>(keep);
             delete[] static_cast<char*>(keep);
         },
         "free(): double free detected (copy heap)"},
        {"realloc of a freed block",
         [] {
             keep = std::malloc(64);
             std::free(keep);
             keep = std::realloc(keep, 128);
         },
         "free(): double free detected (copy heap)"},
        {"inside a block",
         [] {
             keep = std::malloc(64);
             std::free(static_cast<char*>(keep) + 16);
         },
         "free(): invalid pointer (copy heap: not the start of a block)"},
        {"a block never handed out",
         [] {
             // The first block of its size: the next one is still in the span's untouched part.
             keep = std::malloc(20000);
             std::free(static_cast<char*>(keep) + 20480);
         },
         "free(): invalid pointer (copy heap: a block never handed out)"},
        {"the chunk's header",
         [] {
             keep = std::malloc(64);
             std::free(reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(keep) & ~uintptr_t{(4 << 20) - 1}) + 64));
         },
         "free(): invalid pointer (copy heap: not a block)"},
        {"a freed block's link written over",
         [] {
             void* a = std::malloc(64);
             std::free(a);
             *static_cast<void**>(a) = reinterpret_cast<void*>(uintptr_t{0x1000});  // a use after free
             keep = std::malloc(64);
         },
         "malloc(): corrupted free list (copy heap)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bc::Limits lim;
        lim.memory_budget = 256ULL << 20;
        testing::internal::CaptureStderr();
        auto o = bc::run(lim, [&](std::string& reply) {
            if (!ch::start()) {
                reply = "not started";
                return false;
            }
            c.fault();
            reply = "the fault went unseen";
            return false;
        });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(o.end, bc::End::Crashed) << o.reply;
        EXPECT_EQ(o.signal, SIGABRT) << o.reply;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

#include "store/reading/page_workers.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#include "base/bounded_child.hpp"
#include "base/copy_heap.hpp"
#include "base/limits.hpp"
#include "store/reading/pdfium.hpp"
#include "store/reading/pdf_font_plan.hpp"
#include "store/reading/pdfium_bounded.hpp"
#include "util/byte_record.hpp"
#include "util/parallel.hpp"

namespace telka_desktop_lib::store::extract {

namespace {

constexpr uint32_t kChunkPages = 4;       // pages a reader claims at a time
constexpr size_t kFlushBytes = 64 * 1024;  // a worker writes at least this much at once
constexpr uint32_t kMaxRecord = 512u * 1024 * 1024;
constexpr int kPipeBytes = 1 << 20;        // room for a worker's pages while the parent reads its own
// The parent reads a pipe this much at a time and drops a worker's parsed bytes
// once they pass it: seven workers each holding up to a MiB of parsed records
// took the parent from 27 to 34 MiB at 2,000 pages.
constexpr size_t kReadBytes = 64 * 1024;
// A worker's exit status when an allocation of ours met its memory limit
// (PDFium's own failed allocations end the worker with a signal).
constexpr int kOutOfMemoryExit = 4;
constexpr int kFailedExit = 5;
// A reader that grew past its memory share while it read a page.
constexpr int kOverShareExit = 6;
// The lead found a page whose fonts alone cost more than all readers may hold.
constexpr int kTooCostlyExit = 7;
// What a reader holds besides its fonts while it reads (page objects, the
// text page, the layout), for the number of readers a plan allows.
constexpr uint64_t kReaderWorkingBytes = 8ULL << 20;

// Records on the pipes: the one byte-record form of the program's copies.
using util::put;
using util::put_str;
using In = util::ByteReader;
using util::write_all;

// Readers of one document: the lead and the copies it forks.
constexpr uint32_t kMaxReaders = 9;
// The lead's exit status when one of its copies was ended by a signal: this plus the signal.
constexpr int kCopySignalExit = 64;
// The first record on the lead's pipe says how the open went.
constexpr char kOpened = 'N';
constexpr char kOpenFailed = 'E';

// This process's resident size in bytes (0 when /proc cannot say). Asked
// before every page: the file stays open in the process that opened it (a
// copy forked from the lead opens its own, /proc/self being the opener), since
// opening it cost about as much as reading a small page.
uint64_t resident_bytes() {
    static int fd = -1;
    static pid_t owner = 0;
    if (const pid_t self = ::getpid(); fd < 0 || owner != self) {
        if (fd >= 0) ::close(fd);
        fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
        owner = self;
    }
    if (fd < 0) return 0;
    char buf[128];
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    buf[n] = '\0';
    unsigned long long size = 0, resident = 0;
    if (std::sscanf(buf, "%llu %llu", &size, &resident) != 2) return 0;
    return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The hard end of a reader's share, checked while it reads a page: a timer of
// the reader's processor time reads its resident size and ends the reader past
// the limit (the checks between pages cannot see one page that asks for much).
// Everything here is set before the timer runs and read only by the handler.
int g_limit_statm = -1;
uint64_t g_limit_pages = 0;

void check_share(int) {
    char buf[128];
    const ssize_t n = ::pread(g_limit_statm, buf, sizeof buf, 0);
    if (n <= 0) return;
    // statm: size, then resident, in pages.
    ssize_t i = 0;
    while (i < n && buf[i] != ' ') ++i;
    uint64_t resident = 0;
    for (++i; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) resident = resident * 10 + static_cast<uint64_t>(buf[i] - '0');
    if (resident > g_limit_pages) _exit(kOverShareExit);
}

// Ends this reader once its resident size passes `limit` bytes (checked every
// millisecond or so of its processor time; timers are not inherited by a fork,
// so every reader arms its own).
void arm_share_limit(uint64_t limit) {
    (void)resident_bytes();  // opens this process's statm
    g_limit_statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (g_limit_statm < 0) return;
    g_limit_pages = limit / static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction sa {};
    sa.sa_handler = check_share;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGPROF, &sa, nullptr);
    itimerval every{{0, 1000}, {0, 1000}};
    ::setitimer(ITIMER_PROF, &every, nullptr);
}

// One reader's part of the work, in a copy.
struct PageReader {
    reading::Document& doc;
    PageRanges& ranges;
    uint32_t index;
    const layout::LayoutOptions& sw;
    uint32_t per_open;
    uint64_t share;  // this reader's part of kReadersMemoryShare (0: no bound)
    int fd;
    // Pages in reading order (from 0; empty: document order) and, with a font
    // plan, the group of each position and what its fonts cost.
    const std::vector<uint32_t>* order = nullptr;
    const pdf_font_plan::Plan* plan = nullptr;
    std::string buf, rec;
    uint32_t read = 0;     // pages read since the document last let go of them
    uint64_t base = 0;     // resident size the reader's growth is measured from
    uint32_t group = UINT32_MAX;

    bool flush() {
        bool ok = buf.empty() || write_all(fd, buf);
        buf.clear();
        return ok;
    }
    // The objects and fonts of the pages read go, and what they held goes back to
    // the system. New blocks come from glibc from then on: its freed pages go back
    // one by one, where the copy heap's spans mix blocks of many pages and fonts.
    void let_go(bool for_memory = true) {
        read = 0;
        group = UINT32_MAX;
        if (!for_memory) return doc.drop_read_pages();
        copy_heap::stop_serving();
        doc.drop_read_pages();
        ::malloc_trim(0);
        copy_heap::release_free();
        group = UINT32_MAX;
        // Memory that did not come back (fragmentation) does not make every
        // later page a reopening; the hard limit stays where it was.
        if (uint64_t now = resident_bytes(); now > base + share / 4) base = now - share / 4;
    }
    uint64_t grown() {
        const uint64_t now = resident_bytes();
        return now > base ? now - base : 0;
    }
    // Reads the page at position `at` (from 1) of the reading order and queues
    // its record; false when the pipe broke.
    bool page(uint32_t at) {
        const uint32_t i = order && !order->empty() ? (*order)[at - 1] + 1 : at;
        // A reader keeps what the fonts of its pages cost while they fit half its
        // share, so that the next page has the other half; a new group of pages
        // that would not fit lets the fonts of the last groups go first.
        if (plan && share && base && read > 0) {
            const uint32_t g = plan->group_at[at - 1];
            if (g != group && grown() + plan->group_cost[g] > share / 2) let_go();
            group = g;
        }
        PageOutcome po;
        po.raw.page = i;
        if (auto p = doc.page(i - 1); p.ok()) po = read_page_content(*p.value(), i, sw);
        ++read;
        if (per_open && read >= per_open) let_go(false);
        else if (share && base && grown() > share / 2) let_go();
        rec.clear();
        encode_page(po, rec);
        put<uint32_t>(buf, static_cast<uint32_t>(rec.size()));
        buf += rec;
        return buf.size() < kFlushBytes || flush();
    }
    bool run() {
        if (!base) base = resident_bytes();
        for (uint32_t first = 0, last = 0; ranges.claim(index, first, last);) {
            for (uint32_t i = first; i <= last; ++i)
                if (!page(i)) return false;
        }
        return flush();
    }
};

// The exit status of a reader whose work threw.
int thrown_exit(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryExit;
    } catch (...) {
        return kFailedExit;
    }
}

// A copy the lead forked: its range, then out without the program's exit handlers.
[[noreturn]] void copy_main(PageReader& r, pid_t lead) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != lead) _exit(2);  // the lead ended before the signal was set
    int code = 0;
    try {
        if (!r.run()) code = 2;
    } catch (...) {
        code = thrown_exit(std::current_exception());
    }
    ::close(r.fd);
    _exit(code);
}

// How the lead ends when its own reading went well: the worst end of its copies.
int copies_end(const std::vector<pid_t>& copies) {
    int code = 0;
    for (pid_t pid : copies) {
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        if (code) continue;
        if (WIFSIGNALED(st)) code = kCopySignalExit + WTERMSIG(st);
        else if (WIFEXITED(st) && WEXITSTATUS(st) != 0) code = WEXITSTATUS(st);
    }
    return code;
}

// What the lead is asked to read: the whole document (with a font plan when
// `plan` gives one), or only the pages `only` (from 0) with one reader.
struct ReadRequest {
    OpenDocument open;
    uint32_t max_pages = 0;
    PlanPages plan;
    const std::vector<uint32_t>* only = nullptr;
};

// The lead reader's whole life: the limit, the open, the count, the plan, the
// first page, the copies, its own range; out without running any of the
// program's exit handlers.
[[noreturn]] void worker_main(const ReadRequest& req, const layout::LayoutOptions& sw, const int (&fds)[kMaxReaders],
                              uint64_t memory_limit) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    bounded_child::limit_address_space(memory_limit);
    // PDFium's million small blocks come from the copy's own heap (its copies inherit it).
    copy_heap::start();
    std::vector<pid_t> copies;
    int code = 0;
    try {
        std::string head;
        auto opened = req.open();
        if (!opened.ok()) {
            head.push_back(kOpenFailed);
            head += opened.error();
        } else {
            head.push_back(kOpened);
        }
        const uint32_t n = opened.ok() ? opened.value()->page_count() : 0;
        const bool readable = opened.ok() && n > 0 && n <= req.max_pages;
        std::optional<pdf_font_plan::Plan> plan;
        std::vector<uint32_t> order;
        if (readable && req.only) {
            order = *req.only;
        } else if (readable && req.plan) {
            plan = req.plan(n);
            if (plan) order = plan->order;
            // What the look left behind goes back before any reader grows.
            ::malloc_trim(0);
            copy_heap::release_free();
        }
        const uint32_t todo = order.empty() ? n : static_cast<uint32_t>(order.size());
        uint32_t readers = !readable || todo == 0 ? 0 : req.only ? 1 : std::min(worker_count(todo) + 1, kMaxReaders);
        // Each reader keeps a group's fonts within half its share.
        if (plan && readers > 1) {
            const uint64_t need = 2 * (plan->largest_group + kReaderWorkingBytes);
            readers = static_cast<uint32_t>(std::clamp<uint64_t>(kReadersMemoryShare / need, 1, readers));
        }
        if (opened.ok()) {
            put<uint32_t>(head, n);
            put<uint32_t>(head, readers);
        }
        std::string rec;
        put<uint32_t>(rec, static_cast<uint32_t>(head.size()));
        rec += head;
        if (!write_all(fds[0], rec)) _exit(2);
        if (readers == 0) _exit(0);
        // One page whose fonts alone pass what all readers may hold is not read.
        if (plan && plan->largest_page > kReadersMemoryShare) _exit(kTooCostlyExit);
        auto& doc = *opened.value();
        PageRanges ranges(todo, readers);
        if (!ranges.ok()) _exit(kFailedExit);
        const uint64_t share = kReadersMemoryShare / readers;
        PageReader lead{doc, ranges, 0, sw, reading::pages_per_open(), share, fds[0], &order, plan ? &*plan : nullptr, {}, {}};
        lead.base = resident_bytes();
        arm_share_limit(lead.base + share);
        // The first page before the copies: they inherit the fonts it loaded.
        uint32_t first = 0, last = 0;
        if (ranges.claim(0, first, last)) {
            for (uint32_t i = first; i <= last; ++i) {
                if (!lead.page(i)) _exit(2);
                if (i == first && !lead.flush()) _exit(2);
                if (i == first && copies.empty()) {
                    const uint64_t at_fork = resident_bytes();
                    const pid_t self = ::getpid();
                    for (uint32_t k = 1; k < readers; ++k) {
                        pid_t pid = ::fork();
                        if (pid < 0) break;  // its range is taken by the others
                        if (pid == 0) {
                            for (uint32_t j = 0; j < kMaxReaders; ++j)
                                if (j != k && fds[j] >= 0) ::close(fds[j]);
                            PageReader r{doc, ranges, k, sw, reading::pages_per_open(), share, fds[k], &order, lead.plan, {}, {}};
                            r.base = at_fork;
                            arm_share_limit(at_fork + share);
                            copy_main(r, self);
                        }
                        copies.push_back(pid);
                    }
                    for (uint32_t j = 1; j < kMaxReaders; ++j)
                        if (fds[j] >= 0) ::close(fds[j]);
                }
            }
        }
        if (!lead.run()) code = 2;
        // The lead ends with _exit, which gives its memory back whole: closing the
        // document first (every page dictionary, font and stream freed one by one)
        // would only cost time.
        (void)opened.value().release();
    } catch (...) {
        code = thrown_exit(std::current_exception());
    }
    ::close(fds[0]);
    const int theirs = copies_end(copies);
    _exit(code ? code : theirs);
}

struct Pipe {
    int fd = -1;
    std::string buf;
    size_t at = 0;  // parsed up to here
};

// What ended the lead or one of its copies early, in the words of the bounded copies.
std::string reading_end(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == kOverShareExit)
        return "读取进程的内存超过其份额（所有读取进程共 " + std::to_string(kReadersMemoryShare >> 20) + " MiB）";
    if (WIFEXITED(status) && WEXITSTATUS(status) == kTooCostlyExit)
        return "一页的嵌入字体所需内存超过读取上限（" + std::to_string(kReadersMemoryShare >> 20) + " MiB）";
    bounded_child::Limits lim;
    lim.memory_budget = limits::kReaderMemoryBudget;
    bounded_child::Outcome o;
    o.end = bounded_child::End::Crashed;
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == kOutOfMemoryExit) o.end = bounded_child::End::OutOfMemory;
        if (code > kCopySignalExit && code < kCopySignalExit + 65) o.signal = code - kCopySignalExit;
    }
    return bounded_child::describe(o, lim);
}

}  // namespace

uint32_t worker_count_for(uint32_t pages, uint32_t processors) {
    if (pages < kParallelFromPages || processors < 2) return 0;
    return std::min({pages / kPagesPerWorker, processors - 1, kMaxWorkers});
}

uint32_t worker_count(uint32_t pages) {
    if (const char* v = std::getenv("VORLA_PDF_WORKERS"); v && *v) {
        long k = std::strtol(v, nullptr, 10);
        if (k <= 1) return 0;
        return static_cast<uint32_t>(std::min<long>(k, 8));
    }
    return worker_count_for(pages, util::usable_processors());
}

void encode_page(const PageOutcome& po, std::string& out) {
    put<uint32_t>(out, po.raw.page);
    put<uint8_t>(out, static_cast<uint8_t>((po.raw.garbled ? 1 : 0) | (po.raw.text_in_layout ? 2 : 0)));
    put_str(out, po.raw.text);
    put<uint8_t>(out, po.layout ? 1 : 0);
    if (po.layout) {
        const auto& L = *po.layout;
        put<float>(out, L.page_height);
        put<float>(out, L.median_char_height);
        put<uint32_t>(out, L.ruling_tables);
        put<uint8_t>(out, L.multi_column ? 1 : 0);
        put<uint32_t>(out, static_cast<uint32_t>(L.blocks.size()));
        for (const auto& b : L.blocks) {
            put<uint32_t>(out, static_cast<uint32_t>(b.size()));
            for (const auto& l : b) {
                put<uint64_t>(out, l.index);
                put<float>(out, l.bottom);
                put<float>(out, l.top);
                put<uint8_t>(out, static_cast<uint8_t>(l.end));
                put<uint32_t>(out, static_cast<uint32_t>(l.segments.size()));
                for (const auto& s : l.segments) {
                    put_str(out, s.text);
                    put<float>(out, s.x0);
                    put<float>(out, s.x1);
                    put<uint8_t>(out, s.blanks_before);
                }
            }
        }
    }
    put<uint32_t>(out, static_cast<uint32_t>(po.warnings.size()));
    for (const auto& w : po.warnings) put_str(out, w);
}

bool decode_page(std::string_view data, PageOutcome& po) {
    In in{data};
    po = PageOutcome{};
    po.raw.page = in.get<uint32_t>();
    auto flags = in.get<uint8_t>();
    po.raw.garbled = flags & 1;
    po.raw.text_in_layout = flags & 2;
    po.raw.text = in.str();
    if (in.get<uint8_t>()) {
        layout::PageLayout L;
        L.page_height = in.get<float>();
        L.median_char_height = in.get<float>();
        L.ruling_tables = in.get<uint32_t>();
        L.multi_column = in.get<uint8_t>() != 0;
        uint32_t nb = in.count(4);
        for (uint32_t b = 0; b < nb && in.ok; ++b) {
            auto& block = L.blocks.emplace_back();
            uint32_t nl = in.count(21);
            for (uint32_t k = 0; k < nl && in.ok; ++k) {
                auto& line = block.emplace_back();
                line.index = in.get<uint64_t>();
                line.bottom = in.get<float>();
                line.top = in.get<float>();
                auto end = in.get<uint8_t>();
                line.end = end <= static_cast<uint8_t>(layout::LineEnd::Margin) ? static_cast<layout::LineEnd>(end)
                                                                                 : layout::LineEnd::Unknown;
                uint32_t ns = in.count(13);
                for (uint32_t s = 0; s < ns && in.ok; ++s) {
                    auto& seg = line.segments.emplace_back();
                    seg.text = in.str();
                    seg.x0 = in.get<float>();
                    seg.x1 = in.get<float>();
                    seg.blanks_before = in.get<uint8_t>();
                }
            }
        }
        po.layout = std::move(L);
    }
    uint32_t nw = in.count(4);
    for (uint32_t k = 0; k < nw && in.ok; ++k) po.warnings.push_back(in.str());
    return in.ok && in.i == data.size();
}

// Each reader's range of pages not yet taken, as the next page (from 0, the high
// half) and the end (the low half) in one word, so that a reader taking from
// the front and another taking the back half never overlap.
struct PageRanges::Shared {
    uint32_t readers = 0;
    std::atomic<uint64_t> range[kMaxReaders];
};
static_assert(std::atomic<uint64_t>::is_always_lock_free);

namespace {

constexpr uint64_t pack_range(uint32_t next, uint32_t end) { return (static_cast<uint64_t>(next) << 32) | end; }
constexpr uint32_t range_next(uint64_t r) { return static_cast<uint32_t>(r >> 32); }
constexpr uint32_t range_end(uint64_t r) { return static_cast<uint32_t>(r); }

}  // namespace

PageRanges::PageRanges(uint32_t pages, uint32_t readers) {
    readers = std::clamp<uint32_t>(readers, 1, kMaxReaders);
    void* m = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return;
    s_ = new (m) Shared();
    s_->readers = readers;
    for (uint32_t k = 0; k < kMaxReaders; ++k) {
        const uint32_t from = k < readers ? static_cast<uint32_t>(uint64_t{pages} * k / readers) : pages;
        const uint32_t to = k < readers ? static_cast<uint32_t>(uint64_t{pages} * (k + 1) / readers) : pages;
        s_->range[k].store(pack_range(from, to));
    }
}

PageRanges::~PageRanges() {
    if (s_) ::munmap(s_, sizeof(Shared));
}

bool PageRanges::ok() const { return s_ != nullptr; }

bool PageRanges::claim(uint32_t reader, uint32_t& first, uint32_t& last) {
    if (!s_ || reader >= s_->readers) return false;
    auto& own = s_->range[reader];
    for (;;) {
        uint64_t r = own.load();
        if (range_next(r) < range_end(r)) {
            const uint32_t take = std::min(kChunkPages, range_end(r) - range_next(r));
            if (!own.compare_exchange_weak(r, pack_range(range_next(r) + take, range_end(r)))) continue;
            first = range_next(r) + 1;
            last = range_next(r) + take;
            return true;
        }
        // Its own range is done: the back half of the fullest other range becomes its own.
        uint32_t victim = kMaxReaders, most = 0;
        for (uint32_t k = 0; k < s_->readers; ++k) {
            const uint64_t v = s_->range[k].load();
            if (k != reader && range_end(v) - range_next(v) > most && range_next(v) < range_end(v)) {
                most = range_end(v) - range_next(v);
                victim = k;
            }
        }
        if (victim == kMaxReaders) return false;
        uint64_t v = s_->range[victim].load();
        const uint32_t left = range_next(v) < range_end(v) ? range_end(v) - range_next(v) : 0;
        if (left == 0) continue;
        const uint32_t mid = range_next(v) + left / 2;
        if (!s_->range[victim].compare_exchange_weak(v, pack_range(range_next(v), mid))) continue;
        // Nobody changes an empty range, so the stolen pages are this reader's alone.
        own.store(pack_range(mid, range_end(v)));
    }
}

namespace {

// One run of the lead and its copies. The first run (got empty) reports the
// count through on_count; a later one reads only the pages not got yet.
struct ReadersRun {
    const layout::LayoutOptions& sw;
    const Job& job;
    std::chrono::steady_clock::time_point deadline;
    const std::function<Status(uint32_t pages)>& on_count;
    const std::function<void(PageOutcome&&)>& sink;
    ForkedRead& info;
    std::vector<char> got;  // per page: delivered
    uint32_t n = 0, done = 0;
    int lead_status = 0;
    std::string open_error;

    // The reading's own end (cancel, deadline, a refused count, no pipes or
    // fork) as an error; otherwise ok, with lead_status and done telling how it went.
    Status run(const ReadRequest& req) {
        // One pipe per possible reader, made here: the parent reads them all.
        int wr[kMaxReaders];
        std::vector<Pipe> pipes(kMaxReaders);
        auto close_all = [&] {
            for (int& fd : wr)
                if (fd >= 0) ::close(fd), fd = -1;
            for (auto& p : pipes)
                if (p.fd >= 0) ::close(p.fd), p.fd = -1;
        };
        std::fill(std::begin(wr), std::end(wr), -1);
        for (uint32_t k = 0; k < kMaxReaders; ++k) {
            int p[2];
            if (::pipe2(p, O_CLOEXEC) != 0) {
                close_all();
                return err(pdfium::aborted_text("无法启动读取进程"));
            }
            (void)::fcntl(p[1], F_SETPIPE_SZ, kPipeBytes);  // best effort: a full pipe only makes the reader wait
            pipes[k].fd = p[0];
            wr[k] = p[1];
        }
        // Every page is read in a copy: one page can make PDFium ask for
        // gigabytes, and there that ends the copy, not the program.
        const uint64_t memory_limit = bounded_child::address_space_limit(limits::kReaderMemoryBudget);
        pid_t lead = -1;
        {
            // No other thread is inside PDFium at the fork; both sides go on with the lock free.
            std::unique_lock<std::mutex> held(pdfium::PDFIUM_LOCK);
            lead = ::fork();
            held.unlock();
            if (lead == 0) {
                for (auto& p : pipes) ::close(p.fd);
                worker_main(req, sw, wr, memory_limit);
            }
        }
        for (int& fd : wr) ::close(fd), fd = -1;
        if (lead < 0) {
            close_all();
            return err(pdfium::aborted_text("无法启动读取进程"));
        }
        auto stop = [&](bool kill_it) {
            close_all();
            if (kill_it) ::kill(lead, SIGKILL);  // its copies end with it
            while (::waitpid(lead, &lead_status, 0) < 0 && errno == EINTR) {
            }
        };
        const bool first_run = got.empty();
        bool headed = false;
        std::vector<pollfd> pfds;
        std::vector<char> tmp(kReadBytes);
        PageOutcome po;
        for (;;) {
            pfds.clear();
            for (const auto& p : pipes)
                if (p.fd >= 0) pfds.push_back({p.fd, POLLIN, 0});
            if (pfds.empty()) break;
            if (job.cancelled()) {
                stop(true);
                return err(job::kCancelledMarker);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                stop(true);
                return err(time_cap_text("PDF 抽取"));
            }
            int r = ::poll(pfds.data(), pfds.size(), 50);
            if (r < 0 && errno != EINTR) break;
            if (r <= 0) continue;
            for (size_t k = 0; k < pipes.size(); ++k) {
                auto& w = pipes[k];
                if (w.fd < 0) continue;
                auto it = std::find_if(pfds.begin(), pfds.end(), [&](const pollfd& p) { return p.fd == w.fd; });
                if (it == pfds.end() || !(it->revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t got_bytes = ::read(w.fd, tmp.data(), tmp.size());
                if (got_bytes < 0 && errno == EINTR) continue;
                if (got_bytes <= 0) {
                    ::close(w.fd);
                    w.fd = -1;
                    continue;
                }
                w.buf.append(tmp.data(), static_cast<size_t>(got_bytes));
                // The copies start after the lead's first record, which is therefore read first.
                while (headed || k == 0) {
                    if (w.buf.size() - w.at < 4) break;
                    uint32_t len = 0;
                    std::memcpy(&len, w.buf.data() + w.at, 4);
                    if (len > kMaxRecord) {  // a broken stream: this reader's further pages are missing
                        ::close(w.fd);
                        w.fd = -1;
                        break;
                    }
                    if (w.buf.size() - w.at - 4 < len) break;
                    std::string_view body(w.buf.data() + w.at + 4, len);
                    w.at += 4 + len;
                    if (!headed) {
                        headed = true;
                        if (body.empty() || body[0] != kOpened) {
                            open_error.assign(body.empty() ? body : body.substr(1));
                            continue;
                        }
                        if (body.size() != 9) {
                            open_error = "读取原文件失败: 读取进程的结果不完整";
                            continue;
                        }
                        uint32_t count = 0, readers = 0;
                        std::memcpy(&count, body.data() + 1, 4);
                        std::memcpy(&readers, body.data() + 5, 4);
                        if (!first_run) {
                            // The same file, read again: its count cannot change.
                            if (count != n) open_error = "读取原文件失败: 文件在读取时被改动";
                            continue;
                        }
                        n = count;
                        info.readers = readers;
                        info.opened = true;
                        info.pages = n;
                        if (Status c = on_count(n); !c.ok()) {
                            stop(true);
                            return c;
                        }
                        got.assign(n, 0);
                        continue;
                    }
                    if (!decode_page(body, po) || po.raw.page == 0 || po.raw.page > n || got[po.raw.page - 1]) continue;
                    for (const auto& msg : po.warnings) spdlog::warn("{}", msg);
                    got[po.raw.page - 1] = 1;
                    sink(std::move(po));
                    page_progress(job, ++done, n);
                }
                if (w.at >= kReadBytes || w.at == w.buf.size()) {
                    w.buf.erase(0, w.at);
                    w.at = 0;
                }
            }
        }
        stop(false);
        return {};
    }
};

bool ended_over_share(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == kOverShareExit; }

}  // namespace

Status read_pages_bounded(const OpenDocument& open, uint32_t max_pages, const layout::LayoutOptions& sw,
                          const Job& job, std::chrono::steady_clock::time_point deadline,
                          const std::function<Status(uint32_t pages)>& on_count,
                          const std::function<void(PageOutcome&&)>& sink, ForkedRead* info, const PlanPages& plan) {
    ForkedRead local;
    ForkedRead& got_info = info ? *info : local;
    got_info = ForkedRead{};
    if (job.cancelled()) return err(job::kCancelledMarker);
    ReadersRun run{sw, job, deadline, on_count, sink, got_info, {}, 0, 0, 0, {}};
    VORLA_CHECK(run.run(ReadRequest{open, max_pages, plan, nullptr}));
    if (!run.open_error.empty()) return err(run.open_error);
    // A reader of several that passed its share while it read a page: the pages
    // not delivered are read by one reader that holds the whole budget.
    if (got_info.opened && run.done < run.n && got_info.readers > 1 && ended_over_share(run.lead_status)) {
        std::vector<uint32_t> missing;
        for (uint32_t i = 0; i < run.n; ++i)
            if (!run.got[i]) missing.push_back(i);
        got_info.reread = static_cast<uint32_t>(missing.size());
        VORLA_CHECK(run.run(ReadRequest{open, max_pages, {}, &missing}));
        if (!run.open_error.empty()) return err(run.open_error);
    }
    // Pages a reader claimed but did not deliver: it died (most often at its
    // memory limit) or its stream broke. They are not read here, where the same
    // page would take the program with it.
    if (!got_info.opened || run.done < run.n) return err(pdfium::aborted_text(reading_end(run.lead_status)));
    return {};
}

}  // namespace telka_desktop_lib::store::extract

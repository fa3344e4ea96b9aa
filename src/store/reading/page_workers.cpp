#include "store/reading/page_workers.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "base/bounded_child.hpp"
#include "base/limits.hpp"
#include "store/reading/pdfium_bounded.hpp"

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

// The chunk counter the parent and its workers share (anonymous shared memory):
// each reader claims the next chunk, so a reader slowed by a busy machine takes
// fewer chunks instead of holding up the rest.
struct ChunkQueue {
    std::atomic<uint32_t> next{0};
};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// Claims the next chunk: its first and last page, or false when none is left.
bool claim_chunk(ChunkQueue& q, uint32_t n, uint32_t& first, uint32_t& last) {
    uint32_t chunk = q.next.fetch_add(1, std::memory_order_relaxed);
    if (static_cast<uint64_t>(chunk) * kChunkPages >= n) return false;
    first = chunk * kChunkPages + 1;
    last = std::min(n, first + kChunkPages - 1);
    return true;
}

template <class T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
void put_str(std::string& out, std::string_view s) {
    put<uint32_t>(out, static_cast<uint32_t>(s.size()));
    out.append(s.data(), s.size());
}

struct In {
    std::string_view d;
    size_t i = 0;
    bool ok = true;
    template <class T>
    T get() {
        T v{};
        if (d.size() - i < sizeof v) {
            ok = false;
            return v;
        }
        std::memcpy(&v, d.data() + i, sizeof v);
        i += sizeof v;
        return v;
    }
    std::string str() {
        uint32_t n = get<uint32_t>();
        if (!ok || d.size() - i < n) {
            ok = false;
            return {};
        }
        std::string s(d.substr(i, n));
        i += n;
        return s;
    }
    // A count of items that each take at least `min_bytes`: never more than the bytes left allow.
    uint32_t count(size_t min_bytes) {
        uint32_t n = get<uint32_t>();
        if (!ok || n > (d.size() - i) / std::max<size_t>(min_bytes, 1)) ok = false;
        return ok ? n : 0;
    }
};

bool write_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t w = ::write(fd, s.data() + done, s.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

// The child's whole life: read its chunks under the memory limit, stream them,
// leave without running any of the parent's exit handlers.
[[noreturn]] void worker_main(reading::Document& doc, uint32_t n, ChunkQueue& queue, const layout::LayoutOptions& sw,
                              uint32_t per_open, int fd, uint64_t memory_limit) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    bounded_child::limit_address_space(memory_limit);
    try {
        std::string buf, rec;
        uint32_t read = 0;
        for (uint32_t first = 0, last = 0; claim_chunk(queue, n, first, last);) {
            for (uint32_t i = first; i <= last; ++i) {
                PageOutcome po;
                po.raw.page = i;
                if (auto page = doc.page(i - 1); page.ok()) po = read_page_content(*page.value(), i, sw);
                if (per_open && ++read % per_open == 0) doc.drop_read_pages();
                rec.clear();
                encode_page(po, rec);
                put<uint32_t>(buf, static_cast<uint32_t>(rec.size()));
                buf += rec;
                if (buf.size() >= kFlushBytes) {
                    if (!write_all(fd, buf)) _exit(2);
                    buf.clear();
                }
            }
        }
        if (!buf.empty() && !write_all(fd, buf)) _exit(2);
    } catch (const std::bad_alloc&) {
        _exit(kOutOfMemoryExit);
    } catch (...) {
        _exit(kFailedExit);
    }
    ::close(fd);
    _exit(0);
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string buf;
    size_t at = 0;  // parsed up to here
    int status = 0;  // once reaped
};

void stop_workers(std::vector<Worker>& ws, bool kill_them) {
    for (auto& w : ws) {
        if (w.fd >= 0) ::close(w.fd);
        w.fd = -1;
        if (w.pid > 0) {
            if (kill_them) ::kill(w.pid, SIGKILL);
            while (::waitpid(w.pid, &w.status, 0) < 0 && errno == EINTR) {
            }
            w.pid = -1;
        }
    }
}

// What ended a worker early, in the words of the bounded copies.
std::string worker_end(const std::vector<Worker>& ws) {
    bounded_child::Limits lim;
    lim.memory_budget = limits::kReaderMemoryBudget;
    bounded_child::Outcome o;
    o.end = bounded_child::End::Crashed;
    for (const auto& w : ws) {
        if (WIFSIGNALED(w.status)) {
            o.signal = WTERMSIG(w.status);
            break;
        }
        if (WIFEXITED(w.status) && WEXITSTATUS(w.status) == kOutOfMemoryExit) {
            o.end = bounded_child::End::OutOfMemory;
            break;
        }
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
    // The processors this process may run on (a container or taskset may give
    // fewer than the machine has).
    uint32_t cpus = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) cpus = static_cast<uint32_t>(CPU_COUNT(&set));
    if (cpus == 0) cpus = std::max(1u, std::thread::hardware_concurrency());
    return worker_count_for(pages, cpus);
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
                put<uint32_t>(out, static_cast<uint32_t>(l.segments.size()));
                for (const auto& s : l.segments) {
                    put_str(out, s.text);
                    put<float>(out, s.x0);
                    put<float>(out, s.x1);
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
            uint32_t nl = in.count(20);
            for (uint32_t k = 0; k < nl && in.ok; ++k) {
                auto& line = block.emplace_back();
                line.index = in.get<uint64_t>();
                line.bottom = in.get<float>();
                line.top = in.get<float>();
                uint32_t ns = in.count(12);
                for (uint32_t s = 0; s < ns && in.ok; ++s) {
                    auto& seg = line.segments.emplace_back();
                    seg.text = in.str();
                    seg.x0 = in.get<float>();
                    seg.x1 = in.get<float>();
                }
            }
        }
        po.layout = std::move(L);
    }
    uint32_t nw = in.count(4);
    for (uint32_t k = 0; k < nw && in.ok; ++k) po.warnings.push_back(in.str());
    return in.ok && in.i == data.size();
}

namespace {

// The shared chunk counter, unmapped when the reading ends.
struct SharedQueue {
    ChunkQueue* q = nullptr;
    SharedQueue() {
        void* m = ::mmap(nullptr, sizeof(ChunkQueue), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (m != MAP_FAILED) q = new (m) ChunkQueue();
    }
    ~SharedQueue() {
        if (q) ::munmap(q, sizeof(ChunkQueue));
    }
    SharedQueue(const SharedQueue&) = delete;
    SharedQueue& operator=(const SharedQueue&) = delete;
};

}  // namespace

Status read_pages_forked(reading::Document& doc, uint32_t n, uint32_t workers, const layout::LayoutOptions& sw,
                         const Job& job, std::chrono::steady_clock::time_point deadline,
                         const std::function<void(PageOutcome&&)>& sink) {
    std::vector<char> got(n, 0);
    uint32_t done = 0;
    auto keep = [&](PageOutcome&& page) {
        for (const auto& msg : page.warnings) spdlog::warn("{}", msg);
        got[page.raw.page - 1] = 1;
        sink(std::move(page));
        page_progress(job, ++done, n);
    };
    if (n == 0) return {};
    if (job.cancelled()) return err(job::kCancelledMarker);
    const uint32_t per_open = reading::pages_per_open();
    SharedQueue shared;
    if (!shared.q) return err(pdfium::aborted_text("无法启动读取进程"));
    // Every page is read in a worker: one page can make PDFium ask for
    // gigabytes, and there that ends the worker, not the program.
    const uint64_t memory_limit = bounded_child::address_space_limit(limits::kReaderMemoryBudget);
    std::vector<Worker> ws;
    for (uint32_t w = 0; w < std::max(workers, 1u); ++w) {
        int p[2];
        if (::pipe2(p, O_CLOEXEC) != 0) break;
        (void)::fcntl(p[1], F_SETPIPE_SZ, kPipeBytes);  // best effort: a full pipe only makes the worker wait
        pid_t pid = ::fork();
        if (pid < 0) {
            ::close(p[0]);
            ::close(p[1]);
            break;
        }
        if (pid == 0) {
            ::close(p[0]);
            for (auto& o : ws) ::close(o.fd);
            worker_main(doc, n, *shared.q, sw, per_open, p[1], memory_limit);
        }
        ::close(p[1]);
        ws.push_back(Worker{pid, p[0], {}, 0, 0});
    }
    if (ws.empty()) return err(pdfium::aborted_text("无法启动读取进程"));
    // The parent drains the workers' pipes until every one has closed.
    std::vector<pollfd> pfds;
    std::vector<char> tmp(kReadBytes);
    PageOutcome po;
    for (;;) {
        pfds.clear();
        for (const auto& w : ws)
            if (w.fd >= 0) pfds.push_back({w.fd, POLLIN, 0});
        if (pfds.empty()) break;
        if (job.cancelled()) {
            stop_workers(ws, true);
            return err(job::kCancelledMarker);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            stop_workers(ws, true);
            return err(time_cap_text("PDF 抽取"));
        }
        int r = ::poll(pfds.data(), pfds.size(), 50);
        if (r < 0 && errno != EINTR) break;
        for (auto& w : ws) {
            if (r <= 0) break;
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
            for (;;) {
                if (w.buf.size() - w.at < 4) break;
                uint32_t len = 0;
                std::memcpy(&len, w.buf.data() + w.at, 4);
                if (len > kMaxRecord) {  // a broken stream: this worker's further pages are missing
                    ::close(w.fd);
                    w.fd = -1;
                    break;
                }
                if (w.buf.size() - w.at - 4 < len) break;
                std::string_view body(w.buf.data() + w.at + 4, len);
                w.at += 4 + len;
                if (!decode_page(body, po) || po.raw.page == 0 || po.raw.page > n || got[po.raw.page - 1]) continue;
                keep(std::move(po));
            }
            if (w.at >= kReadBytes || w.at == w.buf.size()) {
                w.buf.erase(0, w.at);
                w.at = 0;
            }
        }
    }
    stop_workers(ws, false);
    // Pages a worker claimed but did not deliver: it died (most often at its
    // memory limit) or its stream broke. They are not read here, where the same
    // page would take the program with it.
    if (done < n) return err(pdfium::aborted_text(worker_end(ws)));
    return {};
}

}  // namespace telka_desktop_lib::store::extract

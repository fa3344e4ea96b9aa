#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "base/exit_gate.hpp"
#include "jobs/pools.hpp"
#include "store/reading/pdf_thumb.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/reading/pdfium.hpp"

namespace telka_desktop_lib::store::pdf_thumb {

namespace {

// One file at one width: the pages being made or made and not yet handed out.
struct Run {
    std::string key;
    fs::path path;
    uint32_t width = 0;
    uint32_t pages = 0;     // the file's page count; nothing is made past it
    uint32_t furthest = 0;  // the furthest page asked for
    uint32_t helpers = 0;   // threads making pages ahead
    uint32_t users = 0;     // helpers and callers holding this run; it is not dropped meanwhile
    struct Slot {
        bool ready = false;
        uint32_t waiters = 0;
        std::optional<std::vector<uint8_t>> jpeg;  // none: the page failed, its caller makes it again
    };
    std::map<uint32_t, Slot> slots;
};

struct Store {
    std::mutex mu;
    std::condition_variable changed;
    std::list<Run> runs;  // most recently used first
    size_t kept_bytes = 0;  // pictures made ahead and not yet handed out, over all runs
    AheadCounts counts;
};

Store& store() {
    static auto* s = new Store();  // never destroyed: helpers may still run at exit
    return *s;
}

// The file's identity: a file written again (or another file under the same
// name) changes its inode, size or change time, and is read afresh.
std::optional<std::string> identity(const fs::path& path, uint32_t width) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return path.string() + '\n' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
           std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
           std::to_string(st.st_mtim.tv_nsec) + ':' + std::to_string(st.st_ctim.tv_sec) + '.' +
           std::to_string(st.st_ctim.tv_nsec) + ':' + std::to_string(width);
}

// Drops the least recently used files nobody holds while more are kept than allowed.
void trim(Store& s) {
    size_t kept = s.runs.size();
    for (auto it = s.runs.end(); kept > kAheadKeptFiles && it != s.runs.begin();) {
        --it;
        if (it->users > 0) continue;
        for (const auto& [page, slot] : it->slots) s.kept_bytes -= slot.jpeg ? slot.jpeg->size() : 0;
        it = s.runs.erase(it);
        --kept;
    }
}

// The file's run, moved to the front; made when there is none (the page count
// read outside the store's lock). The caller holds it (`users`) until it lets go.
Run& hold_run(Store& s, std::unique_lock<std::mutex>& lk, const std::string& key, const fs::path& path,
              uint32_t width, uint32_t known_pages = 0) {
    auto find = [&]() -> Run* {
        for (auto it = s.runs.begin(); it != s.runs.end(); ++it) {
            if (it->key != key) continue;
            s.runs.splice(s.runs.begin(), s.runs, it);
            return &s.runs.front();
        }
        return nullptr;
    };
    Run* run = find();
    if (!run) {
        lk.unlock();
        uint32_t pages = known_pages > 0 ? known_pages : pdf_view::page_count(path).value_or(0);
        lk.lock();
        run = find();
        if (!run) {
            s.runs.emplace_front();
            run = &s.runs.front();
            run->key = key;
            run->path = path;
            run->width = width;
            run->pages = pages;
            ++run->users;  // before trimming, which keeps held runs
            trim(s);
            return *run;
        }
    }
    ++run->users;
    return *run;
}

// The first page after the furthest asked that is neither made nor being made
// (within kAheadPages of it and not past the end); 0 when there is none.
uint32_t next_ahead(const Run& run) {
    uint32_t last = std::min(run.pages, run.furthest + kAheadPages);
    for (uint32_t p = run.furthest + 1; p <= last; ++p) {
        if (!run.slots.count(p)) return p;
    }
    return 0;
}

Result<std::vector<uint8_t>> make(const fs::path& path, uint32_t n, uint32_t width) {
    try {
        return page_thumbnail_jpeg(path, n, width);
    } catch (const std::exception& e) {
        return err(std::string("渲染 PDF 失败: ") + e.what());
    } catch (...) {
        return err("渲染 PDF 失败: unknown");
    }
}

// A helper thread: makes the pages after the furthest asked, in order, until
// it runs kAheadPages past it or off the end, or the program ends.
void help(Run* run) {
    auto& s = store();
    std::unique_lock<std::mutex> lk(s.mu);
    // Very tall pages make large pictures: past the bound nothing more is made ahead.
    for (uint32_t p; !exit_gate::ending() && s.kept_bytes <= kAheadKeptBytes && (p = next_ahead(*run)) != 0;) {
        run->slots[p];  // claimed
        lk.unlock();
        auto made = make(run->path, p, run->width);
        lk.lock();
        auto& slot = run->slots[p];
        slot.ready = true;
        if (made.ok()) {
            slot.jpeg = std::move(made).value();
            s.kept_bytes += slot.jpeg->size();
        }
        ++s.counts.made;
        s.changed.notify_all();
    }
    --run->helpers;
    --run->users;
}

// Helpers (held lock) while there are pages to make ahead.
void spawn_helpers(Run& run) {
    const uint32_t want = std::min<uint32_t>(kAheadThreads, std::max(1u, std::thread::hardware_concurrency() / 2));
    while (!exit_gate::ending() && run.helpers < want && next_ahead(run) != 0) {
        ++run.helpers;
        ++run.users;
        ipc::spawn_blocking([r = &run] { help(r); });
    }
}

}  // namespace

void read_ahead_from_start(const fs::path& path, uint32_t width, uint32_t pages) {
    const uint32_t W = std::clamp(width, kMinThumbWidth, kMaxThumbWidth);
    auto key = identity(path, W);
    if (!key || pages == 0) return;
    auto& s = store();
    std::unique_lock<std::mutex> lk(s.mu);
    Run& run = hold_run(s, lk, *key, path, W, pages);
    run.furthest = 0;  // a new pass over the pages
    spawn_helpers(run);
    --run.users;
}

Result<std::vector<uint8_t>> thumbnail_read_ahead(const fs::path& path, uint32_t n, uint32_t width) {
    const uint32_t W = std::clamp(width, kMinThumbWidth, kMaxThumbWidth);
    auto key = identity(path, W);
    if (!key || n == 0) return page_thumbnail_jpeg(path, n, W);
    auto& s = store();
    std::unique_lock<std::mutex> lk(s.mu);
    Run& run = hold_run(s, lk, *key, path, W);
    // A page far behind the furthest asked starts a new pass (the picker opened again).
    run.furthest = n + kAheadPages < run.furthest ? n : std::max(run.furthest, n);
    spawn_helpers(run);
    auto it = run.slots.find(n);
    if (it == run.slots.end()) {
        // Neither made nor being made (helpers only make pages past the furthest asked): made here.
        --run.users;
        lk.unlock();
        return make(path, n, W);
    }
    ++s.counts.found;
    ++it->second.waiters;
    s.changed.wait(lk, [&] { return it->second.ready; });
    std::optional<std::vector<uint8_t>> jpeg = it->second.jpeg;
    if (--it->second.waiters == 0) {
        // Handed out: asked again, it is made again.
        s.kept_bytes -= jpeg ? jpeg->size() : 0;
        run.slots.erase(it);
    }
    --run.users;
    lk.unlock();
    if (jpeg) return std::move(*jpeg);
    return make(path, n, W);  // the page failed ahead: its own message comes from making it here
}

AheadCounts ahead_counts() {
    auto& s = store();
    std::lock_guard<std::mutex> lk(s.mu);
    return s.counts;
}

}  // namespace telka_desktop_lib::store::pdf_thumb

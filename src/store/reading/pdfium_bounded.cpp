#include "store/reading/pdfium_bounded.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>

#include "base/bounded_child.hpp"
#include "base/limits.hpp"
#include "base/sandbox.hpp"
#include "store/reading/pdf_forms.hpp"
#include "store/reading/pdf_jpeg.hpp"
#include "store/reading/pdfium.hpp"

namespace telka_desktop_lib::store::pdfium {

namespace {

// What the reading copies' fence holds here, in the log once: a copy fences
// itself where it may not log, so the program says it for them.
void log_copy_fence() {
    using namespace lib::sandbox;
    if (bounded_child::in_copy()) return;  // a copy never logs
    const unsigned held = copy_fence_held();
    if ((held & kSocketFilter) && (held & kFileFence)) {
        spdlog::info("PDF 读取进程隔离：{}", describe(held));
        return;
    }
    std::string missing;
    if (!(held & kSocketFilter)) missing = "套接字过滤";
    if (!(held & kFileFence)) missing += std::string(missing.empty() ? "" : "、") + "文件访问限制";
    spdlog::warn("PDF 读取进程隔离不全：{}；本机系统未提供{}，读取进程仍受内存与时间上限约束", describe(held), missing);
}

// The libraries the copy calls besides PDFium (QPDF for the form pre-scan,
// libjpeg for page images) are opened on first use, and opening takes the
// loader's lock, which another thread may hold at the fork: they are opened and
// their entry points found here, once, before the first copy is made.
void warm_libraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        pdf_forms::warm_up();
        (void)pdf_jpeg::rgba_to_jpeg(std::vector<uint8_t>(4 * 4, 255), 2, 2, 85);
        log_copy_fence();
    });
}

}  // namespace

std::chrono::milliseconds work_time(std::chrono::seconds cap) {
    if (const char* v = std::getenv("VORLA_PDF_PAGE_SECONDS"); v && *v) {
        long k = std::strtol(v, nullptr, 10);
        if (k >= 1 && k < cap.count()) return std::chrono::seconds(k);
    }
    return cap;
}

std::string aborted_text(const std::string& cause) {
    return "PDF 页面读取中止：" + cause + "。文件可能已损坏或被刻意构造";
}

namespace {

bounded_child::Limits copy_limits(std::chrono::milliseconds time, uint64_t budget = limits::kReaderMemoryBudget) {
    bounded_child::Limits lim;
    lim.memory_budget = budget;
    lim.time = time;
    lim.max_reply = 512ULL << 20;
    lim.hold_across_fork = &PDFIUM_LOCK;
    return lim;
}

Result<std::string> answer_of(bounded_child::Outcome&& o, const bounded_child::Limits& lim) {
    if (o.end == bounded_child::End::Done) return std::move(o.reply);
    if (o.end == bounded_child::End::Refused) return err(std::move(o.reply));
    return err(aborted_text(bounded_child::describe(o, lim)));
}

}  // namespace

// Bound here, not in a copy: binding opens the library.
void prepare_copies() {
    (void)ensure_bound();
    warm_libraries();
}

Result<std::string> run_bounded(const std::function<Result<std::string>()>& work, std::chrono::milliseconds time) {
    prepare_copies();
    auto lim = copy_limits(time);
    auto o = bounded_child::run(lim, [&](std::string& reply) {
        auto r = work();
        reply = r.ok() ? std::move(r).value() : r.error();
        return r.ok();
    });
    return answer_of(std::move(o), lim);
}

KeptWorker::KeptWorker(Serve serve, unsigned copies, FileOf file_of)
    : serve_(serve), file_of_(file_of), share_(limits::kReaderMemoryBudget / (std::max(copies, 1u) + 1)) {
    copies_.resize(std::max(copies, 1u));
    make_copies();
}

void KeptWorker::make_copies() {
    for (auto& w : copies_) {
        w = std::make_unique<bounded_child::Worker>(
            copy_limits(kPageWorkSeconds, share_), [serve = serve_](std::string_view request, std::string& reply) {
                auto r = serve(request);
                reply = r.ok() ? std::move(r).value() : r.error();
                return r.ok();
            });
    }
}

std::vector<int> KeptWorker::pids() const {
    std::shared_lock lk(whole_mu_);
    std::vector<int> out;
    for (const auto& w : copies_) out.push_back(w->pid());
    return out;
}

namespace {

bool out_of_memory(const bounded_child::Outcome& o) { return o.end == bounded_child::End::OutOfMemory; }

}  // namespace

Result<std::string> KeptWorker::ask(std::string_view request, std::chrono::milliseconds time) {
    prepare_copies();
    auto lim = copy_limits(time, share_);
    {
        std::shared_lock lk(whole_mu_);
        std::optional<bounded_child::Outcome> o;
        for (auto& w : copies_) {
            if ((o = w->try_call(request, time))) break;
        }
        if (!o) {
            o = bounded_child::run(lim, [&](std::string& reply) {
                auto r = serve_(request);
                reply = r.ok() ? std::move(r).value() : r.error();
                return r.ok();
            });
        }
        if (!out_of_memory(*o)) return answer_of(std::move(*o), lim);
        auto first = answer_of(std::move(*o), lim);
        lk.unlock();
        return ask_whole(request, time, std::move(first));
    }
}

Result<std::string> KeptWorker::ask_whole(std::string_view request, std::chrono::milliseconds time,
                                          Result<std::string> first) {
    const std::string file = file_of_ ? file_of_(request) : std::string(request);
    auto known_too_big = [&] {
        std::lock_guard lk(too_big_mu_);
        return std::find(too_big_.begin(), too_big_.end(), file) != too_big_.end();
    };
    if (known_too_big()) return first;
    // Alone: the other requests wait, and the idle copies end (each is made
    // again on its next request), so this copy has the budget to itself.
    std::unique_lock lk(whole_mu_);
    // Other pages of the file read ahead wait here too: once one of them failed
    // with the whole budget, the rest answer at once instead of each filling
    // the budget again in turn (on a file whose every page is hostile that
    // was a minute of the machine's memory traffic).
    if (known_too_big()) return first;
    make_copies();
    auto lim = copy_limits(time);
    auto o = bounded_child::run(lim, [&](std::string& reply) {
        auto r = serve_(request);
        reply = r.ok() ? std::move(r).value() : r.error();
        return r.ok();
    });
    if (out_of_memory(o)) {
        std::lock_guard tl(too_big_mu_);
        too_big_.push_back(file);
        if (too_big_.size() > 64) too_big_.erase(too_big_.begin());
    }
    return answer_of(std::move(o), lim);
}

}  // namespace telka_desktop_lib::store::pdfium

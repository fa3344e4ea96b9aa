// PDFium's work on an outside file in a bounded copy of this process. PDFium
// has no memory budget of its own: an image declared huge behind a small
// stream, deep patterns or shadings can make one page ask for gigabytes, and
// its answer to a failed allocation is to end the process. The page work of the
// display commands therefore runs in a forked copy under an address-space limit
// and a deadline (base/bounded_child), and a copy that dies or overruns answers
// the reader's message instead; the program and the next call go on.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "base/bounded_child.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pdfium {

// The deadlines of one display call: one page's image or character boxes, and
// the page records of a whole document (up to the display's page cap).
inline constexpr std::chrono::seconds kPageWorkSeconds{60};
inline constexpr std::chrono::seconds kDocumentWorkSeconds{120};

// `cap`, or VORLA_PDF_PAGE_SECONDS (1 … cap) when that is set lower: a test of
// the deadline need not wait a minute for it.
std::chrono::milliseconds work_time(std::chrono::seconds cap);

// "PDF 页面读取中止：<what the copy met>。文件可能已损坏或被刻意构造".
std::string aborted_text(const std::string& cause);

// Binds PDFium and opens the libraries a copy calls besides it (QPDF for the
// look for nested forms, libjpeg for page images), once, in this process: a
// copy must not be the first to open a library (the loader's lock may be held
// by another thread at the fork). Called before every fork of a copy that draws
// or looks (the extraction's readers need PDFium alone, and QPDF only for a file
// that may draw forms: pdf_forms::warm_up_for).
void prepare_copies();

// Runs `work` in a copy of this process: PDFIUM_LOCK is held across the fork
// (so no other thread is inside PDFium) and free again on both sides, the copy
// may map limits::kReaderMemoryBudget beyond what this process has and must end
// within `time`. The work answers its reply bytes or its message. A copy that
// cannot be made, crashes, runs out of memory or overruns answers aborted_text.
// The calling thread must not hold PDFIUM_LOCK; the work must not log.
Result<std::string> run_bounded(const std::function<Result<std::string>()>& work, std::chrono::milliseconds time);

// A kept copy for requests made often (every page the window shows): a fork
// per request cost a page image about as much again as drawing it (16 ms → 31 ms,
// 61 ms beside 512 MB of resident memory); the kept copy costs about 1 ms a page
// (bench/pdf_page_bounded_bench).
// `serve` runs in the copy and answers the reply bytes or the message for one
// request; it must not log.
using Serve = Result<std::string> (*)(std::string_view request);
// The file a request reads, as a key (its path and identity), for remembering
// which files do not fit even the whole budget.
using FileOf = std::string (*)(std::string_view request);
class KeptWorker {
public:
    // Up to `copies` copies are kept, each made when first needed. The copies,
    // with the one a caller makes when all are busy, share one memory budget
    // (limits::kReaderMemoryBudget): each may map its share (the budget over
    // copies + 1). A request that runs out of its share is asked once more
    // with the whole budget, alone: the other requests wait meanwhile and the
    // idle copies are let go first, so the pictures of one call never hold
    // more than the one budget. A file that does not fit the whole budget
    // either is not asked again so for the program's life (`file_of` names it).
    KeptWorker(Serve serve, unsigned copies, FileOf file_of = nullptr);
    // The request served by a kept copy that is free, or by a copy of its own
    // when all are busy with other callers' requests (requests never queue
    // behind a slow page). A copy that dies or overruns answers aborted_text and
    // is made again for a later request. The calling thread must not hold
    // PDFIUM_LOCK.
    Result<std::string> ask(std::string_view request, std::chrono::milliseconds time);
    // The kept copies' process ids (0 for a slot without one), for tests.
    std::vector<int> pids() const;
    // What one copy may map beyond the program (its share of the budget).
    uint64_t share() const { return share_; }

private:
    void make_copies();
    Result<std::string> ask_whole(std::string_view request, std::chrono::milliseconds time, Result<std::string> first);

    Serve serve_;
    FileOf file_of_;
    uint64_t share_;
    std::vector<std::unique_ptr<bounded_child::Worker>> copies_;
    // Shared by every request; held alone by a request asked with the whole budget.
    mutable std::shared_mutex whole_mu_;
    std::mutex too_big_mu_;
    std::vector<std::string> too_big_;  // files that failed with the whole budget, newest last
};

}  // namespace telka_desktop_lib::store::pdfium

// Reading the pages of a PDF in forked reader processes, never in this one: a
// lead reader opens the document in a bounded copy of this process and forks
// copies of itself that share the open document; each reader takes a range of
// pages, the readers stream their pages back and the parent keeps only the
// finished pages.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/reading/engine.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/pdf_font_plan.hpp"

namespace telka_desktop_lib::store::extract {

// Below this a worker costs more than it saves: a fork of this process takes
// about 2.3 ms here and a worker about 7 ms of processor time in all (copy-on-write
// faults, exit) against about 2.1 ms a page.
inline constexpr uint32_t kParallelFromPages = 24;
inline constexpr uint32_t kMaxWorkers = 7;
// Each worker should get at least this many pages (about 20 ms of reading
// against its fork and copy-on-write faults, about 6 ms of processor time).
// t01 (60 pages, 15 processors), medians of 9 alternated first calls beside
// pdftotext's 121 ms: three workers 73 ms wall and 158 ms of processor time,
// five 64 ms and 176 ms, seven 58 ms and 189 ms: a worker per 16 pages left
// the first read of a tender of that size waiting on three readers.
inline constexpr uint32_t kPagesPerWorker = 10;

// The automatic count for `pages` pages on `processors` usable processors: one
// worker per kPagesPerWorker pages, never more than one fewer than the
// processors (the lead reads too) or kMaxWorkers; 0 below kParallelFromPages
// or on a single processor. The load of the machine does not lower it: on a
// busy machine the other programs' processes share the processors with ours,
// and more readers still get more of their time (60 pages at load 28 to 45 on
// 15 processors: 0.46 to 0.54 s in-process, 0.25 to 0.32 s with two workers,
// 0.27 to 0.29 s with three; 300 pages at load 45: 0.86 s with one worker,
// 0.63 s with five).
uint32_t worker_count_for(uint32_t pages, uint32_t processors);

// How many copies besides the lead reader for `pages` pages:
// VORLA_PDF_WORKERS when set (0 or 1 = none), else worker_count_for with the
// processors this process may run on (read_pages_bounded).
uint32_t worker_count(uint32_t pages);

// Opens the document to read; runs in the lead reader (a bounded copy).
using OpenDocument = std::function<Result<std::unique_ptr<reading::Document>>()>;

// What the parent learnt of a bounded reading besides its outcome.
struct ForkedRead {
    bool opened = false;  // the lead reader opened the document and counted its pages
    uint32_t pages = 0;
    uint32_t readers = 0;  // readers that took part (the lead and its copies)
    uint32_t reread = 0;   // pages read again by one reader after a reader passed its share
};

// Gives the font plan of a document of `pages` pages (which pages share fonts,
// what they cost); runs in the lead reader after the open. None: document order.
using PlanPages = std::function<std::optional<pdf_font_plan::Plan>(uint32_t pages)>;

// Reads a PDF's pages in bounded copies of this process, never in it. The lead
// reader (a copy forked now, under an address-space limit of
// limits::kReaderMemoryBudget beyond what this process has) opens the document
// with `open` (the look for nested forms, the cross-reference table and the page
// tree are parsed there, once), reports the page count, asks `plan` (when
// given) which pages share fonts and reads the first page; then it forks
// `worker_count(n)` copies of itself (fewer when the plan's fonts would not fit
// their shares), which share the open document and what that page loaded (its
// fonts, copy-on-write), and every reader takes pages from a contiguous range
// of its own, stealing half of the fullest range when its own is done. Pages
// are read in the plan's order (the pages that share a font program together,
// so each reader loads a group's fonts once), else in document order
// (neighbouring pages share their fonts).
//
// The readers' memory is bounded in total: together they grow by at most
// kReadersMemoryShare beyond their sizes when they started (the lead after the
// open, each copy at its fork), each by at most its equal share. A reader keeps
// the fonts of the pages it read while they fit half its share and lets go of
// what the document kept of its pages (fonts included) before a page past it;
// one that passes its whole share while it reads a page is ended at once (a
// timer of its processor time checks its resident size). The pages such a
// reader did not deliver are read again by one reader holding the whole
// budget; a page past that, or one whose fonts alone cost more by the plan,
// fails the reading with pdfium::aborted_text (the fall-back reader then gets
// its turn).
//
// `on_count(n)` runs in this process before any page is handed over; an error
// there (too many pages) ends the reading with it; the lead reads no page when
// n passes `max_pages`. Each page then goes to `sink` once (in any order, its
// warnings logged first). A reader that ends without delivering its pages (its
// memory limit, a crash) fails the reading with pdfium::aborted_text; so does a
// lead that ends before it reported the count (`info->opened` stays false).
// An open that fails answers its message. The cancel flag and the deadline end
// the reading with the cancel marker or the time-cap text; the readers are
// killed then. Takes PDFIUM_LOCK for the fork; the calling thread must not hold it.
Status read_pages_bounded(const OpenDocument& open, uint32_t max_pages, const layout::LayoutOptions& sw,
                          const Job& job, std::chrono::steady_clock::time_point deadline,
                          const std::function<Status(uint32_t pages)>& on_count,
                          const std::function<void(PageOutcome&&)>& sink, ForkedRead* info = nullptr,
                          const PlanPages& plan = {});

// What all readers of one document may grow by together beyond their sizes
// when they started (a 2,000-page tender of 100 separately embedded font sets
// took 8 readers 1.37 GB together before there was a bound).
inline constexpr uint64_t kReadersMemoryShare = 192ULL << 20;

// Pages [first, last] (from 1) a reader takes next, from its own range or,
// when that is done, from half of the fullest other range (exposed for tests:
// `readers` ranges over `pages` pages in anonymous memory of this process).
class PageRanges {
public:
    PageRanges(uint32_t pages, uint32_t readers);
    ~PageRanges();
    PageRanges(const PageRanges&) = delete;
    PageRanges& operator=(const PageRanges&) = delete;
    bool ok() const;
    bool claim(uint32_t reader, uint32_t& first, uint32_t& last);

private:
    struct Shared;
    Shared* s_ = nullptr;
};

// The wire form of one page between a worker and the parent (exposed for tests).
void encode_page(const PageOutcome& page, std::string& out);
bool decode_page(std::string_view data, PageOutcome& page);

}  // namespace telka_desktop_lib::store::extract

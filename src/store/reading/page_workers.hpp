// Reading the pages of a PDF in forked worker processes. PDFium runs one
// document at a time per process, so the pages of a tender are split into small
// chunks that child processes (copies of this one, the document already open)
// and the parent itself claim one at a time; the workers stream their pages back
// and the parent keeps only the finished pages.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/reading/engine.hpp"
#include "store/reading/extract.hpp"

namespace telka_desktop_lib::store::extract {

// Below this a worker costs more than it saves: a fork of this process takes
// about 2.3 ms here and a worker about 7 ms of processor time in all (copy-on-write
// faults, exit) against about 2.1 ms a page.
inline constexpr uint32_t kParallelFromPages = 24;
inline constexpr uint32_t kMaxWorkers = 7;
// Each worker should get at least this many pages (about 34 ms of reading
// against its fork and copy-on-write faults).
inline constexpr uint32_t kPagesPerWorker = 16;

// The automatic count for `pages` pages on `processors` usable processors: one
// worker per kPagesPerWorker pages, never more than one fewer than the
// processors (the parent reads too) or kMaxWorkers; 0 below kParallelFromPages
// or on a single processor. The load of the machine does not lower it: on a
// busy machine the other programs' processes share the processors with ours,
// and more readers still get more of their time (60 pages at load 28 to 45 on
// 15 processors: 0.46 to 0.54 s in-process, 0.25 to 0.32 s with two workers,
// 0.27 to 0.29 s with three; 300 pages at load 45: 0.86 s with one worker,
// 0.63 s with five).
uint32_t worker_count_for(uint32_t pages, uint32_t processors);

// How many workers besides the reading process for `pages` pages:
// VORLA_PDF_WORKERS when set (0 or 1 = none), else worker_count_for with the
// processors this process may run on. PDFium's pages are read by this many
// workers plus one (read_pages_forked), never in-process.
uint32_t worker_count(uint32_t pages);

// Reads pages 1..n of `doc` with `workers` forked children (at least one),
// each under an address-space limit of limits::kReaderMemoryBudget beyond what
// this process has, handing each page to `sink` once as it arrives (in any
// order; its warnings are logged first). The calling process reads no page
// itself: a page that ends its worker (crash, memory) fails the reading with
// pdfium::aborted_text. Answers the cancel marker or the time-cap text when
// those stop it; workers are killed then. The caller holds the document open
// (and with it PDFIUM_LOCK), so no other thread is inside PDFium at the forks.
Status read_pages_forked(reading::Document& doc, uint32_t n, uint32_t workers, const layout::LayoutOptions& sw,
                         const Job& job, std::chrono::steady_clock::time_point deadline,
                         const std::function<void(PageOutcome&&)>& sink);

// The wire form of one page between a worker and the parent (exposed for tests).
void encode_page(const PageOutcome& page, std::string& out);
bool decode_page(std::string_view data, PageOutcome& page);

}  // namespace telka_desktop_lib::store::extract

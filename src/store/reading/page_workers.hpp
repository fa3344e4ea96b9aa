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

// Below this a worker costs more than it saves. Measured on a busy machine (load
// 13 to 17) with the fonts loaded before the fork: a 60-page CID tender took
// 0.34 s in-process and 0.40 s with one worker (0.54 s with two), a 300-page one
// 1.71 s in-process and 1.39 s with one worker: about 0.2 s a worker against
// about 2.4 ms a page saved.
inline constexpr uint32_t kParallelFromPages = 100;
inline constexpr uint32_t kMaxWorkers = 7;

// How many workers for `pages` pages: VORLA_PDF_WORKERS when set (0 or 1 = none),
// else one per processor left idle by the current load (at least one, at most one
// fewer than the processors since the parent reads too, at most kMaxWorkers, never
// more than the chunks); 0 means read in-process.
uint32_t worker_count(uint32_t pages);

// Reads pages 1..n of `doc` with `workers` forked children and the calling
// process, handing each page to `sink` once as it arrives (in any order; its
// warnings are logged first). Pages a worker claimed but did not deliver are
// read here. Answers the cancel marker or the time-cap text when those stop it;
// workers are killed then.
Status read_pages_forked(reading::Document& doc, uint32_t n, uint32_t workers, const layout::LayoutOptions& sw,
                         const Job& job, std::chrono::steady_clock::time_point deadline,
                         const std::function<void(PageOutcome&&)>& sink);

// The wire form of one page between a worker and the parent (exposed for tests).
void encode_page(const PageOutcome& page, std::string& out);
bool decode_page(std::string_view data, PageOutcome& page);

}  // namespace telka_desktop_lib::store::extract

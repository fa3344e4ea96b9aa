// The company fill: recognises the scans attached to a company's records on
// this machine and writes what they show into the fields that are still blank.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jobs/job.hpp"
#include "json/json_read.hpp"
#include "store/database/mod.hpp"
#include "store/localocr/post.hpp"
#include "store/writing/ocrfill_contract.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::folder_cmd {

// What one file gave: the first page's boxes and the contract facts of every page read.
struct ScanReading {
    std::vector<store::localocr::OcrItem> items;
    store::ocrfill::ContractFields contract;
};

// One scan (image, or up to `page_limit` pages of a PDF) through the local engine.
Result<ScanReading> recognize_scan(const std::string& path, std::uint32_t page_limit);
// The same over another reader of one PDF page (tests count the pages read).
using PdfPageReader =
    std::function<Result<std::vector<store::localocr::OcrItem>>(const std::string& pdf, std::uint32_t page)>;
Result<ScanReading> recognize_scan_with(const std::string& path, std::uint32_t page_limit,
                                        const PdfPageReader& read_page);

struct OcrFillReport {
    std::uint64_t scanned = 0, certsFilled = 0, staffFilled = 0, perfFilled = 0, licenseFilled = 0, empty = 0;
    std::vector<std::string> failed;
};
VORLA_JSON_RECORD(OcrFillReport, "OcrFillReport", json::req("scanned", &OcrFillReport::scanned),
                  json::req("certsFilled", &OcrFillReport::certsFilled),
                  json::req("staffFilled", &OcrFillReport::staffFilled),
                  json::req("perfFilled", &OcrFillReport::perfFilled),
                  json::req("licenseFilled", &OcrFillReport::licenseFilled), json::req("empty", &OcrFillReport::empty),
                  json::req("failed", &OcrFillReport::failed))

using ScanReader = std::function<Result<ScanReading>(const std::string& path, std::uint32_t page_limit)>;
using StepSink = std::function<void(store::job::StepProgress)>;

// The run after the component check; `read` is recognize_scan outside tests.
Result<OcrFillReport> fill_company(const store::AppDb& db, std::int64_t company_id, const StepSink& progress,
                                   const ScanReader& read);
// The whole command: component check, then the run.
Result<OcrFillReport> company_ocr_fill(const store::AppDb& db, std::int64_t company_id, const StepSink& progress);

}  // namespace telka_desktop_lib::folder_cmd

// OCR commands: tender page recognition and its estimate, the local
// component's status and install, and the licence and certificate readers.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/job.hpp"
#include "store/database/mod.hpp"
#include "store/localocr/fields.hpp"
#include "store/localocr/install.hpp"
#include "store/ocr/ocr.hpp"
#include "store/records/tender.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

using OcrJob = store::job::JobHandle<store::job::StepProgress>;

struct OcrRunAnswer {
    store::ocr::OcrRunOutcome outcome;
    store::tender::ScanSummary scan;
};

// The run of `tender_ocr_run` after the job was registered.
Result<OcrRunAnswer> run_page_ocr(const store::AppDb& db, std::int64_t file_id, const std::vector<std::uint32_t>& pages,
                                  bool vision, const OcrJob& job);
// The whole command: registers in `jobs`, runs, answers the JSON.
Result<std::string> tender_ocr_run(const store::AppDb& db, store::job::ParseJobs& jobs, std::int64_t file_id,
                                   const std::vector<std::uint32_t>& pages, bool vision,
                                   std::shared_ptr<std::function<void(store::job::StepProgress)>> sink);

// A source for the component install: an http(s) base address (the file name
// is appended) or a folder.
store::localocr::install::Fetch component_source(const std::string& base);
// The source the command uses: $VORLA_OCR_SOURCE when set, else the bundled folder.
Result<std::string> default_component_source();

// Shared by cert_ocr_pdf and cert_ocr_cancel.
extern std::atomic<bool> CERT_OCR_CANCEL;

// The licence fields of the vision model's reply: the JSON object from its
// first "{" to its last "}", each field a string or empty.
Result<store::localocr::fields::LicenseFields> license_from_vision_reply(std::string_view reply);

// "200 OK", "404 Not Found", "<unknown status code>" …
std::string status_with_reason(long status);

}  // namespace telka_desktop_lib::commands

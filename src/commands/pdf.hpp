// The tender-file text through the per-file cache, and the PDF page commands of
// the front end (outline, page image, character boxes, company PDF pages).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "store/reading/extract.hpp"
#include "store/database/mod.hpp"
#include "store/records/tender.hpp"
#include "tender_parse/pipeline.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pdf_commands {

namespace fs = std::filesystem;

// The row and text record is the pipeline's own (src/tender_parse/), which reads it through here.
using TenderText = tender_parse::TenderText;

// The one entry to a tender file's text: the cache when it was extracted from
// the same content, else a fresh extraction that is then cached.
Result<TenderText> load_tender_text(const AppDb& db, int64_t file_id, const extract::Job& job);

// The stored path when the file is an OFD (by extension, any case), else nullopt.
Result<std::optional<fs::path>> load_tender_file(const AppDb& db, int64_t file_id);

// The stored copy of a tender file (refusing rows without one).
Result<fs::path> stored_copy_path(const AppDb& db, int64_t file_id);
// The stored copy and its SHA-256 (computed, not written back, when the row lacks it).
Result<std::pair<fs::path, std::string>> tender_pdf_source(const AppDb& db, int64_t file_id);

// The answer of a text extraction: the document, its scan summary and whether it came from the cache.
struct ExtractTextAnswer {
    extract::ExtractedDoc doc;
    tender::ScanSummary scan;
    bool from_cache = false;
};
VORLA_JSON_DECLARE_WRITE(ExtractTextAnswer)
ExtractTextAnswer extract_text_answer(TenderText t);
// The JSON text of `extract_text_answer(load_tender_text(...))`, byte for byte, made
// without holding the document's text whole: a fresh extraction's pages wait in a
// temporary file while the cache rows and the answer are written from it. With
// `out` the answer goes there in pieces and the text answered is empty.
Result<std::string> extract_text_reply(const AppDb& db, int64_t file_id, const extract::Job& job,
                                       const ipc::json::Writer::Sink* out);

// One page of the outline: its shown size in points and its text.
struct OutlinePage {
    double widthPt = 0;  // the page's float size as written (595.28, not 595.280029296875)
    double heightPt = 0;
    std::string text;
};
VORLA_JSON_RECORD(OutlinePage, "OutlinePage", json::req("widthPt", &OutlinePage::widthPt),
                  json::req("heightPt", &OutlinePage::heightPt), json::req("text", &OutlinePage::text))

// One page of a company PDF: whether it has a text layer (at least ten
// characters besides white space) and whether it names the business licence.
struct CompanyPage {
    uint64_t page = 0;
    bool hasText = false;
    bool mentionsLicense = false;
};
VORLA_JSON_RECORD(CompanyPage, "CompanyPage", json::req("page", &CompanyPage::page),
                  json::req("hasText", &CompanyPage::hasText),
                  json::req("mentionsLicense", &CompanyPage::mentionsLicense))

Result<std::vector<OutlinePage>> outline(const fs::path& pdf);
Result<std::vector<CompanyPage>> company_pages(const fs::path& pdf);

}  // namespace telka_desktop_lib::store::pdf_commands

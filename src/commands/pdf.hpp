// The tender-file text through the per-file cache, and the PDF page commands of
// the front end (outline, page image, character boxes, company PDF pages).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "store/reading/extract.hpp"
#include "store/database/mod.hpp"
#include "store/records/tender.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pdf_commands {

namespace fs = std::filesystem;

struct TenderText {
    tender::TenderFile file;
    extract::ExtractedDoc doc;
    bool from_cache = false;
};

// The one entry to a tender file's text: the cache when it was extracted from
// the same content, else a fresh extraction that is then cached.
Result<TenderText> load_tender_text(const AppDb& db, int64_t file_id, const extract::Job& job);

// The stored path when the file is an OFD (by extension, any case), else nullopt.
Result<std::optional<fs::path>> load_tender_file(const AppDb& db, int64_t file_id);

// The stored copy of a tender file (refusing rows without one).
Result<fs::path> stored_copy_path(const AppDb& db, int64_t file_id);
// The stored copy and its SHA-256 (computed, not written back, when the row lacks it).
Result<std::pair<fs::path, std::string>> tender_pdf_source(const AppDb& db, int64_t file_id);

// {"doc":{…},"scan":{…},"fromCache":…}
nlohmann::ordered_json extract_text_json(const TenderText& t);

// [{"widthPt","heightPt","text"}] and [{"page","hasText","mentionsLicense"}].
Result<nlohmann::ordered_json> outline_json(const fs::path& pdf);
Result<nlohmann::ordered_json> company_pages_json(const fs::path& pdf);

}  // namespace telka_desktop_lib::store::pdf_commands

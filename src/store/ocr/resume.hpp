// Pages an OCR run has recognised, kept one by one as they come, so a run that
// ends before its write-back (the program killed, the machine off, a cancel)
// is taken up again where it stopped instead of paying for every page again.
// Each page is a setting "ocr.resume.{file id}.{page}" holding the file's
// content hash, the engine and the page's text; only pages of the same file
// content and engine are taken up, and the write-back of a run removes them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "store/database/sqlite.hpp"
#include "store/ocr/ocr.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ocr {

// "local" or "vision".
std::string_view engine_word(bool vision);

// Keeps one recognised page (a page that succeeded) of the file at `sha256`.
Status keep_recognised(Conn& c, std::int64_t file_id, std::string_view sha256, std::string_view engine,
                       const OcrPageResult& page);

// The kept pages of the file at `sha256` read by `engine`, by page number. Pages
// kept for other content of the file are removed (the file was replaced).
Result<std::map<uint32_t, OcrPageResult>> recognised_pages(Conn& c, std::int64_t file_id, std::string_view sha256,
                                                            std::string_view engine);

// Removes every kept page of the file.
Status forget_recognised(Conn& c, std::int64_t file_id);

}  // namespace telka_desktop_lib::store::ocr

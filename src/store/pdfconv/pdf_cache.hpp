// The office program's last PDFs, kept for a few minutes so that the exports
// of one bid in a row (PDF, then OFD through that PDF) start the office
// program once. An entry is found by a key over everything that changes the
// PDF: the .docx bytes, the job (mode, program, its script and the family
// aliases), the office program's installation and the installed fonts. The
// entries live in the user's cache folder, the folder 0700 and every file
// 0600; older entries are swept on every use and at start-up.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace fs = std::filesystem;

// How long an entry is used after it was made.
inline constexpr std::chrono::minutes kOfficePdfLifetime{10};
// Entries kept at most (a bid's PDF is tens of megabytes).
inline constexpr std::size_t kOfficePdfEntries = 3;

// "<cache>/<app>/office-pdf"; nullopt without a home or cache folder.
std::optional<fs::path> office_pdf_cache_dir();

// The key of the office program's PDF of `docx`: 64 hexadecimal digits, or
// nullopt when the file cannot be read or the program is not found (nothing
// is then cached). `job` names the job and carries its script text.
std::optional<std::string> office_pdf_key(const fs::path& docx, std::string_view job);

struct CachedPdf {
    std::int64_t word_pages = 0;
    std::int64_t toc_updated = 0;
};

// Copies the entry for `key` to `target` when there is a fresh one of this
// user's (a regular file, mode 0600); answers what its job reported.
std::optional<CachedPdf> take_office_pdf(const std::string& key, const fs::path& target);

// Keeps a copy of `pdf` under `key` (written under a temporary name and
// renamed); failures only skip the keeping.
void keep_office_pdf(const std::string& key, const fs::path& pdf, const CachedPdf& report);

// Removes entries older than the lifetime (and beyond the newest few) and
// leftovers of interrupted writes; answers how many files went.
std::size_t sweep_office_pdfs();

}  // namespace telka_desktop_lib::store::pdfconv

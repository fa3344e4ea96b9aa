// Turning a bid's .docx into a PDF or OFD file: the conversion report every
// route returns, the office program's job and its result file, the output
// checks, and the PDF and OFD pipelines that choose between the office program
// and the built-in typesetter.
//
// No route removes the user's earlier file before the new one is ready: every
// route writes into a private work folder (0700, removed on every exit) and
// the checked result is moved onto the target in one rename (or through an
// unnamed file in the target's folder when the work folder is on another
// volume).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/reading/doc_convert.hpp"
#include "store/typeset/typeset.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace fs = std::filesystem;

inline constexpr const char* kBuiltinName = "内置排版";
inline constexpr const char* kViaBuiltinPdfToOfd = "（经内置 PDF→OFD 转换）";
inline constexpr uint32_t kMaxOfdPages = 2000;

struct ConversionReport {
    std::string converter;
    std::string prog_id;
    std::vector<std::string> notes;
    std::uint64_t bytes = 0;
    std::int64_t word_pages = 0;
    std::int64_t pages = 0;
    std::uint64_t elapsed_ms = 0;
    bool builtin = false;
    std::optional<bool> pages_match;
};

// Absent when either count is below 1, else whether they agree.
std::optional<bool> pages_agree(std::int64_t word_pages, std::int64_t pages);
// Whole milliseconds since `start` on the monotonic clock.
std::uint64_t elapsed_ms_since(std::chrono::steady_clock::time_point start);

// The result file of an office job: one JSON object, nothing but blanks
// around it, keys matched exactly, other keys skipped.
struct PsResult {
    bool ok = false;
    std::string error;
    std::int64_t word_pages = 0;
    std::int64_t toc_updated = 0;
};
Result<PsResult> read_ps_result(std::string_view bytes);

// PDF pages as the PDF engine counts them; 0 when the file cannot be read or
// the engine is missing. Never fails.
std::uint64_t pdf_page_count(const fs::path& pdf);

struct OfdCheck {
    std::uint64_t bytes = 0;
    std::uint64_t pages = 0;
};
// The produced OFD exists, is not empty and loads with at most 2000 pages.
Result<OfdCheck> check_ofd_output(const fs::path& ofd, const std::string& converter);

// A fresh "<prefix><uuid>" folder in the system temporary folder, mode 0700.
Result<fs::path> make_private_dir(const std::string& prefix);

// Removes a folder with everything in it when it goes out of scope.
class DirRemover {
public:
    explicit DirRemover(fs::path dir) : dir_(std::move(dir)) {}
    ~DirRemover();
    DirRemover(const DirRemover&) = delete;
    DirRemover& operator=(const DirRemover&) = delete;

private:
    fs::path dir_;
};

// Puts a finished file in place of `target`: a rename on the same volume,
// otherwise a copy through an unnamed file in the target's folder. The old
// target stays as it was when this fails.
Status place_file(const fs::path& from, const fs::path& target);

// --- the office program -----------------------------------------------------

struct OfficeJobOutcome {
    std::string name;
    std::string prog_id;
    std::int64_t word_pages = 0;
    std::int64_t toc_updated = 0;
};

// One job of the office program: mode "pdf" (export after refreshing the
// contents) or "ofd" (save as OFD, for programs that can). The result is
// written to `target`, which callers keep inside their work folder.
Result<OfficeJobOutcome> run_office_job(const std::string& mode, const fs::path& source, const fs::path& target,
                                        std::uint64_t limit_secs);

// The time limit of one office job.
std::uint64_t script_timeout();

// Starts LibreOffice for the next PDF job of this process while the export's
// .docx is still being built (over a second of a bid's export); that job
// hands the file over instead of starting the program. One such start waits
// at a time; one never taken ends the program when it goes.
class OfficeWarmStart {
public:
    OfficeWarmStart();
    ~OfficeWarmStart();
    OfficeWarmStart(const OfficeWarmStart&) = delete;
    OfficeWarmStart& operator=(const OfficeWarmStart&) = delete;

private:
    std::shared_ptr<void> job_;
};

// What the pipelines ask of the outside world; tests replace them.
struct ConvServices {
    std::function<ConverterProbe()> probe;
    std::function<Result<OfficeJobOutcome>(const std::string& mode, const fs::path& source, const fs::path& target,
                                           std::uint64_t limit_secs)>
        office_job;
    // Whether the PDF engine is loaded (route B of the OFD export needs it).
    std::function<bool()> pdf_engine_ready;
    std::function<Result<typeset::TypesetReport>(std::string_view docx, const fs::path& out_ofd)> typeset;
};
ConvServices& conv_services();
// Puts the real services back.
void reset_conv_services();

// The office program's PDF of `docx` at `target`, checked and page-counted.
Result<ConversionReport> convert_to_pdf(const fs::path& docx, const fs::path& target);

// --- the pipelines ----------------------------------------------------------

// Office program when the probe finds one (its failure is the answer), else
// the built-in typesetter through an OFD.
Result<ConversionReport> docx_to_pdf(const fs::path& docx, const fs::path& target);

// A: the office program saves OFD and the fonts are embedded afterwards;
// B: office PDF then the built-in PDF→OFD conversion (needs the PDF engine);
// C: the built-in typesetter. A failing route never falls back.
Result<ConversionReport> docx_to_ofd(const fs::path& docx, const fs::path& target);

// The single note of a font pass that failed as a whole.
std::string font_pass_failure_note(const std::string& error);

}  // namespace telka_desktop_lib::store::pdfconv

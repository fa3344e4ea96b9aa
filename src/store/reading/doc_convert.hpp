// Legacy Word files and the local office converter: the .doc header sniff, the
// .docx package check, the converter probe and the conversion job. On this
// platform the converter is LibreOffice run headless, one private profile (a
// copy of the kept one, see below) and one work folder per run, under a time
// limit after which its whole process group is killed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/json_read.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace fs = std::filesystem;

inline constexpr const char* kSofficeProgram = "soffice";
inline constexpr const char* kSofficeName = "LibreOffice";
// What the hints tell a user to install when the converter is missing: on this platform it is
// LibreOffice (Word and WPS are what a Windows build looks for).
inline constexpr const char* kOfficeInstall =
    "请安装 LibreOffice（含 Writer 组件，如 sudo apt install libreoffice-writer，确认命令 soffice 能运行）";
// "本机没有可用的 LibreOffice", the opening of every hint about the missing converter.
inline constexpr const char* kNoOffice = "本机没有可用的 LibreOffice";
inline constexpr int kProbeSeconds = 90;

// Accepts a Word 97-2003 compound file, RTF, HTML, MHTML or XML start; a web
// page (HTML or MHTML) larger than kMaxWebDocBytes is refused, its size named.
inline constexpr uint64_t kMaxWebDocBytes = 4ull << 20;
Status sniff_doc_header(const fs::path& doc);
// A ZIP package with an openable word/document.xml.
Status check_docx(const fs::path& docx);

// VORLA_PDF_TIMEOUT_SEC read afresh: 10..1800, 180 when unset or unreadable.
uint64_t job_timeout_secs();

// "vorla-pdfconv-<uuid>" under the temp folder.
Result<fs::path> make_work_dir();

struct ConverterCandidate {
    std::string prog_id;
    std::string name;
    bool prog_id_resolved = false;
    bool instantiable = false;
    std::string version;
    std::string error;
    uint64_t elapsed_ms = 0;
};
VORLA_JSON_DECLARE_WRITE(ConverterCandidate)

struct ConverterProbe {
    std::vector<ConverterCandidate> candidates;
    std::string hint;
    std::string ofd_hint;
    std::optional<std::string> prog_id;
    std::optional<std::string> name;
    std::optional<std::string> ofd_prog_id;
    bool available = false;
    bool ofd_available = false;
    bool builtin = false;
};
VORLA_JSON_DECLARE_WRITE(ConverterProbe)

ConverterProbe probe_failure(const std::string& message);
// Turns probed rows into the probe result (names, hints, choices).
ConverterProbe probe_from_candidates(std::vector<ConverterCandidate> rows);
// Cached for the process unless `refresh`. One probe runs at a time: a caller
// that comes while one runs waits for its answer instead of starting another.
ConverterProbe probe_converters(bool refresh);
// The answer cached in this process, if a probe has been made.
std::optional<ConverterProbe> cached_probe();
// Whether the office program's name is found on PATH (the probe's first check).
bool office_program_on_path();

// Runs argv (argv[0] searched on PATH) in its own process group with the
// given extra environment, output to stdout.txt/stderr.txt in `work_dir`.
// Past the limit the whole group is killed and the time-limit message is the answer.
Status run_process(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                   const fs::path& work_dir, uint64_t limit_secs, const std::string& label);

struct ConvOutcome {
    std::string name;
    std::string prog_id;
    // An outside file converted without every fence the kernel was asked for:
    // what was missing, for the user ("本机系统未提供…"); empty when all held.
    std::string fence_note = {};
};

enum class ConvMode { DocToDocx, Pdf };

// One conversion through the probed converter; the work folder is removed on every exit.
Result<ConvOutcome> run_job(ConvMode mode, const fs::path& source, const fs::path& target, uint64_t limit_secs);

// A converter profile kept from an earlier run, for the next runs to start
// from: a fresh LibreOffice profile costs every start about two seconds (the
// suite registers its components and restarts itself once). The kept copy
// lives in the user's cache folder, one per installed suite (its program's
// size and time), and holds only the suite's own settings.
//
// Copies the kept profile to work/profile when there is one; a failed copy
// leaves no profile, so the suite makes a fresh one.
void seed_office_profile(const fs::path& work);
// Adds the suite's own fences against fetching (untrusted links and pictures
// blocked, links never updated, a dead proxy) to the profile's settings.
void fence_office_settings(const fs::path& profile);
// After a run that succeeded: keeps work/profile when none is kept yet (made
// under a temporary name and renamed, so a reader never sees half of it).
void keep_office_profile(const fs::path& work);
// Where the profile for the suite found on PATH is kept; nullopt without one.
std::optional<fs::path> kept_office_profile_dir();
// This program's folder in the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache); nullopt without either.
std::optional<fs::path> app_cache_dir();

// Removes from a .docx every relationship to outside the package that a reader
// would fetch (pictures, frames, templates; not web or mail hyperlinks).
Status drop_outside_links(const fs::path& docx);

// .doc → .docx through the converter, the result checked as a package and its
// outside links dropped. `fence_note` learns what the conversion's fence lacked
// (ConvOutcome::fence_note).
Status convert_doc_to_docx(const fs::path& doc, const fs::path& docx, std::string* fence_note = nullptr);

}  // namespace telka_desktop_lib::store::pdfconv

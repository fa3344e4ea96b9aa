// Gathering one bid document for export and the gate every export passes:
// rival-bid duplicates, fatal pre-export findings, draft placeholder marks,
// then the Word build.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/database/mod.hpp"
#include "store/doclayout/layout.hpp"
#include "store/word/docx.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

struct ExportInput {
    std::string html;
    std::string projectName;
    std::string projectCode;
    std::string companyName;
    doclayout::DocLayout layout;
    std::int64_t version = 1;
    std::uint64_t pendingDeviations = 0;
    bool anonymous = false;
    // The fact-source table for the self-check appendix beside the export,
    // read from the same body (asked for, and the layout keeps it out of the bid).
    std::optional<std::string> selfcheckTable;
};

Result<ExportInput> assemble_export_input(store::Conn& c, std::int64_t project_id, const std::string& doc_type,
                                          bool with_selfcheck_table = false);
// On a private connection, or under the shared lock for an in-memory store.
Result<ExportInput> load_export_input(const store::AppDb& db, std::int64_t project_id, const std::string& doc_type,
                                      bool with_selfcheck_table = false);
store::word::ExportMeta export_meta(const ExportInput& in, const std::string& doc_type);

struct ExportMode {
    enum class Kind { Formal, Draft, Showcase } kind = Kind::Formal;
    std::string watermark;  // showcase only
};

struct GuardedDocx {
    std::string bytes;
    std::vector<std::string> notes;
    std::string docTypeLabel;
    std::int64_t version = 1;
    bool watermarked = false;
    std::optional<std::string> selfcheckTable;  // as in ExportInput
};

// The two services the guard asks before it builds (tests replace them): the
// duplicate scan against rival bids and the export precheck.
struct GuardServices {
    // Paragraphs of the project's bids with a near-duplicate (>= 75 %) in
    // another project's bid for the same tender.
    std::function<Result<std::uint64_t>(store::Conn&, std::int64_t project_id)> rival_paragraphs;
    // The blocking reasons of the pre-export check (empty: not blocking).
    std::function<Result<std::vector<std::string>>(store::Conn&, std::int64_t project_id, const std::string& doc_type)>
        blocking_reasons;
};
GuardServices& guard_services();

Result<GuardedDocx> guarded_export_docx(const store::AppDb& db, std::int64_t project_id, const std::string& doc_type,
                                        const ExportMode& mode);

}  // namespace telka_desktop_lib::commands

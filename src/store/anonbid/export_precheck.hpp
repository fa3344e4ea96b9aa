// The verdict before a bid document leaves the workstation: everything in it
// that gets a bid thrown out (★ clauses unanswered or negative, placeholders,
// commitments weaker than the tender, the bidder's name in an anonymous
// technical bid), each as a ready-made sentence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/rules/tender_lines.hpp"
#include "store/precheck/placeholders.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {
class Conn;
}

namespace telka_desktop_lib::store::deviation {
struct Deviation;
}

namespace telka_desktop_lib::store::precheck {

struct PageOverrun {
    std::uint32_t estimated_pages = 0;
    std::uint32_t limit_pages = 0;
    std::uint32_t chars_per_page = 0;
    std::string quote;  // the tender's words that set the cap
    std::string note;   // the whole finding as one sentence
};
VORLA_JSON_DECLARE_WRITE(PageOverrun)

struct ExportPrecheck {
    bool blocking = false;
    std::vector<std::string> star_pending, star_negative;
    std::uint64_t pending_count = 0;
    std::vector<PlaceholderHit> placeholders;
    std::vector<std::string> commit_conflicts;
    bool anonymous = false;
    std::vector<std::string> anonymous_leaks;
    std::vector<std::string> blocking_reasons;
    // Not blocking, but not to be passed over: tender pages whose text was never read, so their ★ clauses
    // and disqualification items are unknown to every check above.
    std::vector<std::string> warnings;
    // ★ and veto items of the parse results that never reached the deviation table (clipped clauses): no check
    // above sees them, so they block like unanswered ★ rows until imported and answered.
    std::vector<std::string> star_unimported;
    // The blocking reasons about the tender files themselves (a main file unread, never parsed or failed whole).
    std::vector<std::string> tender_unread;
    // A technical bid whose body, estimated at the plan's characters per page, runs past the tender's page cap.
    std::optional<PageOverrun> page_overrun;
};
VORLA_JSON_DECLARE_WRITE(ExportPrecheck)

// Trimmed; more than 40 characters become the first 40 and "…".
std::string clip_clause(std::string_view clause);

}  // namespace telka_desktop_lib::store::precheck

namespace telka_desktop_lib::store::anonbid {

// The whole verdict for one document (created empty when missing). Fails
// closed: a deviation list, the tender text, the layout or the company that
// cannot be read ends it with that error, never with a clean verdict.
Result<precheck::ExportPrecheck> export_precheck(Conn& c, std::int64_t project_id, std::string_view doc_type);

// Time-limit commitments of the body weaker than the tender's table limits,
// not acknowledged by an answered service-commitment row; never fails.
std::vector<std::string> weaker_commitments(Conn& c, std::int64_t project_id, std::string_view body_html);
// The same over already read tender lines and deviation rows (all types).
std::vector<std::string> weaker_commitments(const std::vector<clauses::TenderLine>& lines,
                                            const std::vector<deviation::Deviation>& rows, std::string_view body_html);

// The bidder's names, then its credit code, each searched in the plain text
// of the document; the layout's footer text is searched the same way and its
// leaks marked "（页脚）".
std::vector<std::string> document_leaks(std::string_view plain_text, std::string_view footer_text,
                                        std::string_view company_name, std::string_view credit_code);

}  // namespace telka_desktop_lib::store::anonbid

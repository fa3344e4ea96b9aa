#include "store/onboarding/onboarding.hpp"

#include <algorithm>

#include "json/json_write.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/titles.hpp"
#include "store/coverage/coverage.hpp"
#include "store/dedup/dedup.hpp"
#include "store/factcheck/factcheck.hpp"
#include "store/records/company.hpp"
#include "store/records/setting.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::onboarding {

VORLA_JSON_DEFINE_WRITE(OnboardingProgress, "OnboardingProgress",
                        json::req("projectId", &OnboardingProgress::projectId),
                        json::req("stepModel", &OnboardingProgress::stepModel),
                        json::req("stepCompany", &OnboardingProgress::stepCompany),
                        json::req("companyExists", &OnboardingProgress::companyExists),
                        json::req("certCount", &OnboardingProgress::certCount),
                        json::req("stepProject", &OnboardingProgress::stepProject),
                        json::req("projectCount", &OnboardingProgress::projectCount),
                        json::req("stepFile", &OnboardingProgress::stepFile),
                        json::req("tenderFileCount", &OnboardingProgress::tenderFileCount),
                        json::req("stepParse", &OnboardingProgress::stepParse),
                        json::req("scoringTotal", &OnboardingProgress::scoringTotal),
                        json::req("scoringConfirmed", &OnboardingProgress::scoringConfirmed),
                        json::req("stepDraft", &OnboardingProgress::stepDraft),
                        json::req("draftChars", &OnboardingProgress::draftChars),
                        json::req("stepHealth", &OnboardingProgress::stepHealth),
                        json::req("healthEvaluated", &OnboardingProgress::healthEvaluated),
                        json::req("starNegatives", &OnboardingProgress::starNegatives),
                        json::req("uncovered", &OnboardingProgress::uncovered),
                        json::req("suspect", &OnboardingProgress::suspect),
                        json::req("dupPairs", &OnboardingProgress::dupPairs),
                        json::req("stepExport", &OnboardingProgress::stepExport),
                        json::req("everExported", &OnboardingProgress::everExported))

namespace {

// One COUNT(*) query; none when any step of it fails.
std::optional<int64_t> try_count(Conn& c, const char* sql, std::optional<int64_t> id = std::nullopt) {
    auto st = c.prepare(sql);
    if (!st.ok()) return std::nullopt;
    if (id) st->bind(1, *id);
    auto row = st->step();
    if (!row.ok() || !*row) return std::nullopt;
    auto v = st->i64(0);
    if (!v.ok()) return std::nullopt;
    return *v;
}

int64_t count_or_zero(Conn& c, const char* sql, std::optional<int64_t> id = std::nullopt) {
    return try_count(c, sql, id).value_or(0);
}

// Duplicate pairs the guide counts: the usual threshold, own documents only.
constexpr int64_t kDupThreshold = 75;

}  // namespace

int64_t draft_chars(std::string_view html) {
    std::string text = dedup::html_to_text(html);
    return static_cast<int64_t>(util::utf8_length(util::trim_ws(text)));
}

Result<OnboardingProgress> progress(Conn& c, std::optional<int64_t> project_id) {
    OnboardingProgress p;
    p.projectId = project_id;

    VORLA_TRY(auto llm, setting::load_llm_config(c));
    p.stepModel = llm.api_key_set;

    std::optional<company::CompanyProfile> comp;
    if (project_id) {
        VORLA_TRY(comp, company::project_company(c, *project_id));
    } else {
        VORLA_TRY(comp, company::default_company(c));
    }
    p.companyExists = comp.has_value();
    if (comp) {
        VORLA_TRY(auto certs, company::list_certs(c, comp->id));
        p.certCount = static_cast<int64_t>(certs.size());
    }
    p.stepCompany = p.companyExists && p.certCount > 0;

    p.projectCount = count_or_zero(c, "SELECT COUNT(*) FROM tender_project");
    const int64_t exports_all =
        count_or_zero(c, "SELECT COUNT(*) FROM op_log WHERE action IN ('word.export','pdf.export')");

    if (project_id) {
        const int64_t id = *project_id;
        p.tenderFileCount =
            count_or_zero(c, "SELECT COUNT(*) FROM tender_file WHERE project_id=? AND file_kind='tender'", id);
        p.stepFile = p.tenderFileCount > 0;

        p.scoringTotal =
            count_or_zero(c, "SELECT COUNT(*) FROM parse_result WHERE project_id=? AND category='scoring'", id);
        p.scoringConfirmed = count_or_zero(
            c,
            "SELECT COUNT(*) FROM parse_result WHERE project_id=? AND category='scoring' AND "
            "confirm_status='confirmed'",
            id);
        p.stepParse = p.scoringTotal >= 1 &&
                      static_cast<double>(p.scoringConfirmed) >= static_cast<double>(p.scoringTotal) * 0.8;

        VORLA_TRY(auto docs, bid::list_by_project(c, id));
        for (const auto& d : docs) p.draftChars = std::max(p.draftChars, draft_chars(d.content));
        p.stepDraft = p.draftChars > kDraftThreshold;

        if (p.stepDraft) {
            // A count that could not be taken never reads as a pass: the step
            // stays open, though the number shown is 0.
            auto star = try_count(
                c, "SELECT COUNT(*) FROM deviation WHERE project_id=? AND is_star=1 AND result='negative'", id);
            p.starNegatives = star.value_or(0);
            VORLA_TRY(auto cov, coverage::compute_coverage(c, id));
            p.uncovered = cov.planned + cov.unanswered;
            VORLA_TRY(auto facts, factcheck::check_project(c, id));
            p.suspect = static_cast<int64_t>(facts.suspect);
            VORLA_TRY(auto dup_pairs, dedup::pair_count(c, id, kDupThreshold));
            p.dupPairs = static_cast<int64_t>(dup_pairs);
            p.healthEvaluated = true;
            p.stepHealth = star.has_value() && p.starNegatives == 0 && p.uncovered == 0 && p.suspect == 0 &&
                           p.dupPairs == 0;
        }

        p.stepExport =
            count_or_zero(c,
                          "SELECT COUNT(*) FROM op_log WHERE project_id=? AND action IN ('word.export','pdf.export')",
                          id) > 0;
    }

    p.stepProject = p.projectCount > 0;
    p.everExported = exports_all > 0;
    return p;
}

}  // namespace telka_desktop_lib::store::onboarding

// The qualification report: every qualification demand of the tender beside
// the bidder's records, with the user's hand ticks (precheck_mark, "qualify").
#include <openssl/evp.h>

#include "json/json_write.hpp"
#include "store/database/rows.hpp"
#include "store/qualmatch/qualmatch.hpp"
#include "store/records/key_facts.hpp"
#include "store/records/parse.hpp"
#include "store/records/tender.hpp"
#include "store/rules/rules.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::qualmatch {

std::string requirement_key(std::string_view title, std::string_view content) {
    std::string text = std::string(title) + "\n" + std::string(content);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xF];
    }
    return out;
}

Result<std::string> project_check_date(Conn& c, std::int64_t project_id, const std::optional<std::string>& deadline) {
    if (auto own = deadline_date(deadline)) return *own;
    VORLA_TRY(auto parsed, tender::parsed_bid_deadline(c, project_id));
    return check_date(parsed);
}

Result<QualReport> qualification_report(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto project, tender::get_project(c, project_id));
    QualReport rep;
    QualContext ctx;
    VORLA_TRY(ctx.check_date, project_check_date(c, project_id, project.deadline));
    rep.check_date = ctx.check_date;
    VORLA_TRY(auto company, company::project_company(c, project_id));
    if (company) {
        VORLA_TRY(ctx.certificates, company::list_certs(c, company->id));
        VORLA_TRY(ctx.performances, company::list_performances(c, company->id));
        VORLA_TRY(ctx.staff, company::list_staff(c, company->id));
        VORLA_TRY(ctx.finances, company::list_finances(c, company->id));
        rep.bidder = company->name;
    }
    ctx.company = company;
    ctx.similar = similar_definition(c, project_id);

    VORLA_TRY(auto st, c.prepare("SELECT ref_key FROM precheck_mark WHERE project_id=? AND kind=?"));
    st.bind_all(project_id, "qualify");
    VORLA_TRY(auto tick_rows, collect_text_rows(st));
    std::set<std::string> ticks(tick_rows.begin(), tick_rows.end());

    VORLA_TRY(auto results, parse::list_results(c, project_id));
    for (const auto& r : results) {
        if (r.category != "qualification") continue;
        // A line of the tender's contents ("资格审查表……………5") is no demand.
        if (rules::is_contents_line(r.content) || (util::trim_ws(r.content).empty() && rules::is_contents_line(r.title)))
            continue;
        auto f = match_requirement(r.title + "。" + r.content, ctx);
        QualRow row;
        row.key = requirement_key(r.title, r.content);
        row.requirement = r.title;
        row.content = r.content;
        row.source_page = r.source_page;
        row.status = f.status;
        if (row.status != "matched" && ticks.count(row.key)) row.status = "acked";
        if (row.status == "matched" || row.status == "acked") ++rep.matched;
        else if (row.status == "missing" || row.status == "expired") ++rep.gaps;
        else if (row.status == "manual") ++rep.manual;
        row.evidence = std::move(f.evidence);
        row.note = std::move(f.note);
        row.proof_keys = std::move(f.proof_keys);
        rep.rows.push_back(std::move(row));
    }
    return rep;
}

Status qual_ack(Conn& c, std::int64_t project_id, std::string_view key, bool checked) {
    VORLA_TRY(auto rep, qualification_report(c, project_id));
    bool present = std::any_of(rep.rows.begin(), rep.rows.end(), [&](const QualRow& r) { return r.key == key; });
    if (!present) return err("这条资格要求已不存在，请刷新");
    if (checked) {
        std::string now = util::now_rfc3339();
        auto st = c.prepare("INSERT INTO precheck_mark(project_id,kind,ref_key,value,created_at,updated_at) "
                            "VALUES(?,?,?,'checked',?,?) ON CONFLICT(project_id,kind,ref_key) DO UPDATE SET "
                            "value='checked', updated_at=excluded.updated_at");
        if (!st.ok()) return err("写核对标记失败: " + st.error());
        st->bind_all(project_id, "qualify", key, now, now);
        if (auto s = st->run(); !s.ok()) return err("写核对标记失败: " + s.error());
        return {};
    }
    auto st = c.prepare("DELETE FROM precheck_mark WHERE project_id=? AND kind=? AND ref_key=?");
    if (!st.ok()) return err("取消核对标记失败: " + st.error());
    st->bind_all(project_id, "qualify", key);
    if (auto s = st->run(); !s.ok()) return err("取消核对标记失败: " + s.error());
    return {};
}

VORLA_JSON_DEFINE_WRITE(QualRow, "QualRow",
                        json::req("key", &QualRow::key),
                        json::req("requirement", &QualRow::requirement),
                        json::req("content", &QualRow::content),
                        json::req("sourcePage", &QualRow::source_page),
                        json::req("status", &QualRow::status),
                        json::req("evidence", &QualRow::evidence),
                        json::req("note", &QualRow::note),
                        json::req("proofKeys", &QualRow::proof_keys))

VORLA_JSON_DEFINE_WRITE(QualReport, "QualReport",
                        json::req("rows", &QualReport::rows),
                        json::req("matched", &QualReport::matched),
                        json::req("gaps", &QualReport::gaps),
                        json::req("manual", &QualReport::manual),
                        json::req("checkDate", &QualReport::check_date),
                        json::req("bidder", &QualReport::bidder))

}  // namespace telka_desktop_lib::store::qualmatch

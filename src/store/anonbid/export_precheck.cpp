#include "store/anonbid/export_precheck.hpp"

#include <algorithm>
#include <cmath>

#include "json/json_write.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/titles.hpp"
#include "store/deviation/deviation.hpp"
#include "store/doclayout/layout.hpp"
#include "store/formtpl/form.hpp"
#include "store/longgen/plan.hpp"
#include "store/precheck/probes.hpp"
#include "store/rules/clauses.hpp"
#include "store/records/company.hpp"
#include "store/records/tender.hpp"
#include "store/writing/anonbid.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::precheck {

VORLA_JSON_DEFINE_WRITE(ExportPrecheck, "ExportPrecheck", json::req("blocking", &ExportPrecheck::blocking),
                        json::req("starPending", &ExportPrecheck::star_pending),
                        json::req("starNegative", &ExportPrecheck::star_negative),
                        json::req("pendingCount", &ExportPrecheck::pending_count),
                        json::req("placeholders", &ExportPrecheck::placeholders),
                        json::req("commitConflicts", &ExportPrecheck::commit_conflicts),
                        json::req("anonymous", &ExportPrecheck::anonymous),
                        json::req("anonymousLeaks", &ExportPrecheck::anonymous_leaks),
                        json::req("blockingReasons", &ExportPrecheck::blocking_reasons),
                        json::req("warnings", &ExportPrecheck::warnings),
                        json::req("starUnimported", &ExportPrecheck::star_unimported),
                        json::req("tenderUnread", &ExportPrecheck::tender_unread),
                        json::req("pageOverrun", &ExportPrecheck::page_overrun))

VORLA_JSON_DEFINE_WRITE(PageOverrun, "PageOverrun", json::req("estimatedPages", &PageOverrun::estimated_pages),
                        json::req("limitPages", &PageOverrun::limit_pages),
                        json::req("charsPerPage", &PageOverrun::chars_per_page),
                        json::req("quote", &PageOverrun::quote), json::req("note", &PageOverrun::note))

std::string clip_clause(std::string_view clause) {
    std::string_view t = util::trim_ws(clause);
    if (util::utf8_length(t) <= 40) return std::string(t);
    return util::take_chars(t, 40) + "…";
}

}  // namespace telka_desktop_lib::store::precheck

namespace telka_desktop_lib::store::anonbid {

namespace {

constexpr std::string_view kCommitMarker = "【服务承诺】";
constexpr const char* kCoverToken = "（请在企业信息库维护）";

// The body estimated at the plan's characters per page (800 without a plan) against the tender's cap on the
// technical bid; none while it keeps to the cap or the tender sets none.
std::optional<precheck::PageOverrun> page_overrun(Conn& c, std::int64_t doc_id, std::string_view html,
                                                  const std::vector<clauses::TenderLine>& lines) {
    auto limit = techreq::page_limit(lines);
    if (!limit) return std::nullopt;
    std::uint32_t per_page = 800;
    if (auto plan = longgen::load_plan(c, doc_id); plan.ok() && *plan)
        per_page = (*plan)->chars_per_page == 0 ? 1 : (*plan)->chars_per_page;
    double est = std::ceil(static_cast<double>(precheck::count_visible_chars(html)) / static_cast<double>(per_page));
    const auto pages = static_cast<std::uint32_t>(std::clamp(est, 0.0, 4294967295.0));
    if (pages <= limit->pages) return std::nullopt;
    precheck::PageOverrun o{pages, limit->pages, per_page, limit->quote, {}};
    o.note = "技术标按字数估算约 " + std::to_string(pages) + " 页，超过招标文件规定的 " + std::to_string(limit->pages) +
             " 页（招标文件原文：「…" + limit->quote + "」；按每页 " + std::to_string(per_page) +
             " 字估算，准确页数以导出后的 Word 为准）";
    return o;
}

// The first sentence of a parse failure, without its full stop, at most 60 characters.
std::string failure_gist(std::string_view error) {
    std::string_view t = util::trim_ws(error);
    if (auto stop = t.find("。"); stop != std::string_view::npos) t = t.substr(0, stop);
    if (util::utf8_length(t) <= 60) return std::string(t);
    return util::take_chars(t, 60) + "…";
}

// What an unread, unparsed or failed tender file means for the checks: blocking sentences for a main file,
// warnings for an addendum or a Q&A file.
void judge_tender_file(const tender::UnreadPages& u, precheck::ExportPrecheck& v) {
    const bool main = u.file_role == "main";
    if (!u.read) {
        if (main)
            v.tender_unread.push_back("主招标文件「" + u.file_name +
                                      "」的文字尚未读出（还没有解析，或读取失败），★ 条款与废标项无从核对："
                                      "请先解析该文件；读不出时识别扫描页，或换用文字版 PDF / Word 重新解析");
        else
            v.warnings.push_back("招标文件「" + u.file_name +
                                 "」的文字尚未读出（还没有解析，或读取失败），其中的 ★ 条款与废标项未经核对");
        return;
    }
    const std::string cause =
        u.pages.empty() ? std::string("文件里没有可读的文字") : tender::unread_cause(u.pages, u.garbled_pages);
    if (main && u.nothing_read()) {
        v.tender_unread.push_back("主招标文件「" + u.file_name + "」一页文字也没有读出（" + cause +
                                  "），★ 条款与废标项无从核对：请先识别扫描页，或换用文字版 PDF / Word 重新解析");
        return;
    }
    // Text read (the parse page caches it when a file is opened) is not text checked: only a parse puts its
    // ★ clauses into the parse results. A file with no text at all is named for that alone.
    if (!u.parsed && !u.nothing_read()) {
        const std::string why = u.parse_error.empty() ? "的文字已读出，但尚未解析"
                                                      : "尚未解析成功（上次解析失败：" + failure_gist(u.parse_error) + "）";
        // The advice follows the recorded cause: a service that never answered says nothing about the model.
        const char* advice = u.parse_error.empty() ? "请先到「解析结果」解析该文件"
                             : tender::parse_failed_unreachable(u.parse_error)
                                 ? "请检查「系统设置 · AI 模型」里的接口地址，确认模型服务已启动、本机网络能连上它后，"
                                   "到「解析结果」重新解析该文件"
                                 : "请换用可用的模型后到「解析结果」重新解析该文件";
        if (main)
            v.tender_unread.push_back("主招标文件「" + u.file_name + "」" + why + "，★ 条款与废标项无从核对：" + advice);
        else
            v.warnings.push_back("招标文件「" + u.file_name + "」" + why + "，其中的 ★ 条款与废标项未经核对");
    }
    if (u.pages.empty() && !u.no_text) return;
    if (u.pages.empty())
        v.warnings.push_back("招标文件「" + u.file_name + "」没有读出文字（" + cause + "），其中的 ★ 条款与废标项未经核对");
    else
        v.warnings.push_back("招标文件「" + u.file_name + "」" + tender::page_span_text(u.pages, 20) +
                             "没有读出文字（" + cause + "），这些页里的 ★ 条款与废标项未经核对");
}

}  // namespace

std::vector<std::string> weaker_commitments(const std::vector<clauses::TenderLine>& lines,
                                            const std::vector<deviation::Deviation>& rows, std::string_view body_html) {
    std::vector<std::string> out;
    auto limits = clauses::table_time_limits(lines);
    if (limits.empty()) return out;
    std::vector<const deviation::Deviation*> acks;
    for (const auto& r : rows)
        if (r.tender_clause.rfind(kCommitMarker, 0) == 0 && (r.result == "none" || r.result == "positive"))
            acks.push_back(&r);
    for (const auto& c : clauses::bid_time_commitments(body_html, lines)) {
        const clauses::TimeLimit* t = nullptr;
        for (const auto& cand : limits) {
            if (cand.kind != c.kind || cand.task != c.task) continue;
            // A warranty term is a minimum: the longest one binds (the later on
            // a tie); any other limit is a maximum: the shortest (the earlier).
            if (!t) t = &cand;
            else if (c.in_months ? cand.value >= t->value : cand.value < t->value) t = &cand;
        }
        if (!t) continue;
        bool weaker = t->in_months ? t->value > c.value + 1e-9 : c.value > t->value + 1e-9;
        if (!weaker) continue;
        std::string demand = std::string(kCommitMarker) + t->context;
        bool acknowledged = std::any_of(acks.begin(), acks.end(), [&](const deviation::Deviation* r) {
            return clauses::same_commitment(r->tender_clause, demand) && r->bid_response.find(c.text) != std::string::npos;
        });
        if (acknowledged) continue;
        out.push_back("招标要求「" + t->text + "」，正文写的是「" + c.text + "」：…" + c.context + "…");
    }
    return out;
}

std::vector<std::string> weaker_commitments(Conn& c, std::int64_t project_id, std::string_view body_html) {
    auto lines = clauses::load_tender_lines(c, project_id);
    if (!lines.ok()) return {};
    auto rows = deviation::list(c, project_id, std::nullopt);
    if (!rows.ok()) return {};
    return weaker_commitments(*lines, *rows, body_html);
}

std::vector<std::string> document_leaks(std::string_view plain_text, std::string_view footer_text,
                                        std::string_view company_name, std::string_view credit_code) {
    auto names = bidder_names(company_name);
    std::string code = util::trim_ws_copy(credit_code);
    if (!code.empty() && std::find(names.begin(), names.end(), code) == names.end()) names.push_back(code);
    auto out = names_leaks(plain_text, names, "");
    for (auto& l : names_leaks(footer_text, names, "（页脚）")) out.push_back(std::move(l));
    return out;
}

Result<precheck::ExportPrecheck> export_precheck(Conn& c, std::int64_t project_id, std::string_view doc_type) {
    precheck::ExportPrecheck v;
    VORLA_TRY(auto doc, bid::get_or_create(c, project_id, doc_type));
    VORLA_TRY(auto own, deviation::list(c, project_id, doc_type));
    const auto joined = formtpl::join_deviations(doc.content, own);
    const std::string& body = joined.body;
    const std::string& table = joined.table;
    VORLA_TRY(auto company, company::project_company(c, project_id));
    const std::string company_name = company ? company->name : std::string();

    for (auto& h : precheck::find_placeholders(body, "正文")) v.placeholders.push_back(std::move(h));
    for (auto& h : precheck::find_placeholders(table, "偏离说明表")) v.placeholders.push_back(std::move(h));

    VORLA_TRY(auto lines, clauses::load_tender_lines(c, project_id));
    if (doc_type == "technical") {
        std::string joined;
        for (const auto& l : lines) joined += l.text;
        v.anonymous = text_demands_blind_bid(joined);
    }
    if (v.anonymous) {
        const auto layout = doclayout::load_layout(c);
        v.anonymous_leaks = document_leaks(dedup::html_to_text(body + table), layout.footerText, company_name,
                                           company ? std::string_view(company->credit_code) : std::string_view());
    }
    if (util::is_blank(company_name) && !v.anonymous)
        v.placeholders.push_back({kCoverToken, "封面", 1, std::string("投标人：") + kCoverToken});

    VORLA_TRY(auto invalid, deviation::list(c, project_id, std::string_view("invalid")));
    std::vector<const deviation::Deviation*> seq;
    for (const auto& r : own) seq.push_back(&r);
    if (doc_type != "invalid")
        for (const auto& r : invalid) seq.push_back(&r);
    for (const auto* r : seq)
        if (r->is_star == 1 && !deviation::is_answered(r->result)) v.star_pending.push_back(precheck::clip_clause(r->tender_clause));
    for (const auto* r : seq)
        if (r->is_star == 1 && r->result == "negative")
            v.star_negative.push_back(precheck::clip_clause(r->tender_clause));

    VORLA_TRY(auto all_rows, deviation::list(c, project_id, std::nullopt));
    v.commit_conflicts = weaker_commitments(lines, all_rows, body);
    v.pending_count = joined.pending;

    for (const auto& t : v.star_pending) v.blocking_reasons.push_back("★条款尚未应答：" + t);
    for (const auto& t : v.star_negative) v.blocking_reasons.push_back("★条款负偏离（废标级）：" + t);
    for (const auto& t : v.commit_conflicts) v.blocking_reasons.push_back("正文承诺劣于招标要求：" + t);
    for (const auto& h : v.placeholders)
        v.blocking_reasons.push_back(h.location + "残留占位符「" + h.token + "」" +
                                     (h.count >= 2 ? "（" + std::to_string(h.count) + " 处）" : std::string()));
    for (const auto& l : v.anonymous_leaks) v.blocking_reasons.push_back("暗标技术标出现投标人名称" + l);
    // ★ and veto items that the parse found but nobody imported are in no row, so no check above sees them.
    VORLA_TRY(auto unimported, deviation::unimported_invalid_clauses(c, project_id));
    for (const auto& t : unimported) v.star_unimported.push_back(precheck::clip_clause(t));
    if (!v.star_unimported.empty())
        v.blocking_reasons.push_back("解析出的 " + std::to_string(v.star_unimported.size()) +
                                     " 条 ★ / 否决条款还没有导入偏离表，未经逐条核对：请到「偏离表 · 废标项自查」"
                                     "导入后逐条应答");
    // An unread tender knows no ★ clause, so the checks above pass it by default: say which files and pages were
    // not read, and refuse while a main tender file was not read or not parsed.
    VORLA_TRY(auto unread, tender::unread_tender_pages(c, project_id));
    for (const auto& u : unread) judge_tender_file(u, v);
    for (const auto& t : v.tender_unread) v.blocking_reasons.push_back(t);
    if (doc_type == "technical") v.page_overrun = page_overrun(c, doc.id, doc.content, lines);
    v.blocking = !v.blocking_reasons.empty();
    return v;
}

}  // namespace telka_desktop_lib::store::anonbid

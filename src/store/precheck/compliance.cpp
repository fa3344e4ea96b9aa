// The compliance checklist. Reads that fail for the certificates or the
// deviation rows leave their item "todo" with the reason: an unread list must
// never pass as an empty one.
#include "store/precheck/compliance.hpp"

#include "json/json_write.hpp"
#include "store/database/rows.hpp"
#include "store/deviation/deviation.hpp"
#include "store/records/company.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::precheck {

namespace {

constexpr const char* kNoCompany = "尚未录入企业资料，本项无法自动核对";

// Meant for manual rules only. The last line is the answer for collusion and also the fallback, so
// a new manual rule needs its own branch here or it shows the collusion hint.
const char* manual_hint(std::string_view key) {
    if (key == "price") return "本机没有报价与招标限价数据，须人工比对后勾选";
    if (key == "bond") return "保证金是银行/平台动作，系统无从查证，须人工确认后勾选";
    if (key == "seal") return "签字盖章密封是纸面/装订动作，递交前人工核对后勾选";
    return "由投标人自行确保，确认无关联投标后勾选";
}

// One ticked mark from precheck_mark; its updated_at becomes the item's acked_at.
struct Ack {
    std::string key, updated_at;
};

}  // namespace

// The order here is the order of the finished checklist. A rule that is not manual needs its own
// branch in compliance_checklist, because any key other than star and legal is judged there as
// license. The list is built once and the reference stays valid.
const std::vector<ComplianceRule>& compliance_rules() {
    static const std::vector<ComplianceRule> rules = {
        {"license", "投标人具备有效营业执照及对应资质等级", "《招标投标法》第26条", false},
        {"price", "投标报价未超过招标最高限价（拦标价）", "《招投标法实施条例》第51条", true},
        {"bond", "投标保证金按招标文件要求金额、时间、形式提交", "《招投标法实施条例》第26条", true},
        {"legal", "法定代表人身份证明 / 授权委托手续齐全", "《招标投标法》第27条", false},
        {"seal", "投标文件按要求签字盖章、密封、标识", "投标人须知前附表", true},
        {"collusion", "不存在串通投标、弄虚作假等情形", "《招标投标法》第32 / 33条", true},
        {"star", "实质性条款（★）均作出响应，无负偏离", "《招投标法实施条例》第57条", false},
    };
    return rules;
}

Result<ComplianceChecklist> compliance_checklist(Conn& c, std::int64_t project_id) {
    return compliance_checklist(c, project_id, util::local_date_today());
}

// Takes the day as an argument, so expiry is judged against the caller's date and not the clock.
// Failing to read the company or the marks fails the whole call, while certificates and deviation
// rows only affect their own items.
Result<ComplianceChecklist> compliance_checklist(Conn& c, std::int64_t project_id, std::string_view today) {
    VORLA_TRY(auto company, company::project_company(c, project_id));
    // Three states: no value without a company, an error when the read failed, or the list, which
    // may be empty. It may be dereferenced only after the company has been tested.
    std::optional<Result<std::vector<company::Cert>>> certs;
    if (company) certs.emplace(company::list_certs(c, company->id));
    auto rows = deviation::list(c, project_id, std::nullopt);
    std::int64_t negatives = 0, pending = 0;
    if (rows.ok())
        for (const auto& r : *rows) {
            // Only starred rows count. A negative row is not also counted as pending, so the two
            // numbers never overlap.
            if (r.is_star != 1) continue;
            if (r.result == "negative") ++negatives;
            else if (!deviation::is_answered(r.result)) ++pending;
        }
    VORLA_TRY(auto st, c.prepare("SELECT ref_key, updated_at FROM precheck_mark WHERE project_id=? AND "
                                 "kind='compliance' AND value='checked'"));
    st.bind(1, project_id);
    VORLA_TRY(auto acks, collect_rows<Ack>(st, [](const Stmt& s) -> Result<Ack> {
                  Ack a;
                  VORLA_TRY(a.key, s.text(0));
                  VORLA_TRY(a.updated_at, s.text(1));
                  return a;
              }));

    ComplianceChecklist out;
    for (const auto& rule : compliance_rules()) {
        ComplianceItem it;
        it.key = rule.key;
        it.item = rule.item;
        it.basis = rule.basis;
        it.manual = rule.manual;
        const Ack* ack = nullptr;
        for (const auto& a : acks)
            if (a.key == rule.key) {
                ack = &a;
                break;
            }
        std::string_view key = rule.key;
        // A mark changes the status of manual rules only; the automatic ones below are judged from
        // the data each time.
        if (rule.manual) {
            it.status = ack ? "acked" : "manual";
            it.detail = ack ? "已人工核对" : manual_hint(key);
        } else if (key == "star") {
            // The failed read is tested first, because both counters are then still 0 and would
            // otherwise lead to a pass. Negatives come before unanswered rows: with 2 negative and
            // 3 pending, the detail names only the 2.
            if (!rows.ok()) {
                it.status = "todo";
                it.detail = "无法读取偏离表，本项未核对：" + rows.error();
            } else if (negatives > 0) {
                it.status = "fail";
                it.detail = std::to_string(negatives) + " 项 ★ 负偏离（废标级），去偏离表处理";
            } else if (pending > 0) {
                it.status = "fail";
                it.detail = std::to_string(pending) + " 项 ★ 条款尚未应答，去偏离表逐条填写";
            } else {
                it.status = "pass";
                it.detail = "无 ★ 条款负偏离，且 ★ 条款均已应答";
            }
        } else if (key == "legal") {
            if (!company) {
                it.status = "todo";
                it.detail = kNoCompany;
            } else if (!util::is_blank(company->legal_person)) {
                it.status = "pass";
                it.detail = "已填法定代表人";
            } else {
                it.status = "fail";
                it.detail = "未填法定代表人（去「企业信息库」录入）";
            }
        } else {  // license
            if (!company) {
                it.status = "todo";
                it.detail = kNoCompany;
            } else if (util::is_blank(company->credit_code)) {
                // A missing credit code fails the item whatever the certificates say, so their
                // state is looked at only afterwards.
                it.status = "fail";
                it.detail = "缺统一社会信用代码 / 营业执照信息";
            } else if (!certs->ok()) {
                it.status = "todo";
                it.detail = "无法读取资质证书，本项未核对：" + certs->error();
            } else if (!(*certs)->empty()) {
                std::int64_t expired = 0;
                // Dates are compared as text, which needs the same year-first, zero-padded form on
                // both sides. A certificate that expires today still counts as valid, and so does
                // one without a date.
                for (const auto& cert : **certs)
                    if (cert.expire_date && !cert.expire_date->empty() && *cert.expire_date < today) ++expired;
                // One expired certificate is enough for a warning and not a failure, since the
                // project may not need it: 2 expired out of 5 give "warn" with the number 2.
                if (expired > 0) {
                    it.status = "warn";
                    it.detail = std::to_string(expired) + " 项资质已过期，请核对是否本项目所需";
                } else {
                    it.status = "pass";
                    it.detail = "营业执照 + " + std::to_string((*certs)->size()) + " 项资质在有效期";
                }
            } else {
                it.status = "warn";
                it.detail = "未录入资质证书，请确认本项目是否要求";
            }
        }
        if (ack) it.acked_at = ack->updated_at;
        if (it.status == "pass" || it.status == "acked") ++out.passed;
        else if (it.status == "fail" || it.status == "warn") ++out.risk;
        else if (it.status == "todo") ++out.todo;
        else if (it.status == "manual") ++out.manual_pending;
        out.items.push_back(std::move(it));
    }
    return out;
}

// Unknown keys and automatically judged rules are refused before the database is touched, so this
// function cannot tick an item that the data should decide.
Status compliance_ack(Conn& c, std::int64_t project_id, std::string_view key, bool checked) {
    const ComplianceRule* rule = nullptr;
    for (const auto& r : compliance_rules())
        if (key == r.key) rule = &r;
    if (!rule) return err("未知的自检项: " + std::string(key));
    if (!rule->manual) return err("「" + std::string(rule->item) + "」由系统自动判定，不能人工勾选");
    if (checked) {
        std::string now = util::now_rfc3339();
        // Ticking an item again updates its row instead of adding one: created_at keeps the first
        // time, while updated_at, shown as the acknowledgement time, moves to the latest.
        auto st = c.prepare("INSERT INTO precheck_mark(project_id,kind,ref_key,value,created_at,updated_at) "
                            "VALUES(?,'compliance',?,'checked',?,?) ON CONFLICT(project_id,kind,ref_key) DO UPDATE "
                            "SET value='checked', updated_at=excluded.updated_at");
        if (!st.ok()) return err("写核对标记失败: " + st.error());
        st->bind_all(project_id, key, now, now);
        if (auto s = st->run(); !s.ok()) return err("写核对标记失败: " + s.error());
        return {};
    }
    // Unticking removes the row instead of storing another value. Deleting a mark that does not
    // exist changes no row and still succeeds.
    auto st = c.prepare("DELETE FROM precheck_mark WHERE project_id=? AND kind='compliance' AND ref_key=?");
    if (!st.ok()) return err("取消核对标记失败: " + st.error());
    st->bind_all(project_id, key);
    if (auto s = st->run(); !s.ok()) return err("取消核对标记失败: " + s.error());
    return {};
}

// The quoted names are the JSON keys, set apart from the members, so ackedAt stays the same if
// acked_at is renamed in C++.
VORLA_JSON_DEFINE_WRITE(ComplianceItem, "ComplianceItem",
                        json::req("key", &ComplianceItem::key),
                        json::req("item", &ComplianceItem::item),
                        json::req("basis", &ComplianceItem::basis),
                        json::req("manual", &ComplianceItem::manual),
                        json::req("status", &ComplianceItem::status),
                        json::req("detail", &ComplianceItem::detail),
                        json::req("ackedAt", &ComplianceItem::acked_at))

VORLA_JSON_DEFINE_WRITE(ComplianceChecklist, "ComplianceChecklist",
                        json::req("items", &ComplianceChecklist::items),
                        json::req("passed", &ComplianceChecklist::passed),
                        json::req("risk", &ComplianceChecklist::risk),
                        json::req("todo", &ComplianceChecklist::todo),
                        json::req("manualPending", &ComplianceChecklist::manual_pending))

}  // namespace telka_desktop_lib::store::precheck

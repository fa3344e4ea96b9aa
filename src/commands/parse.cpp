// Commands of the parse results page: listing and editing items, cancelling a
// running parse, project facts, and filling project fields from key facts.
#include <cctype>
#include <charconv>
#include <cmath>

#include "commands/field_caps.hpp"
#include "ipc/dispatch.hpp"
#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "store/database/mod.hpp"
#include "store/records/facts.hpp"
#include "store/records/facts_json.hpp"
#include "store/records/key_facts.hpp"
#include "store/records/op_log.hpp"
#include "store/records/parse.hpp"
#include "store/rules/rules.hpp"
#include "store/records/setting.hpp"
#include "store/records/tender.hpp"
#include "store/rules/tender_lines.hpp"
#include "jobs/job.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::parse {
using PII = ParseItemInput;
VORLA_JSON_RECORD(ParseItemInput, "ParseItemInput", json::def("id", &PII::id), json::req("projectId", &PII::project_id),
                  json::def("fileId", &PII::file_id), json::req("category", &PII::category),
                  json::req("title", &PII::title), json::def("content", &PII::content),
                  json::def("sourcePage", &PII::source_page), json::def("sourceQuote", &PII::source_quote),
                  json::def("weight", &PII::weight), json::def("score", &PII::score))
}  // namespace telka_desktop_lib::store::parse

namespace telka_desktop_lib::commands {

namespace parse = store::parse;
namespace facts = store::facts;
namespace tender = store::tender;
namespace json = ipc::json;

// ---- key facts stored with a tender file ----------------------------------------

// ---- filling project fields ----------------------------------------------------------

struct FactApplyEntry {
    std::string field, label, current, next, raw, source;
};

namespace {

// A plain decimal number (optional sign, fraction, exponent) and nothing else.
std::optional<double> read_number(std::string_view s) {
    bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || (s.front() == '-' && !plus) || s.front() == '.'))
        return std::nullopt;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

const store::rules::Fact* first_fact(const store::rules::KeyFacts& kf, std::string_view key) {
    for (const auto& f : kf.facts)
        if (f.key == key) return &f;
    return nullptr;
}

void push_entry(std::vector<FactApplyEntry>& plan, const char* field, const char* label, std::string current,
                std::string next, const store::rules::Fact& f) {
    if (util::is_blank(next) || next == current) return;
    plan.push_back({field, label, std::move(current), std::move(next), f.raw, f.source});
}

}  // namespace

std::vector<FactApplyEntry> fact_apply_plan(const store::rules::KeyFacts& kf, const tender::TenderProject& p) {
    std::vector<FactApplyEntry> plan;
    if (const auto* f = first_fact(kf, "bidDeadline"))
        push_entry(plan, "deadline", "投标截止时间", p.deadline.value_or(""), f->value, *f);
    // A fee rule or a unit price stored as the budget (by the model, or before the
    // rules knew them) is never proposed as the project's budget.
    if (const auto* f = first_fact(kf, "budgetYuan"); f && store::rules::amount_belongs_to_label(f->raw))
        if (auto v = read_number(f->value))
            push_entry(plan, "budget", "预算金额（万元）", p.budget ? parse::number_display(*p.budget) : "",
                       parse::number_display(*v / 10000), *f);
    if (const auto* f = first_fact(kf, "projectCode")) push_entry(plan, "code", "项目编号", p.code, f->value, *f);
    if (const auto* f = first_fact(kf, "projectName")) push_entry(plan, "name", "项目名称", p.name, f->value, *f);
    return plan;
}

namespace {

std::string write_plan(const std::vector<FactApplyEntry>& plan) {
    json::Writer w;
    w.begin_array();
    for (const auto& e : plan) {
        w.begin_object();
        w.key("field"), w.value(e.field);
        w.key("label"), w.value(e.label);
        w.key("current"), w.value(e.current);
        w.key("next"), w.value(e.next);
        w.key("raw"), w.value(e.raw);
        w.key("source"), w.value(e.source);
        w.end_object();
    }
    w.end_array();
    return std::move(w).take();
}

struct PlanContext {
    tender::TenderProject project;
    std::vector<FactApplyEntry> plan;
};

Result<PlanContext> plan_for_file(store::Conn& c, std::int64_t file_id) {
    auto file = tender::query_file_row(c, "SELECT * FROM tender_file WHERE id=?", file_id);
    if (!file.ok()) return err("文件不存在: " + file.error());
    store::rules::KeyFacts kf;
    if (auto parsed = tender::parse_key_facts(file->facts_json); parsed.ok()) kf = std::move(parsed).value();
    // A notice of change the project holds beside the file moves the times and amounts it states: the
    // plan proposes the notice's, never the value it replaced.
    tender::FactsInForce in_force{std::move(kf), {}};
    if (!in_force.facts.facts.empty()) {
        VORLA_TRY(auto files, tender::project_file_facts(c, file->project_id));
        if (files.size() > 1) in_force = tender::facts_in_force(files, file_id);
    }
    VORLA_TRY(tender::TenderProject p, tender::get_project(c, file->project_id));
    PlanContext ctx{std::move(p), {}};
    ctx.plan = fact_apply_plan(in_force.facts, ctx.project);
    // The source text of a notice's value is shown under the notice's name.
    static const std::pair<const char*, const char*> kFieldKeys[] = {
        {"deadline", "bidDeadline"}, {"budget", "budgetYuan"}, {"code", "projectCode"}, {"name", "projectName"}};
    for (auto& e : ctx.plan)
        for (const auto& [field, key] : kFieldKeys)
            if (e.field == field)
                for (const auto& [k, notice] : in_force.from)
                    if (k == key) e.raw = notice + "：" + e.raw;
    return ctx;
}

Result<tender::TenderProject> apply_facts(store::Conn& c, std::int64_t file_id, const std::vector<std::string>& fields) {
    VORLA_TRY(PlanContext ctx, plan_for_file(c, file_id));
    const auto& p = ctx.project;
    tender::ProjectInput in{p.code, p.name, p.category, p.deadline, p.owner, p.stage, p.status, p.budget, p.remark};
    std::vector<std::string> lines;
    for (const auto& e : ctx.plan) {
        bool ticked = false;
        for (const auto& f : fields)
            if (f == e.field) ticked = true;
        if (!ticked) continue;
        if (e.field == "code") in.code = e.next;
        else if (e.field == "name") in.name = e.next;
        else if (e.field == "budget") in.budget = read_number(e.next);
        else if (e.field == "deadline") in.deadline = e.next;
        lines.push_back(e.label + "：" + (e.current.empty() ? std::string("（空）") : e.current) + " → " + e.next);
    }
    if (lines.empty()) return err("没有可回填的字段（可能值未变化，或未勾选任何字段）");
    VORLA_CHECK(tender::update_project(c, p.id, in));
    std::string target = "从解析结果回填项目字段：";
    for (std::size_t i = 0; i < lines.size(); ++i) target += (i ? "；" : "") + lines[i];
    std::string detail = "{\"fileId\":" + std::to_string(file_id) + ",\"fields\":" + std::to_string(lines.size()) + "}";
    (void)store::op_log::write(c, "tender.project.fact_apply", target, detail, p.id);
    return tender::get_project(c, p.id);
}

// ---- facts --------------------------------------------------------------------------------

std::vector<facts::FactItem> sanitize_fact_items(const std::vector<facts::FactItem>& items) {
    std::vector<facts::FactItem> out;
    for (const auto& it : items) {
        if (!facts::field_by_key(it.key)) continue;
        facts::FactItem x;
        x.key = it.key;
        x.value = util::take_chars(util::trim_ws(it.value), 300);
        x.source = util::take_chars(util::trim_ws(it.source), 60);
        if (x.value.empty()) continue;
        out.push_back(std::move(x));
    }
    return out;
}

Result<facts::ProjectFacts> save_facts(store::Conn& c, std::int64_t project_id, const facts::ProjectFacts& in) {
    facts::ProjectFacts clean;
    clean.items = sanitize_fact_items(in.items);
    clean.extra = util::take_chars(util::trim_ws(in.extra), 2000);
    clean.confirmed = true;
    VORLA_CHECK(store::setting::set(c, facts::setting_key(project_id), clean.to_json(), false));
    return facts::load(c, project_id);
}

}  // namespace

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

void register_parse_handlers(Registry& reg) {
    namespace cmd = commands;
    namespace parse = store::parse;
    reg.add("tender_list_parse_results", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        return parse::list_json(g.get(), project_id);
    });
    reg.add("tender_upsert_parse_item", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto input, c.arg<parse::ParseItemInput>("input"));
        VORLA_CHECK(cmd::caps::check_input(input));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto item, parse::upsert_item(g.get(), input));
        return parse::serialize_result(item);
    });
    reg.add("tender_delete_parse_item", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t id, c.arg<std::int64_t>("id"));
        VORLA_TRY(auto g, db->conn());
        return reply(parse::delete_item(g.get(), id));
    });
    reg.add("tender_parse_cancel", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* jobs, c.parse_jobs());
        VORLA_TRY(std::int64_t file_id, c.arg<std::int64_t>("fileId"));
        return reply(jobs->cancel(file_id));
    });
    reg.add("bid_facts_get", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto f, store::facts::load(g.get(), project_id));
        return f.to_json();
    });
    reg.add("bid_facts_save", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto in, c.arg<store::facts::ProjectFacts>("facts"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto f, cmd::save_facts(g.get(), project_id, in));
        return f.to_json();
    });
    reg.add("bid_tech_req", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        auto lines = store::clauses::load_tender_lines(g.get(), project_id);
        std::vector<store::clauses::TenderLine> none;
        const auto& use = lines.ok() ? *lines : none;
        auto limit = store::techreq::page_limit(use);
        bool standard = store::techreq::default_chapters(use);
        json::Writer w;
        w.begin_object();
        if (limit) w.key("pageLimit"), w.value(static_cast<std::uint64_t>(limit->pages));
        w.key("limitQuote"), w.value(limit ? limit->quote : std::string());
        w.key("gdStandard"), w.value(standard);
        w.end_object();
        return std::move(w).take();
    });
    reg.add("tender_fact_apply_plan", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t file_id, c.arg<std::int64_t>("fileId"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto ctx, cmd::plan_for_file(g.get(), file_id));
        return cmd::write_plan(ctx.plan);
    });
    reg.add("tender_apply_facts", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t file_id, c.arg<std::int64_t>("fileId"));
        VORLA_TRY(auto fields, c.arg<std::vector<std::string>>("fields"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto p, cmd::apply_facts(g.get(), file_id, fields));
        return reply(p);
    });
}

}  // namespace telka_desktop_lib::ipc

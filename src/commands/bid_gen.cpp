// Commands of outline suggestion and append, and the generation plan.
#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "commands/bid_plan.hpp"
#include "ipc/dispatch.hpp"
#include "store/bid/outline.hpp"
#include "store/bid/titles.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib {

namespace commands {

std::vector<store::gen::PlanItem> plan_items(const std::vector<ScoringItem>& items) {
    std::vector<store::gen::PlanItem> out;
    out.reserve(items.size());
    for (const auto& it : items) out.push_back({it.title, it.content, it.score, it.id});
    return out;
}

Result<store::outline::Suggestion> outline_suggestion(store::Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto items, scoring_items(c, project_id));
    auto lines = store::clauses::load_tender_lines(c, project_id);
    std::vector<store::clauses::TenderLine> tender;
    if (lines) tender = std::move(*lines);
    auto forms = store::formtpl::project_forms(c, project_id);
    std::vector<store::formtpl::ResponsePart> parts;
    if (forms) parts = std::move(*forms);
    return store::outline::suggest(tender, parts, plan_items(items));
}

Result<std::pair<store::bid::BidDocument, store::gen::GenPlan>> doc_gen_plan(store::Conn& c, std::int64_t project_id,
                                                                             std::string_view doc_type) {
    VORLA_TRY(auto doc, store::bid::get_or_create(c, project_id, doc_type));
    VORLA_TRY(auto items, scoring_items(c, project_id));
    auto plan = store::gen::build_gen_plan(store::longgen::outline_titles(doc.outline_json), plan_items(items));
    return std::make_pair(std::move(doc), std::move(plan));
}

std::string json_string_field(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object()) return {};
    auto it = value.find(std::string(key));
    if (it == value.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

std::vector<std::string> section_subheadings(store::Conn& c, std::int64_t project_id, std::string_view doc_type,
                                             const store::gen::GenSection& section) {
    std::vector<std::string> out;
    auto doc = store::bid::get_or_create(c, project_id, doc_type);
    if (!doc) return out;
    // The long-form plan's chapter tree, when one is stored.
    if (auto st = c.prepare("SELECT outline_json FROM long_gen_plan WHERE doc_id=?"); st) {
        st->bind(1, doc->id);
        auto row = st->step();
        if (row && *row) {
            if (auto text = st->text(0); text) {
                if (auto nodes = store::longgen::read_outline_nodes(*text);
                    nodes && section.idx < nodes->size()) {
                    for (const auto& second : (*nodes)[section.idx].children) {
                        out.push_back(second.title);
                        for (const auto& third : second.children) out.push_back(third.title);
                    }
                }
            }
        }
    }
    const std::string& body = doc->content;
    std::string attr = "data-section=\"" + section.anchor + "\"";
    size_t at = body.find(attr);
    if (at != std::string::npos) {
        size_t end = body.find("<h2", at + attr.size());
        std::string_view block = std::string_view(body).substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (auto re = util::Regex::compile(R"((?s)<h[34][^>]*>(.*?)</h[34]>)"); re)
            for (const auto& m : re->find_all(block)) {
                auto t = util::trim_ws_copy(store::dedup::html_to_text(m.str(block, 1)));
                if (!t.empty()) out.push_back(std::move(t));
            }
    }
    std::vector<std::string> dedup;
    for (auto& t : out)
        if (dedup.empty() || dedup.back() != t) dedup.push_back(std::move(t));
    return dedup;
}

}  // namespace commands

namespace ipc {

void register_bid_gen_handlers(Registry& reg) {
    reg.add("bid_gen_plan", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project_id, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        store::gen::GenPlan plan;
        {
            VORLA_TRY(auto g, db->conn());
            VORLA_TRY(auto both, commands::doc_gen_plan(g.get(), project_id, doc_type));
            plan = std::move(both.second);
        }
        if (plan.sections.empty()) return err(store::gen::kNoOutline);
        return reply(plan);
    });
    reg.add("bid_outline_suggest", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project_id, c.arg<int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto suggestion, commands::outline_suggestion(g.get(), project_id));
        return reply(suggestion);
    });
    reg.add("bid_outline_append", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project_id, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(std::vector<int64_t> ids, c.arg<std::vector<int64_t>>("scoringIds"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto doc, store::bid::get_or_create(g.get(), project_id, doc_type));
        VORLA_TRY(auto items, commands::scoring_items(g.get(), project_id));
        std::set<int64_t> wanted(ids.begin(), ids.end());
        std::vector<store::gen::PlanItem> selected;
        for (const auto& it : commands::plan_items(items))
            if (wanted.count(it.id)) selected.push_back(it);
        std::vector<std::string> outline;
        for (const auto& t : store::longgen::outline_titles(doc.outline_json)) outline.push_back(util::trim_ws_copy(t));
        outline = store::outline::append_for_items(std::move(outline), selected);
        VORLA_CHECK(store::bid::save_outline(g.get(), doc.id, store::outline::write_title_list(outline)));
        return reply(outline);
    });
}

}  // namespace ipc

}  // namespace telka_desktop_lib

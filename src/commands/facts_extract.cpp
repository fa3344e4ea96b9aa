// Project facts proposed from the tender: gather the project basics, the tender
// lines that describe the project and the materials digest, ask the model for
// the thirteen facts with a verbatim quote each, and keep only answers whose
// quote stands in what was sent. Nothing is stored; the user confirms.
#include "commands/facts_extract.hpp"

#include <spdlog/spdlog.h>

#include "commands/llm_config.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "llm/chat.hpp"
#include "store/bid/gen.hpp"
#include "store/database/mod.hpp"
#include "store/materials/digest.hpp"
#include "store/records/ask.hpp"
#include "store/rules/clauses.hpp"
#include "store/records/facts.hpp"
#include "store/records/facts_json.hpp"
#include "store/records/parse.hpp"
#include "store/records/tender.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

namespace facts = store::facts;
namespace json = ipc::json;

namespace {

constexpr const char* kNoTenderText =
    "这个项目还没有能读出文字的招标文件，请先上传并解析招标文件，或直接手工填写工程概况";

const std::vector<std::string>& fact_query_terms() {
    static const std::vector<std::string> terms = {
        "工程概况", "项目概况", "建设地点", "建设规模", "建筑面积", "招标范围", "工程内容",
        "结构形式", "层数",     "地上",     "地下",     "基础",     "工期",     "质量要求",
        "质量标准", "安全文明", "加装电梯", "加固",     "改造",     "周边",     "场地"};
    return terms;
}

struct FactsReply {
    std::vector<facts::RawFactItem> items;
};
VORLA_JSON_RECORD(FactsReply, "R", json::req("items", &FactsReply::items))

struct Gathered {
    std::string basics;
    std::vector<store::clauses::TenderLine> lines;
    store::materials::DigestInputs digest_inputs;
};

Result<Gathered> gather(const store::AppDb& db, std::int64_t project_id) {
    VORLA_TRY(auto g, db.conn());
    auto& c = g.get();
    VORLA_TRY(auto results, store::parse::list_results(c, project_id));
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& r : results)
        if (r.category == "basic") pairs.emplace_back(r.title, r.content);
    VORLA_TRY(auto project, store::tender::get_project(c, project_id));
    Gathered out;
    out.basics = store::gen::project_brief_block(project.name, project.code, project.category, project.budget,
                                                 project.deadline, pairs);
    if (auto lines = store::clauses::load_tender_lines(c, project_id); lines.ok()) out.lines = std::move(lines).value();
    // The digest's database part is read under this hold; its workbooks are
    // read after the connection is let go.
    if (auto in = store::materials::digest_inputs(c, project_id); in.ok()) out.digest_inputs = std::move(in).value();
    return out;
}

// A digest that cannot be read counts as empty.
std::string compose_digest_or_empty(const store::materials::DigestInputs& in) {
    try {
        return store::materials::compose_digest(in);
    } catch (const std::exception& e) {
        spdlog::warn("工程资料摘要读取异常，按空处理：{}", e.what());
        return {};
    }
}

}  // namespace

std::uint32_t facts_max_tokens(const llm::ModelLimits& limits) {
    std::uint32_t m = limits.maxOutput.value_or(4096);
    return m < 1024 ? 1024 : std::min<std::uint32_t>(m, 3000);
}

// Keeps the answers whose key is known, value non-empty and quote (white
// space removed, at least 4 characters) found in the material; the first kept
// answer of a key wins.
facts::ProjectFacts verified_facts(const std::vector<facts::RawFactItem>& items, std::string_view material,
                                   const std::vector<store::clauses::TenderLine>& lines) {
    std::string compact_material = store::ask::strip_whitespace(material);
    std::vector<facts::PageLine> pages;
    for (const auto& l : lines) pages.push_back({l.page, l.text});
    std::vector<facts::FactItem> kept;
    for (const auto& raw : items) {
        std::string key = util::trim_ws_copy(raw.key);
        std::string value = util::take_chars(util::trim_ws(raw.value), 300);
        std::string quote = util::trim_ws_copy(raw.quote);
        std::string compact_quote = store::ask::strip_whitespace(quote);
        if (!facts::field_by_key(key) || value.empty() || util::utf8_length(compact_quote) < 4) continue;
        if (compact_material.find(compact_quote) == std::string::npos) continue;
        if (std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.key == key; })) continue;
        auto page = facts::compact_pages(pages, compact_quote);
        std::string source = page ? "招标文件第 " + std::to_string(*page) + " 页" : std::string("工程资料");
        kept.push_back({key, "", "", std::move(value), std::move(source), std::move(quote)});
    }
    facts::ProjectFacts out;
    for (const auto& f : facts::catalogue()) {
        facts::FactItem it{f.key, f.label, f.hint, "", "", ""};
        for (const auto& k : kept)
            if (k.key == f.key) {
                it.value = k.value;
                it.source = k.source;
                it.quote = k.quote;
            }
        out.items.push_back(std::move(it));
    }
    return out;
}

Result<facts::ProjectFacts> read_facts_reply(std::string_view reply, std::string_view material,
                                             const std::vector<store::clauses::TenderLine>& lines) {
    std::size_t open = reply.find('{'), close = reply.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || open >= close)
        return err("模型没有返回 JSON");
    auto parsed = json::read_text<FactsReply>(reply.substr(open, close - open + 1));
    if (!parsed.ok()) return err("工程概况 JSON 解析失败：" + parsed.error());
    return verified_facts(parsed->items, material, lines);
}

Result<facts::ProjectFacts> extract_project_facts(const store::AppDb& db, std::int64_t project_id) {
    VORLA_TRY(Gathered g, gather(db, project_id));
    const std::string digest = compose_digest_or_empty(g.digest_inputs);
    if (g.lines.empty() && util::is_blank(digest)) return err(kNoTenderText);
    std::string material = g.basics + "\n" + store::clauses::select_relevant_lines(g.lines, fact_query_terms(), 9000) +
                           "\n" + util::take_chars(digest, 3000);
    VORLA_TRY(llm::LlmConfig cfg, load_llm_config(db));
    std::vector<llm::ChatMessage> messages = {{"system", facts::extraction_system_prompt()},
                                              {"user", "【招标资料】\n" + material}};
    llm::ChatRequest req;
    req.json_mode = true;
    req.temperature = 0.1f;
    req.max_tokens = facts_max_tokens(cfg.limits);
    llm::CallCtx ctx;
    ctx.scene = llm::CallScene::of("facts", project_id);
    VORLA_TRY(auto reply, llm::chat_untruncated(ctx, cfg, messages, req));
    return read_facts_reply(reply.content, material, g.lines);
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

void register_facts_extract_handlers(Registry& reg) {
    reg.add("bid_facts_extract", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        return run_blocking([db, project_id]() -> Reply {
            VORLA_TRY(auto f, commands::extract_project_facts(*db, project_id));
            return f.to_json();
        });
    });
}

}  // namespace telka_desktop_lib::ipc

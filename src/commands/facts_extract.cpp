// Project facts proposed from the tender: gather the project basics, the tender
// lines that describe the project and the materials digest, ask the model for
// the thirteen facts with a verbatim quote each, and keep only answers whose
// quote stands in what was sent. Nothing is stored; the user confirms.
#include <spdlog/spdlog.h>

#include "commands/llm_config.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "llm/chat.hpp"
#include "store/database/mod.hpp"
#include "store/records/ask.hpp"
#include "store/records/clauses.hpp"
#include "store/records/facts.hpp"
#include "store/records/facts_json.hpp"
#include "store/records/materials.hpp"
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

// The project-basics block of prompts: project fields, then (title, content)
// pairs until the text passes 899 characters; cut at 900 with a notice.
std::string basics_block(const store::tender::TenderProject& p,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::string> lines;
    auto field = [&](const char* label, std::string_view v) {
        std::string_view t = util::trim_ws(v);
        if (!t.empty()) lines.push_back(std::string("- ") + label + "：" + std::string(t));
    };
    field("项目名称", p.name);
    field("项目编号", p.code);
    field("采购类别", p.category);
    if (p.budget) lines.push_back("- 预算金额：" + store::parse::number_display(*p.budget) + " 万元");
    if (p.deadline && !util::is_blank(*p.deadline)) lines.push_back("- 投标截止：" + util::trim_ws_copy(*p.deadline));
    std::size_t joined = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += util::utf8_length(lines[i]) + (i ? 1 : 0);
    for (const auto& [title, content] : pairs) {
        if (joined > 899) break;
        std::string_view t = util::trim_ws(title);
        if (t.empty()) continue;
        std::string_view c = util::trim_ws(content);
        std::string line = "- " + std::string(t) + (c.empty() ? "" : "：" + util::take_chars(c, 80));
        joined += util::utf8_length(line) + (lines.empty() ? 0 : 1);
        lines.push_back(std::move(line));
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    if (util::utf8_length(out) > 900) out = util::take_chars(out, 900) + "\n…（其余条款从略，详见「解析结果」）";
    return out;
}

// The drawing part of the project's materials digest: the drawing index and the
// keyword lines of the drawing text. Bills of quantities in workbooks are not
// read here.
std::string drawing_digest(store::Conn& c, std::int64_t project_id) {
    static const char* kKeywords[] = {"工程概况", "工程名称", "建设地点", "建筑面积", "占地面积", "基底面积",
                                      "层数",     "建筑高度", "结构形式", "结构类型", "框架",     "剪力墙",
                                      "钢结构",   "混凝土",   "基础",     "抗震",     "设防",     "耐火",
                                      "防火",     "防水",     "使用年限", "加固",     "碳纤维",   "粘钢",
                                      "植筋",     "灌浆",     "改造前",   "改造后",   "拆除",     "电梯",
                                      "幕墙",     "屋面",     "外墙",     "节能",     "技术指标", "设计说明"};
    std::vector<std::string> blocks;
    if (auto index = store::materials::get_drawing_index(c, project_id); index.ok() && !util::is_blank(*index))
        blocks.push_back("《图纸目录》（楼栋 / 单体名称以此为准，不要另编）\n" + util::take_chars(*index, 1200));
    if (auto text = store::materials::get_drawing_text(c, project_id); text.ok()) {
        std::string_view all = *text;
        std::string current, previous;
        std::vector<std::string> taken, seen;
        std::size_t total = 0;
        for (std::size_t start = 0; start <= all.size();) {
            std::size_t nl = all.find('\n', start);
            std::string_view line = all.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            start = nl == std::string_view::npos ? all.size() + 1 : nl + 1;
            if (line.starts_with("【") && line.ends_with("】") && line.size() >= 6) {
                current = std::string(line.substr(3, line.size() - 6));
                continue;
            }
            bool keyword = false;
            for (const char* k : kKeywords)
                if (line.find(k) != std::string_view::npos) keyword = true;
            if (!keyword || std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
            std::string header = current != previous ? "【" + current + "】" : "";
            std::size_t cost = util::utf8_length(header) + util::utf8_length(line);
            if (total + cost > 1000) break;
            if (!header.empty()) taken.push_back(header);
            taken.emplace_back(line);
            seen.emplace_back(line);
            previous = current;
            total += cost;
        }
        if (!taken.empty()) {
            std::string block = "《图纸文字摘录》（从 dwg / dxf 图纸里读出，可能夹杂个别错字；做法、数字以此为准，读不出的不要编）";
            for (const auto& t : taken) block += "\n" + t;
            blocks.push_back(std::move(block));
        }
    }
    std::string out;
    for (std::size_t i = 0; i < blocks.size(); ++i) out += (i ? "\n" : "") + blocks[i];
    return out;
}

struct FactsReply {
    std::vector<facts::RawFactItem> items;
};
VORLA_JSON_RECORD(FactsReply, "R", json::req("items", &FactsReply::items))

struct Gathered {
    std::string basics;
    std::vector<store::clauses::TenderLine> lines;
    std::string digest;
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
    out.basics = basics_block(project, pairs);
    if (auto lines = store::clauses::load_tender_lines(c, project_id); lines.ok()) out.lines = std::move(lines).value();
    out.digest = drawing_digest(c, project_id);
    return out;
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
    if (g.lines.empty() && util::is_blank(g.digest)) return err(kNoTenderText);
    std::string material = g.basics + "\n" + store::clauses::select_relevant_lines(g.lines, fact_query_terms(), 9000) +
                           "\n" + util::take_chars(g.digest, 3000);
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

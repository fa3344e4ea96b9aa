// What the model is given to write one chapter: the chapter's scoring items,
// the tender clauses and red lines, the project basics, retrieved company data
// and knowledge, drawing text, a writing sample, the skill guidance and brief.
#include <algorithm>

#include "commands/bid_plan.hpp"
#include "commands/bid_write.hpp"
#include "commands/llm_config.hpp"
#include "llm/prompts.hpp"
#include "store/bid/brief.hpp"
#include "store/rules/clauses.hpp"
#include "store/records/materials.hpp"
#include "store/records/parse.hpp"
#include "store/records/tender.hpp"
#include "store/rules/tender_lines.hpp"
#include "store/practice/practice_sample.hpp"
#include "store/writing/anonbid.hpp"
#include "store/writing/longgen_text.hpp"
#include "store/skills/skills.hpp"
#include "util/iter.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

namespace {

constexpr std::size_t kClauseBudget = 3000;
constexpr std::size_t kDrawingBudget = 2500;
constexpr const char* kNoCompanyWarning =
    "本章没有检索到任何企业资料（未配嵌入模型 / 知识库为空 / 无相关命中）：正文里的资质、业绩、金额一律写成占位符，"
    "请到「企业信息库」「知识库」补齐后重新生成本章。";

}  // namespace

std::uint64_t section_target_chars(std::optional<std::uint64_t> target_chars, std::size_t scoring_ids) {
    if (target_chars) return *target_chars;
    std::uint64_t n = static_cast<std::uint64_t>(std::min<std::size_t>(scoring_ids, 1000));
    return std::clamp<std::uint64_t>(400 + 320 * n, 400, 2400);
}

std::uint32_t section_max_tokens(std::uint64_t target_chars, std::optional<std::uint32_t> max_output) {
    const std::uint64_t m = max_output.value_or(4096);
    if (m < 1024) return 1024;
    // Saturating: a target near the 64-bit limit must not wrap to a small number.
    std::uint64_t t = target_chars > (UINT64_MAX - 400) / 2 ? UINT64_MAX : 2 * target_chars + 400;
    std::uint64_t want = std::max<std::uint64_t>(t, 1024);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>({want, m, 8000}));
}

Result<SectionRequest> build_section_request(const llm::CallCtx& ctx, const store::AppDb& db, std::int64_t project_id,
                                             std::string_view doc_type, const store::gen::GenSection& section,
                                             std::optional<std::uint64_t> target_chars, const GenHandle& job,
                                             std::uint32_t section_total, std::vector<std::string>& warnings) {
    std::string scoring_block, basics_block, red_lines, clause_text;
    bool blind = false;
    {
        VORLA_TRY(auto g, db.conn());
        store::Conn& c = g.get();
        VORLA_TRY(auto items, scoring_items(c, project_id));
        auto plan = plan_items(items);
        auto chosen = iter::records_by_id(section.scoring_ids, plan);
        std::vector<std::string> queries{section.title};
        for (const auto* it : chosen) queries.push_back(it->title);
        std::vector<store::clauses::TenderLine> lines;
        if (auto l = store::clauses::load_tender_lines(c, project_id); l.ok()) lines = std::move(*l);
        clause_text = store::clauses::select_relevant_lines(lines, queries, kClauseBudget);
        VORLA_TRY(auto results, store::parse::list_results(c, project_id));
        auto basics = iter::collect_basic_items(results);
        auto invalid = iter::collect_invalid_items(results);
        VORLA_TRY(auto project, store::tender::get_project(c, project_id));
        scoring_block = store::gen::format_item_lines(chosen);
        basics_block = store::gen::project_brief_block(project.name, project.code, project.category, project.budget,
                                                       project.deadline, basics);
        red_lines = store::gen::bullet_list_block(invalid);
        blind = store::anonbid::detect_blind_bid(c, project_id, doc_type);
    }

    SectionRequest out;
    VORLA_TRY(out.config, load_llm_config(db));
    VORLA_CHECK(store::job::check_cancelled(job));
    const std::uint32_t number = section.idx + 1;
    store::job::emit_section_progress(
        job, store::job::GenProgress::make("context", number, section_total, section.title, "正在检索企业资料与知识库…", 12));

    std::vector<RagPoint> points;
    for (const auto& [text, second] : iter::collect_source_entries(section.rag_queries)) points.push_back({text, second});
    out.context = rag_retrieve(ctx, project_id, db, out.config, points, kGenCompanyBudget, kGenKnowledgeBudget);
    VORLA_CHECK(store::job::check_cancelled(job));
    out.has_company_text = !out.context.context.empty();
    if (!out.has_company_text) warnings.push_back(kNoCompanyWarning);

    std::string sample, guidance, drawing_excerpt;
    if (auto g = db.conn(); g.ok()) {
        store::Conn& c = g->get();
        std::vector<std::string> excerpt_items{section.title};
        auto headings = section_subheadings(c, project_id, doc_type, section);
        if (!headings.empty()) excerpt_items.insert(excerpt_items.end(), headings.begin(), headings.end());
        else excerpt_items.insert(excerpt_items.end(), section.rag_queries.begin(), section.rag_queries.end());
        std::string drawing;
        if (auto d = store::materials::get_drawing_text(c, project_id); d.ok()) drawing = std::move(*d);
        sample = store::practice::chapter_sample_block(c, project_id, section.title, section.rag_queries);
        guidance = store::brief::join_texts(
            store::skills::section_guidance_block(c, project_id, doc_type, {section.title}),
            store::brief::prompt_block(c, project_id));
        drawing_excerpt = store::materials::drawing_excerpt(drawing, excerpt_items, kDrawingBudget);
    }

    out.target_chars = section_target_chars(target_chars, section.scoring_ids.size());
    std::string system = store::longgen::append_block(
        llm::prompts::section_system_prompt(out.has_company_text, out.target_chars), guidance);
    llm::prompts::SectionPromptInput in;
    in.title = section.title;
    in.scoring = scoring_block;
    in.basics = basics_block;
    in.red_lines = red_lines;
    in.company = out.context.context;
    in.clauses = clause_text;
    in.sample = sample;
    in.drawings = drawing_excerpt;
    in.blind = blind;
    out.messages = {{"system", std::move(system)}, {"user", llm::prompts::section_user_prompt(in)}};
    out.max_tokens = section_max_tokens(out.target_chars, out.config.limits.maxOutput);
    out.temperature = 0.4f;
    return out;
}

}  // namespace telka_desktop_lib::commands

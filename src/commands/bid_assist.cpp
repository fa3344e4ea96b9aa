// The writing aids that answer one model call each: expand and instruct on a
// selection, the technical parameter response table, and grounded answers.
// None registers a job; the database is held only for short reads.
#include <spdlog/spdlog.h>

#include "commands/bid_plan.hpp"
#include "commands/llm_config.hpp"
#include "commands/pdf.hpp"
#include "commands/rag.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "llm/chat.hpp"
#include "llm/prompts.hpp"
#include "store/bid/gen.hpp"
#include "store/practice/practice_sample.hpp"
#include "store/records/ask.hpp"
#include "store/rules/clauses.hpp"
#include "store/records/facts.hpp"
#include "store/records/parse.hpp"
#include "store/records/tender.hpp"
#include "store/rules/tender_lines.hpp"
#include "store/writing/ask_answer.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib {

namespace commands {

std::string scoring_text(store::Conn& c, std::int64_t project_id, std::size_t limit);
std::uint32_t capped_max_tokens(const llm::ModelLimits& limits, std::uint32_t cap);

namespace assist_detail {

constexpr const char* kParamQuery = "技术参数 技术规格 技术指标 产品性能 配置";
constexpr const char* kNoTenderFile = "请先在「上传招标文件」上传招标文件（tender），再生成参数响应表";
// Follows the sentence that says why no text came out.
constexpr const char* kScannedAdvice = "\n可先到「解析结果」页识别这些扫描页（默认本机识别、免费），或改上传文字版 PDF / Word";
constexpr const char* kEmptyAfterCleaning = "模型没有返回可用的正文内容（清洗后为空），请重试或换用其它模型";
constexpr const char* kParamWithCompany = "【企业知识库资料（投标响应仅可据此，不得编造）】\n";
constexpr const char* kParamTenderHead = "【招标文件原文】\n";
constexpr const char* kParamCloseWithCompany = "请据招标原文抽取技术要求，投标响应优先引用企业资料。";
constexpr const char* kParamCloseAlone = "请据此抽取技术要求并生成参数响应对照表。";

// The first text of the retrieval context for one query point.
std::string company_text(const store::AppDb& db, const llm::LlmConfig& cfg, const char* scene,
                         std::optional<std::int64_t> project, std::string query) {
    llm::RagRequest rq;
    rq.project = project;
    rq.db = &db;
    rq.config = &cfg;
    rq.points = {RagPoint{std::move(query), ""}};
    return llm::with_scene_rag(llm::CallCtx{}, llm::CallScene::of(scene, project), rq).context;
}

// A reply without fences, through the sanitiser.
std::string cleaned_html(std::string_view reply) {
    return store::gen::sanitize_html(store::gen::strip_code_fences(reply));
}

Result<std::string> one_call(const char* scene, std::optional<std::int64_t> project, const llm::LlmConfig& cfg,
                             std::string system, std::string user, const llm::ChatRequest& req) {
    llm::CallCtx ctx;
    ctx.scene = llm::CallScene::of(scene, project);
    std::vector<llm::ChatMessage> messages = {{"system", std::move(system)}, {"user", std::move(user)}};
    VORLA_TRY(auto reply, llm::chat_untruncated(ctx, cfg, messages, req));
    return std::move(reply.content);
}

}  // namespace assist_detail

using namespace assist_detail;

Result<std::string> expand_selection(const store::AppDb& db, std::string_view text, std::optional<std::int64_t> project) {
    std::string selection = util::trim_ws_copy(text);
    if (selection.empty()) return err("请先选中要扩写的文本");
    VORLA_TRY(llm::LlmConfig cfg, load_llm_config(db));
    std::string company = company_text(db, cfg, "expand", project, selection);
    std::string user = company.empty() ? "扩写下面这段投标文字：\n\n" + selection
                                       : "【企业资料（补细节仅可依据此）】\n" + company + "\n\n【待扩写正文】\n" + selection;
    VORLA_TRY(std::string reply, one_call("expand", std::nullopt, cfg, llm::prompts::expand_system_prompt(!company.empty()),
                                          std::move(user), llm::ChatRequest{}));
    return cleaned_html(reply);
}

Result<std::string> instruct_selection(const store::AppDb& db, std::string_view text, std::string_view instruction,
                                       std::optional<std::int64_t> project, std::optional<std::string> chapter) {
    std::string selection = util::trim_ws_copy(text);
    std::string ask = util::trim_ws_copy(instruction);
    if (selection.empty()) return err("请先选中要修改的文字");
    if (ask.empty()) return err("请写一句修改要求，比如「改成钢结构做法」「补上雨季施工措施」");
    if (util::utf8_length(ask) > 500) return err("修改要求太长了（超过 500 字），写清楚要改什么就行");
    if (util::utf8_length(selection) > 6000)
        return err("选中的文字太长（超过 6000 字），一次写不完会被截断。请分几段选中再改");
    VORLA_TRY(llm::LlmConfig cfg, load_llm_config(db));
    std::string company = company_text(db, cfg, "instruct", project, ask + "\n" + selection);
    std::string scoring, sample;
    if (project) {
        VORLA_TRY(auto g, db.conn());
        scoring = scoring_text(g.get(), *project, std::string::npos);
        std::string title = chapter ? util::trim_ws_copy(*chapter) : std::string();
        if (!title.empty()) {
            std::string block = store::practice::chapter_sample_block(g.get(), *project, title, {ask});
            if (!block.empty()) sample = "【写法样板】\n" + block;
        }
    }
    std::string reference;
    for (const std::string* part : {&company, &scoring, &sample})
        if (!util::is_blank(*part)) reference += (reference.empty() ? "" : "\n\n") + *part;
    std::string user = reference.empty()
                           ? "【修改要求】" + ask + "\n\n【待改正文】\n" + selection
                           : "【参考资料（补事实仅可依据此）】\n" + reference + "\n\n【修改要求】" + ask + "\n\n【待改正文】\n" + selection;
    VORLA_TRY(std::string reply, one_call("instruct", std::nullopt, cfg,
                                          llm::prompts::instruct_system_prompt(!reference.empty()), std::move(user),
                                          llm::ChatRequest{}));
    return cleaned_html(reply);
}

std::uint32_t param_table_max_tokens(const llm::ModelLimits& limits) {
    std::uint32_t m = limits.maxOutput.value_or(4096);
    std::uint32_t cap = limits.contextWindow && *limits.contextWindow >= 64000 ? 32000 : 8000;
    m = std::min(m, cap);
    return std::max<std::uint32_t>(m, 1024);
}

Result<std::string> param_table(const store::AppDb& db, std::int64_t project_id) {
    std::vector<std::int64_t> files;
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(auto all, store::tender::list_files(g.get(), project_id));
        for (const auto& f : all)
            if (f.file_kind == "tender") files.push_back(f.id);
    }
    if (files.empty()) return err(kNoTenderFile);
    VORLA_TRY(llm::LlmConfig cfg, load_llm_config(db));
    const std::size_t budget = llm::input_budget(cfg.limits);
    // Retrieval first, so the tender text can take what the prompt has left.
    std::string knowledge = util::take_chars(company_text(db, cfg, "gen", project_id, kParamQuery), budget / 3);
    std::string system = llm::prompts::param_table_system_prompt();
    std::size_t fixed = util::utf8_length(system) +
                        (knowledge.empty() ? util::utf8_length(kParamTenderHead) + 2 + util::utf8_length(kParamCloseAlone)
                                           : util::utf8_length(kParamWithCompany) + util::utf8_length(knowledge) + 2 +
                                                 util::utf8_length(kParamTenderHead) + 2 +
                                                 util::utf8_length(kParamCloseWithCompany));
    const std::size_t tender_budget = budget > fixed ? budget - fixed : 0;
    std::string tender;
    std::size_t tender_chars = 0;
    std::optional<std::string> no_text;  // why the first tender file read gave no text, should none give any
    for (std::int64_t id : files) {
        if (tender_chars >= tender_budget) break;
        store::extract::Job job;
        job.cancel = std::make_shared<std::atomic<bool>>(false);
        auto text = store::pdf_commands::load_tender_text(db, id, job);
        if (!text.ok()) continue;
        if (!no_text) no_text = store::tender::no_text_sentence(text->doc);
        std::string rendered = store::parse::render_pages_text(text->doc, tender_budget - tender_chars);
        tender += rendered + "\n";
        tender_chars += util::utf8_length(rendered) + 1;
    }
    if (tender_chars > tender_budget) tender = util::take_chars(tender, tender_budget);
    if (util::is_blank(tender))
        return err("未从招标文件抽取到文本：" +
                   no_text.value_or(store::tender::no_text_sentence(store::extract::ExtractedDoc{})) + kScannedAdvice);
    std::string user = knowledge.empty()
                           ? kParamTenderHead + tender + "\n\n" + kParamCloseAlone
                           : kParamWithCompany + knowledge + "\n\n" + kParamTenderHead + tender + "\n\n" + kParamCloseWithCompany;
    llm::ChatRequest req;
    req.temperature = 0.2f;
    req.max_tokens = param_table_max_tokens(cfg.limits);
    VORLA_TRY(std::string reply, one_call("gen", project_id, cfg, std::move(system), std::move(user), req));
    std::string html = cleaned_html(reply);
    if (util::is_blank(html)) return err(kEmptyAfterCleaning);
    return html;
}

Result<store::ask::AskReply> ask_project(const store::AppDb& db, std::int64_t project_id, std::string_view question_in,
                                         const std::vector<store::ask::AskTurn>& history) {
    namespace ask = store::ask;
    std::string question = util::trim_ws_copy(question_in);
    if (question.empty()) return err(ask::kEmptyQuestion);
    if (util::utf8_length(question) > ask::kMaxQuestionChars) return err(ask::question_too_long_text());
    std::vector<store::clauses::TenderLine> lines;
    std::string scoring, facts_text;
    {
        VORLA_TRY(auto g, db.conn());
        if (auto l = store::clauses::load_tender_lines(g.get(), project_id); l.ok()) lines = std::move(l).value();
        scoring = scoring_text(g.get(), project_id, 4000);
        facts_text = store::facts::prompt_block(g.get(), project_id);
    }
    if (lines.empty() && util::is_blank(scoring)) return err(ask::kNoTender);
    auto picked = ask::pick_lines(lines, question, ask::kLineBudget);
    VORLA_TRY(llm::LlmConfig cfg, load_llm_config(db));
    std::string company = company_text(db, cfg, "ask", project_id, question);
    llm::ChatRequest req;
    req.json_mode = true;
    req.temperature = 0.2f;
    req.max_tokens = capped_max_tokens(cfg.limits, 2000);
    VORLA_TRY(std::string reply,
              one_call("ask", project_id, cfg, ask::system_prompt(),
                       ask::build_prompt(picked, scoring, facts_text, company, history, question), req));
    VORLA_TRY(auto answer, ask::parse_answer(reply, picked, scoring, facts_text, company));
    VORLA_TRY(auto g, db.conn());
    for (auto& s : answer.sources) {
        if (s.kind != "tender") continue;
        if (auto at = store::clauses::locate_quote(g.get(), project_id, store::ask::strip_whitespace(s.quote))) {
            s.fileId = at->first;
            s.page = at->second;
        }
    }
    return answer;
}

}  // namespace commands

namespace ipc {

void register_bid_assist_handlers(Registry& reg) {
    reg.add("bid_ai_instruct", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string text, c.arg<std::string>("text"));
        VORLA_TRY(std::string instruction, c.arg<std::string>("instruction"));
        VORLA_TRY(auto project, c.opt<std::int64_t>("projectId"));
        VORLA_TRY(auto chapter, c.opt<std::string>("chapter"));
        return run_blocking([=]() -> Reply {
            VORLA_TRY(auto html, commands::instruct_selection(*db, text, instruction, project, chapter));
            return reply_text(html);
        });
    });
    reg.add("bid_ask", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string question, c.arg<std::string>("question"));
        VORLA_TRY(auto history, c.opt<std::vector<store::ask::AskTurn>>("history"));
        return run_blocking([=]() -> Reply {
            return reply(commands::ask_project(*db, project_id, question, history.value_or(std::vector<store::ask::AskTurn>{})));
        });
    });
    reg.add("bid_expand", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string text, c.arg<std::string>("text"));
        VORLA_TRY(auto project, c.opt<std::int64_t>("projectId"));
        return run_blocking([=]() -> Reply {
            VORLA_TRY(auto html, commands::expand_selection(*db, text, project));
            return reply_text(html);
        });
    });
    reg.add("bid_gen_param_table", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        return run_blocking([=]() -> Reply {
            VORLA_TRY(auto html, commands::param_table(*db, project_id));
            return reply_text(html);
        });
    });
}

}  // namespace ipc

}  // namespace telka_desktop_lib

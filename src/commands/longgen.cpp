#include "commands/longgen.hpp"

#include <future>

#include <spdlog/spdlog.h>

#include "commands/llm_config.hpp"
#include "jobs/job.hpp"
#include "llm/stream.hpp"
#include "store/records/materials.hpp"
#include "store/rules/tender_lines.hpp"
#include "store/writing/fillsrc.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::longgen {

namespace fillq = store::fillq;
namespace fillfact = store::fillfact;
namespace fillsrc = store::fillsrc;

namespace longgen_detail {

constexpr const char* kAccountUnusable = "模型账户不可用";
constexpr std::size_t kGroupSize = 3;
constexpr std::size_t kFactBatch = 8;

struct BatchOutcome {
    std::vector<fillq::FillQuestion> questions;
    std::optional<std::string> fatal;  // the account error that ends the command
};

BatchOutcome run_question_batch(const llm::CallCtx& ctx, const llm::LlmConfig& cfg, const llm::ChatRequest& req,
                                const std::vector<fillq::FillItem>& batch) {
    static const std::atomic<bool> never{false};
    std::vector<llm::ChatMessage> messages = {{"system", fillq::question_prompt()},
                                              {"user", fillq::placeholder_listing(batch)}};
    BatchOutcome out;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto reply = chat_cancellable(ctx, cfg, messages, req, never);
        if (!reply.ok()) {
            if (reply.error().find(kAccountUnusable) != std::string::npos) {
                out.fatal = reply.error();
                return out;
            }
            spdlog::warn("[{}] 待补问题清单调用失败：{}", kLogTarget, reply.error());
            continue;
        }
        auto parsed = fillq::parse_questions(reply->content, batch);
        if (!parsed.ok()) {
            spdlog::warn("[{}] 待补问题清单解析失败，重试：{}", kLogTarget, parsed.error());
            continue;
        }
        out.questions = std::move(parsed).value();
        break;
    }
    auto fallback = fillq::dedup_items(batch, out.questions);
    out.questions.insert(out.questions.end(), std::make_move_iterator(fallback.begin()),
                         std::make_move_iterator(fallback.end()));
    return out;
}

}  // namespace longgen_detail

using namespace longgen_detail;

Result<llm::ChatReply> chat_cancellable(const llm::CallCtx& ctx, const llm::LlmConfig& cfg,
                                        const std::vector<llm::ChatMessage>& messages, const llm::ChatRequest& req,
                                        const std::atomic<bool>& cancel) {
    llm::CallCtx c = ctx;
    c.cancel = &cancel;
    auto sink = [&cancel](std::string_view) -> Status {
        if (cancel.load(std::memory_order_acquire)) return err(store::job::kCancelledMarker);
        return {};
    };
    auto streamed = llm::chat_stream(c, cfg, messages, req, sink);
    if (streamed.ok() || !llm::stream_unsupported(streamed.error())) return streamed;
    if (cancel.load(std::memory_order_acquire)) return err(store::job::kCancelledMarker);
    return llm::chat(c, cfg, messages, req);
}

std::uint32_t fill_max_tokens(const llm::ModelLimits& limits) {
    std::uint32_t m = limits.maxOutput.value_or(4096);
    return std::clamp<std::uint32_t>(m, 1024, 6000);
}

std::optional<fillfact::FactRequest> fact_suggestions(const std::vector<fillq::FillQuestion>& questions,
                                                      std::size_t& pos, std::string_view drawing_text,
                                                      std::string_view tender_text,
                                                      const std::map<std::uint32_t, fillq::FillItem>& items) {
    while (pos < questions.size()) {
        const auto& q = questions[pos++];
        if (q.kind != "project" || !q.suggestion.empty() || q.ids.empty()) continue;
        auto it = items.find(q.ids.front());
        if (it == items.end()) continue;
        std::string snippet = fillfact::source_snippets(drawing_text, tender_text, q, it->second);
        if (util::is_blank(snippet)) continue;
        return fillfact::FactRequest{q, it->second, std::move(snippet)};
    }
    return std::nullopt;
}

Result<std::vector<fillq::FillQuestion>> fill_questions(const store::AppDb& db, std::int64_t project_id,
                                                        std::vector<fillq::FillItem> items) {
    if (items.empty()) return std::vector<fillq::FillQuestion>{};
    if (items.size() > fillq::kMaxItems) return err(fillq::kTooManyItems);
    // The tender form's own blanks are the bidder's: asked of nobody, suggested by nobody.
    std::vector<fillq::FillQuestion> form_blanks;
    std::erase_if(items, [&](const fillq::FillItem& it) {
        if (!fillq::is_form_blank(it)) return false;
        form_blanks.push_back(fillq::form_blank_question(it));
        return true;
    });
    if (items.empty()) return fillq::drop_implausible_suggestions(std::move(form_blanks));
    std::string tender_text, drawing_text;
    fillsrc::FillSources sources;
    {
        VORLA_TRY(auto g, db.conn());
        auto& c = g.get();
        if (auto lines = store::clauses::load_tender_lines(c, project_id); lines.ok())
            for (std::size_t i = 0; i < lines->size(); ++i) tender_text += (i ? "\n" : "") + (*lines)[i].text;
        sources = fillsrc::team_role_candidates(c, project_id);
        if (auto d = store::materials::get_drawing_text(c, project_id); d.ok()) drawing_text = std::move(d).value();
    }
    auto [library, remaining] = fillsrc::suggest_values(sources, std::move(items));
    library.insert(library.end(), std::make_move_iterator(form_blanks.begin()), std::make_move_iterator(form_blanks.end()));
    if (remaining.empty()) return fillq::drop_implausible_suggestions(std::move(library));

    VORLA_TRY(llm::LlmConfig cfg, commands::load_llm_config(db));
    llm::CallCtx ctx;
    ctx.scene = llm::CallScene::of("gen", project_id);
    llm::ChatRequest req;
    req.temperature = 0.3f;
    req.json_mode = true;
    req.max_tokens = fill_max_tokens(cfg.limits);

    // Question batches of 40, three at a time.
    std::vector<std::vector<fillq::FillItem>> batches;
    for (std::size_t i = 0; i < remaining.size(); i += fillq::kBatchSize)
        batches.emplace_back(remaining.begin() + static_cast<std::ptrdiff_t>(i),
                             remaining.begin() + static_cast<std::ptrdiff_t>(std::min(remaining.size(), i + fillq::kBatchSize)));
    std::vector<fillq::FillQuestion> questions;
    for (std::size_t g = 0; g < batches.size(); g += kGroupSize) {
        std::vector<std::future<BatchOutcome>> group;
        for (std::size_t b = g; b < std::min(batches.size(), g + kGroupSize); ++b)
            group.push_back(std::async(std::launch::async, [&, b] { return run_question_batch(ctx, cfg, req, batches[b]); }));
        std::vector<BatchOutcome> done;
        for (auto& f : group) done.push_back(f.get());
        for (auto& o : done)
            if (o.fatal) return err(*o.fatal);
        for (auto& o : done)
            questions.insert(questions.end(), std::make_move_iterator(o.questions.begin()),
                             std::make_move_iterator(o.questions.end()));
    }

    std::map<std::uint32_t, fillq::FillItem> by_id;
    for (const auto& it : remaining) by_id.emplace(it.id, it);
    for (auto& q : questions) {
        if (q.ids.empty()) continue;
        auto it = by_id.find(q.ids.front());
        if (it == by_id.end()) continue;
        q.suggestion = fillq::placeholder_context(q.suggestion, it->second.before, it->second.after);
        q.suggestion = fillq::is_quantity_text(q.suggestion, it->second.after);
    }
    questions = fillq::drop_implausible_suggestions(std::move(questions));
    fillsrc::role_source_label(sources, questions);

    // Project facts, eight questions per call, one call after the other.
    std::vector<fillfact::FactRequest> requests;
    std::size_t pos = 0;
    while (auto r = fact_suggestions(questions, pos, drawing_text, tender_text, by_id)) requests.push_back(std::move(*r));
    std::vector<fillfact::FactAnswer> answers;
    static const std::atomic<bool> never{false};
    for (std::size_t i = 0; i < requests.size(); i += kFactBatch) {
        std::vector<fillfact::FactRequest> batch(requests.begin() + static_cast<std::ptrdiff_t>(i),
                                                 requests.begin() + static_cast<std::ptrdiff_t>(std::min(requests.size(), i + kFactBatch)));
        std::vector<llm::ChatMessage> messages = {{"system", fillfact::fact_prompt()},
                                                  {"user", fillfact::question_lines(batch)}};
        auto reply = chat_cancellable(ctx, cfg, messages, req, never);
        if (!reply.ok()) {
            if (reply.error().find(kAccountUnusable) != std::string::npos) return err(reply.error());
            spdlog::warn("[{}] 项目事实查资料失败（这一批留给用户填）：{}", kLogTarget, reply.error());
            continue;
        }
        auto accepted = fillfact::parse_answers(reply->content, drawing_text, tender_text);
        answers.insert(answers.end(), accepted.begin(), accepted.end());
    }
    fillfact::apply_answers(questions, answers);

    questions.insert(questions.end(), std::make_move_iterator(library.begin()), std::make_move_iterator(library.end()));
    return fillq::drop_implausible_suggestions(std::move(questions));
}

}  // namespace telka_desktop_lib::longgen

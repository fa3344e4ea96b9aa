// Commands of the fill-in questions and the revision plan: neither keeps state
// or registers a job; each reads its records under one short hold of the
// database and asks the model without it.
#include <set>

#include "commands/bid_plan.hpp"
#include "commands/llm_config.hpp"
#include "commands/longgen.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "llm/chat.hpp"
#include "store/records/tender.hpp"
#include "store/writing/revise.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib {

namespace commands {

// The scoring items of a project as item lines; empty when they cannot be read.
std::string scoring_text(store::Conn& c, std::int64_t project_id, std::size_t limit) {
    auto items = scoring_items(c, project_id);
    if (!items.ok()) return {};
    auto plan = plan_items(*items);
    std::vector<const store::gen::PlanItem*> refs;
    for (const auto& p : plan) refs.push_back(&p);
    return util::take_chars(store::gen::format_item_lines(refs), limit);
}

// Output tokens of a planning call: the model's maximum (4096 unknown), 1024..cap.
std::uint32_t capped_max_tokens(const llm::ModelLimits& limits, std::uint32_t cap) {
    std::uint32_t m = limits.maxOutput.value_or(4096);
    if (m < 1024) return 1024;
    return std::min(m, cap);
}

Result<store::revise::RevisePlan> revise_plan(const store::AppDb& db, std::int64_t project_id, std::string_view message,
                                              const std::vector<store::revise::Turn>& history,
                                              const std::vector<store::revise::SectionBrief>& sections) {
    namespace revise = store::revise;
    std::string msg = util::trim_ws_copy(message);
    if (msg.empty()) return err(revise::kEmptyMessage);
    if (util::utf8_length(msg) > revise::kMaxMessageChars) return err(revise::message_too_long_text());
    if (sections.empty()) return err(revise::kNoSections);
    if (sections.size() > revise::kMaxSections) return err(revise::too_many_sections_text());
    std::string project_name, scoring;
    {
        VORLA_TRY(auto g, db.conn());
        if (auto p = store::tender::get_project(g.get(), project_id); p.ok()) project_name = p->name;
        scoring = scoring_text(g.get(), project_id, 3000);
    }
    VORLA_TRY(llm::LlmConfig cfg, load_llm_config(db));
    std::int64_t budget = std::int64_t(llm::input_budget(cfg.limits)) * 6 / 10 - std::int64_t(util::utf8_length(scoring));
    std::string list = revise::section_list(sections, budget < 0 ? 0 : std::size_t(budget));
    std::vector<llm::ChatMessage> messages = {{"system", revise::system_prompt()}};
    for (auto& [role, content] : revise::history_messages(history)) messages.push_back({role, content});
    messages.push_back({"user", revise::build_prompt(project_name, scoring, list, msg)});
    llm::ChatRequest req;
    req.json_mode = true;
    req.temperature = 0.2f;
    req.max_tokens = capped_max_tokens(cfg.limits, 6000);
    llm::CallCtx ctx;
    ctx.scene = llm::CallScene::of("revise", project_id);
    VORLA_TRY(auto reply, llm::chat_untruncated(ctx, cfg, messages, req));
    std::set<std::uint64_t> ids;
    for (const auto& s : sections) ids.insert(s.idx);
    return revise::parse_plan(reply.content, ids);
}

}  // namespace commands

namespace ipc {

void register_bid_fill_handlers(Registry& reg) {
    reg.add("bid_fill_questions", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto items, c.arg<std::vector<store::fillq::FillItem>>("items"));
        return run_blocking([db, project_id, items = std::move(items)]() mutable -> Reply {
            return reply(longgen::fill_questions(*db, project_id, std::move(items)));
        });
    });
    reg.add("bid_revise_plan", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string message, c.arg<std::string>("message"));
        VORLA_TRY(auto history, c.arg<std::vector<store::revise::Turn>>("history"));
        VORLA_TRY(auto sections, c.arg<std::vector<store::revise::SectionBrief>>("sections"));
        return run_blocking([db, project_id, message = std::move(message), history = std::move(history),
                             sections = std::move(sections)]() -> Reply {
            return reply(commands::revise_plan(*db, project_id, message, history, sections));
        });
    });
}

}  // namespace ipc

}  // namespace telka_desktop_lib

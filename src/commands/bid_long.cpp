// Commands of long-form generation: status, plan saving and drafting, the job's
// start and cancel, retries, chapter resets and assembly.
#include <algorithm>

#include "commands/longgen_job.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"

namespace telka_desktop_lib::ipc {

namespace {

Result<longgen::JobEnv> long_env(Ctx& c) {
    VORLA_TRY(auto* db, c.db());
    VORLA_TRY(auto* jobs, c.gen_jobs());
    return longgen::JobEnv{db, jobs};
}

}  // namespace

void register_bid_long_handlers(Registry& reg) {
    reg.add("bid_long_get", [](Ctx& c) -> Reply {
        VORLA_TRY(auto env, long_env(c));
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        return reply(longgen::get_status(env, project_id, doc_type));
    });
    reg.add("bid_long_retry_failed", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        return reply(longgen::retry_failed(longgen::JobEnv{db, nullptr}, project_id, doc_type));
    });
    reg.add("bid_long_reset_chapter", [](Ctx& c) -> Reply {
        VORLA_TRY(auto env, long_env(c));
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(std::uint64_t chapter, c.arg<std::uint64_t>("chapterIdx"));
        return reply(longgen::reset_chapter(env, project_id, doc_type, chapter));
    });
    reg.add("bid_long_start", [](Ctx& c) -> Reply {
        VORLA_TRY(auto env, long_env(c));
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(auto concurrency, c.opt<std::uint64_t>("concurrency"));
        VORLA_TRY(auto replace, c.opt<bool>("replaceExisting"));
        return reply(longgen::start(env, project_id, doc_type, concurrency, replace.value_or(true)));
    });
    reg.add("bid_long_cancel", [](Ctx& c) -> Reply {
        VORLA_TRY(auto env, long_env(c));
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        return reply(longgen::cancel(env, project_id, doc_type));
    });
    reg.add("bid_long_assemble", [](Ctx& c) -> Reply {
        VORLA_TRY(auto env, long_env(c));
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(bool partial, c.arg<bool>("includePartial"));
        VORLA_TRY(auto replace, c.opt<bool>("replaceExisting"));
        return reply(longgen::assemble(env, project_id, doc_type, partial, replace.value_or(true)));
    });
    reg.add("bid_long_save", [](Ctx& c) -> Reply {
        VORLA_TRY(auto env, long_env(c));
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(std::int64_t total, c.arg<std::int64_t>("totalPages"));
        VORLA_TRY(std::int64_t per_page, c.arg<std::int64_t>("charsPerPage"));
        VORLA_TRY(auto chapters, c.arg<std::vector<store::longgen::OutlineNode>>("chapters"));
        VORLA_TRY(auto ignore, c.opt<bool>("ignorePageLimit"));
        if (total < 10 || total > 2000) return err("目标页数请填 10–2000 页");
        VORLA_TRY(auto s, longgen::save_plan(env, project_id, doc_type, std::move(chapters),
                                             static_cast<std::uint32_t>(total),
                                             store::longgen::held_chars_per_page(per_page), ignore.value_or(false)));
        // A value outside the range is stored as its bound: the answer says so beside the budget note.
        if (auto held = store::longgen::chars_per_page_note(per_page); !held.empty())
            s.page_budget_note = s.page_budget_note.empty() ? held : held + "。" + s.page_budget_note;
        return reply(std::move(s));
    });
    reg.add("bid_long_draft", [](Ctx& c) -> Reply {
        VORLA_TRY(auto env, long_env(c));
        longgen::DraftArgs a;
        VORLA_TRY(a.project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(a.doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(a.total_pages, c.arg<std::int64_t>("totalPages"));
        VORLA_TRY(a.chars_per_page, c.opt<std::int64_t>("charsPerPage"));
        VORLA_TRY(a.keep_chapters, c.arg<bool>("keepChapters"));
        VORLA_TRY(a.chapter_only, c.opt<std::uint64_t>("chapterOnly"));
        VORLA_TRY(auto ignore, c.opt<bool>("ignorePageLimit"));
        a.ignore_page_limit = ignore.value_or(false);
        VORLA_TRY(Channel ch, c.channel());
        return run_blocking([env, a, ch]() -> Reply {
            auto sink = progress_sink<store::job::GenProgress>(ch);
            longgen::PlanProgress progress = [sink](store::job::GenProgress p) {
                if (sink && *sink) (*sink)(std::move(p));
            };
            return reply(longgen::draft(env, a, progress));
        });
    });
}

}  // namespace telka_desktop_lib::ipc

// The tender parse job: the pipeline (src/tender_parse/) fed with the model
// settings and the cached text, the job around it (one per file, cancellation,
// the file's status after a stop or failure) and the command's answer.
#include "commands/parse_job.hpp"

#include <exception>

#include "commands/llm_config.hpp"
#include "commands/pdf.hpp"
#include "ipc/dispatch.hpp"
#include "ipc/progress.hpp"
#include "json/json_write.hpp"

namespace telka_desktop_lib::commands {

namespace {

namespace parse = store::parse;
namespace tender = store::tender;
using store::job::StepProgress;
using tender_parse::parse_emit;

}  // namespace

Result<PipelineResult> parse_tender_file(const store::AppDb& db, std::int64_t file_id, bool confirm_scanned,
                                         bool confirm_cost, const ParseJob& job, const ParseHooks& hooks) {
    tender_parse::PipelineSources sources;
    sources.load_llm_config = [](const store::AppDb& d) { return load_llm_config(d); };
    sources.load_tender_text = [](const store::AppDb& d, std::int64_t id, const ParseJob& j) {
        return store::pdf_commands::load_tender_text(d, id, j);
    };
    return tender_parse::run_parse_pipeline(sources, db, file_id, confirm_scanned, confirm_cost, job, hooks);
}

// ---- the job ------------------------------------------------------------------------

namespace {

Result<std::int64_t> file_project(store::Conn& c, std::int64_t file_id) {
    auto st = c.prepare("SELECT project_id FROM tender_file WHERE id=?");
    if (!st.ok()) return err("读文件所属项目失败: " + st.error());
    st->bind(1, file_id);
    auto row = st->step();
    if (!row.ok()) return err("读文件所属项目失败: " + row.error());
    if (!*row) return err("读文件所属项目失败: Query returned no rows");
    auto v = st->i64(0);
    if (!v.ok()) return err("读文件所属项目失败: " + v.error());
    return *v;
}

Result<std::vector<parse::ParseResult>> close_stop(const store::AppDb& db, std::int64_t file_id) {
    VORLA_TRY(auto g, db.conn());
    VORLA_CHECK(tender::reset_file_status(g.get(), file_id));
    VORLA_TRY(std::int64_t project, file_project(g.get(), file_id));
    return parse::list_with_supersede(g.get(), project);
}

}  // namespace

std::uint64_t reset_stale_parsing(const store::AppDb& db, store::job::ParseJobs& jobs) {
    auto g = db.conn();
    if (!g.ok()) return 0;
    std::vector<std::int64_t> ids;
    auto st = g->get().prepare("SELECT id FROM tender_file WHERE status='parsing'");
    if (!st.ok()) return 0;
    while (true) {
        auto row = st->step();
        if (!row.ok() || !*row) break;
        if (auto v = st->i64(0); v.ok()) ids.push_back(*v);
    }
    std::uint64_t n = 0;
    for (auto id : ids) {
        if (jobs.is_running(id)) continue;
        if (tender::reset_file_status(g->get(), id).ok()) ++n;
    }
    return n;
}

Result<ParseOutcome> run_tender_parse_job(const store::AppDb& db, store::job::ParseJobs& jobs, std::int64_t file_id,
                                          bool confirm_scanned, bool confirm_cost,
                                          std::shared_ptr<std::function<void(StepProgress)>> sink,
                                          const ParseHooks& hooks) {
    VORLA_TRY(auto flag, jobs.begin(file_id));
    ParseJob job{flag, std::move(sink)};
    Result<PipelineResult> answer = err("");
    {
        store::job::JobGuard guard(jobs, file_id);
        (void)reset_stale_parsing(db, jobs);
        try {
            answer = parse_tender_file(db, file_id, confirm_scanned, confirm_cost, job, hooks);
        } catch (const std::exception& e) {
            answer = err(std::string("解析任务异常: ") + e.what());
        }
    }
    ParseOutcome out;
    if (!answer.ok()) {
        if (store::job::is_cancelled_error(answer.error())) {
            VORLA_TRY(out.items, close_stop(db, file_id));
            parse_emit(job, "cancelled", 0, 0, "已取消，未改动任何解析结果", 0);
            out.cancelled = true;
            return out;
        }
        if (auto g = db.conn(); g.ok())
            (void)tender::fail_file_status(g->get(), file_id, answer.error());
        return err(answer.error());
    }
    if (auto* s = std::get_if<ScanConfirmNeeded>(&*answer)) {
        VORLA_TRY(out.items, close_stop(db, file_id));
        parse_emit(job, "cancelled", 0, 0, "等待确认扫描页后再继续", 0);
        out.needs_scan_confirm = true;
        out.scan = std::move(s->scan);
        return out;
    }
    if (auto* c = std::get_if<CostConfirmNeeded>(&*answer)) {
        VORLA_TRY(out.items, close_stop(db, file_id));
        parse_emit(job, "cancelled", 0, 0, "等待确认解析开销后再继续", 0);
        out.needs_cost_confirm = true;
        out.estimate = std::move(c->estimate);
        out.scan = std::move(c->scan);
        return out;
    }
    auto& fin = std::get<ParseFinished>(*answer);
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(std::int64_t project, file_project(g.get(), file_id));
        VORLA_TRY(out.items, parse::list_with_supersede(g.get(), project));
    }
    out.warnings = std::move(fin.warnings);
    out.coverage = std::move(fin.coverage);
    out.sections = std::move(fin.sections);
    out.facts = std::move(fin.facts);
    out.scan = std::move(fin.scan);
    return out;
}

std::string parse_outcome_json(const ParseOutcome& o) {
    namespace json = ipc::json;
    json::Writer w;
    w.begin_object();
    w.key("cancelled"), w.value(o.cancelled);
    w.key("needsScanConfirm"), w.value(o.needs_scan_confirm);
    w.key("needsCostConfirm"), w.value(o.needs_cost_confirm);
    w.key("estimate"), w.raw(store::chunk::serialize_estimate(o.estimate));
    w.key("scan"), json::write_value(w, o.scan);
    w.key("items"), w.raw(parse::serialize_results(o.items));
    w.key("warnings"), json::write_value(w, o.warnings);
    w.key("coverage"), w.raw(store::chunk::serialize_coverage(o.coverage));
    w.key("sections"), w.raw(store::rules::serialize_section_scan(o.sections));
    w.key("facts"), w.raw(store::rules::serialize_key_facts(o.facts));
    w.end_object();
    return std::move(w).take();
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

void register_parse_job_handlers(Registry& reg) {
    reg.add("tender_parse_file", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto* jobs, c.parse_jobs());
        VORLA_TRY(std::int64_t file_id, c.arg<std::int64_t>("fileId"));
        VORLA_TRY(auto scanned, c.opt<bool>("confirmScanned"));
        VORLA_TRY(auto cost, c.opt<bool>("confirmCost"));
        VORLA_TRY(Channel ch, c.channel());
        return run_blocking([db, jobs, file_id, scanned, cost, ch]() -> Reply {
            auto sink = progress_sink<store::job::StepProgress>(ch);
            VORLA_TRY(auto out, commands::run_tender_parse_job(*db, *jobs, file_id, scanned.value_or(false),
                                                               cost.value_or(false), sink));
            return commands::parse_outcome_json(out);
        });
    });
}

}  // namespace telka_desktop_lib::ipc

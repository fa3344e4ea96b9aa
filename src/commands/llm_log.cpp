/*
 * Reads, trims and sums up the table llm_call_log for the front end. The list reads single calls,
 * newest id first, while the summary takes overall totals and then runs one shared grouping query
 * by day, scene and project over the same time window. Project groups get their display names in a
 * second step, from the project table. Limits that come from the caller are clamped or given
 * defaults here, before they reach a query.
 */
#include "commands/llm_log.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>

#include "json/json_write.hpp"
#include "store/records/llm_log.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

// The quoted names are the JSON keys the front end reads, so they have to stay as they are even
// when a member is renamed.
VORLA_JSON_DEFINE_WRITE(UsageRow, "UsageRow",
                        json::req("key", &UsageRow::key),
                        json::req("label", &UsageRow::label),
                        json::req("calls", &UsageRow::calls),
                        json::req("failed", &UsageRow::failed),
                        json::req("promptTokens", &UsageRow::promptTokens),
                        json::req("completionTokens", &UsageRow::completionTokens),
                        json::req("totalTokens", &UsageRow::totalTokens))

VORLA_JSON_DEFINE_WRITE(CallLogEntry, "CallLogEntry",
                        json::req("id", &CallLogEntry::id),
                        json::req("at", &CallLogEntry::at),
                        json::req("scene", &CallLogEntry::scene),
                        json::req("kind", &CallLogEntry::kind),
                        json::req("model", &CallLogEntry::model),
                        json::req("projectId", &CallLogEntry::projectId),
                        json::req("durationMs", &CallLogEntry::durationMs),
                        json::req("promptTokens", &CallLogEntry::promptTokens),
                        json::req("completionTokens", &CallLogEntry::completionTokens),
                        json::req("totalTokens", &CallLogEntry::totalTokens),
                        json::req("inputChars", &CallLogEntry::inputChars),
                        json::req("ok", &CallLogEntry::ok),
                        json::req("error", &CallLogEntry::error))

VORLA_JSON_DEFINE_WRITE(UsageSummary, "UsageSummary",
                        json::req("days", &UsageSummary::days),
                        json::req("totalCalls", &UsageSummary::totalCalls),
                        json::req("totalFailed", &UsageSummary::totalFailed),
                        json::req("totalTokens", &UsageSummary::totalTokens),
                        json::req("byDay", &UsageSummary::byDay),
                        json::req("byProject", &UsageSummary::byProject),
                        json::req("byScene", &UsageSummary::byScene))

namespace {

// Start of the window as UTC text, counted back from this moment and not from midnight: 30 days
// are 2592000 seconds. The result is compared with the column as text, so it relies on the stored
// times having the same form.
std::string since_days(int64_t days) {
    return util::rfc3339_utc(std::chrono::system_clock::now() - std::chrono::seconds(days * 86400));
}

}  // namespace

// Groups the calls since the given time by an SQL expression and returns at most limit rows.
// key_expr and order_expr are pasted into the statement, so they must be fixed texts from the code
// and never user input; only since is bound.
Result<std::vector<UsageRow>> usage_by(store::Conn& c, const std::string& since, const char* key_expr,
                                       const char* order_expr, int limit) {
    // The failure count needs no COALESCE because a group holds at least one row. The token sums
    // do, as SUM gives NULL when all values in the group are NULL.
    std::string sql = std::string("SELECT ") + key_expr +
                      " AS k, COUNT(*), SUM(CASE WHEN ok=0 THEN 1 ELSE 0 END), COALESCE(SUM(prompt_tokens),0), "
                      "COALESCE(SUM(completion_tokens),0), COALESCE(SUM(total_tokens),0) FROM llm_call_log WHERE at >= "
                      "?1 GROUP BY k ORDER BY " +
                      order_expr + " LIMIT " + std::to_string(limit);
    VORLA_TRY(store::Stmt st, c.prepare(sql));
    st.bind(1, since);
    std::vector<UsageRow> out;
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        UsageRow r;
        r.key = st.text_opt(0).value_or("");
        // A key that has no text but does have a number is written out in digits. One with neither
        // stays empty, for example a NULL scene.
        if (!st.text_opt(0) && st.i64_opt(0)) r.key = std::to_string(*st.i64_opt(0));
        // The key doubles as the label until a caller puts something better there, as the summary
        // does for projects.
        r.label = r.key;
        r.calls = st.i64_opt(1).value_or(0);
        r.failed = st.i64_opt(2).value_or(0);
        r.promptTokens = st.i64_opt(3).value_or(0);
        r.completionTokens = st.i64_opt(4).value_or(0);
        r.totalTokens = st.i64_opt(5).value_or(0);
        out.push_back(std::move(r));
    }
    return out;
}

namespace {

// A text column read as valid UTF-8 whatever an older version stored there:
// one bad row must not make the whole list fail.
std::string lossy_column(const store::Stmt& st, int col) {
    // A column index of -1, meaning the table has no such column, gives an empty text just like
    // NULL.
    if (col < 0 || col >= st.column_count() || st.is_null(col)) return {};
    const auto* p = sqlite3_column_text(st.raw(), col);
    // The byte count is asked for after the text, since fetching the text may convert the value
    // and change its length.
    auto n = static_cast<size_t>(sqlite3_column_bytes(st.raw(), col));
    if (!p) return {};
    return util::utf8_lossy(std::string_view(reinterpret_cast<const char*>(p), n));
}

}  // namespace

Result<std::vector<CallLogEntry>> llm_log_list(const store::AppDb& db, std::optional<int64_t> limit) {
    // No limit gives 100 rows; 0 becomes 1 and 9999 becomes 500.
    int64_t n = limit ? std::clamp<int64_t>(*limit, 1, 500) : 100;
    VORLA_TRY(auto guard, db.conn());
    VORLA_TRY(store::Stmt st, guard->prepare("SELECT * FROM llm_call_log ORDER BY id DESC LIMIT ?"));
    st.bind(1, n);
    int cols = st.column_count();
    // Finds a column by name, because SELECT * leaves the order to the table. The lookup runs once
    // before the loop, not for each row.
    auto col = [&](const char* name) {
        for (int i = 0; i < cols; ++i)
            if (st.column_name(i) == name) return i;
        return -1;
    };
    const int c_id = col("id"), c_at = col("at"), c_scene = col("scene"), c_kind = col("kind"), c_model = col("model"),
              c_proj = col("project_id"), c_dur = col("duration_ms"), c_pt = col("prompt_tokens"),
              c_ct = col("completion_tokens"), c_tt = col("total_tokens"), c_ic = col("input_chars"), c_ok = col("ok"),
              c_err = col("error");
    std::vector<CallLogEntry> out;
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        CallLogEntry e;
        // The id, time and number columns are read strictly: an error in one of them ends the
        // whole list. The descriptive texts go through lossy_column instead and project_id may be
        // absent.
        VORLA_TRY(e.id, st.i64(c_id));
        VORLA_TRY(e.at, st.text(c_at));
        e.scene = lossy_column(st, c_scene);
        e.kind = lossy_column(st, c_kind);
        e.model = lossy_column(st, c_model);
        e.projectId = st.i64_opt(c_proj);
        VORLA_TRY(e.durationMs, st.i64(c_dur));
        VORLA_TRY(e.promptTokens, st.i64(c_pt));
        VORLA_TRY(e.completionTokens, st.i64(c_ct));
        VORLA_TRY(e.totalTokens, st.i64(c_tt));
        VORLA_TRY(e.inputChars, st.i64(c_ic));
        VORLA_TRY(int64_t ok, st.i64(c_ok));
        // Any nonzero value counts as success, in line with the queries that count only ok=0 as
        // failed.
        e.ok = ok != 0;
        e.error = lossy_column(st, c_err);
        out.push_back(std::move(e));
    }
    return out;
}

Result<int64_t> llm_log_clear(const store::AppDb& db) {
    VORLA_TRY(auto guard, db.conn());
    if (auto s = guard->exec("DELETE FROM llm_call_log"); !s.ok()) return err("清空 AI 调用日志失败: " + s.error());
    // Still under the same guard, so the count is read from the connection that ran the DELETE.
    return static_cast<int64_t>(guard->changes());
}

Result<int64_t> llm_log_prune(const store::AppDb& db, std::optional<int64_t> days, std::optional<int64_t> max_rows) {
    VORLA_TRY(auto guard, db.conn());
    // Missing arguments become 90 days and 20000 rows; the deletion itself and its count are left
    // to the store.
    return store::llm_log::prune(guard.get(), days.value_or(90), max_rows.value_or(20000));
}

Result<UsageSummary> llm_usage_summary(const store::AppDb& db, std::optional<int64_t> days_arg) {
    int64_t days = days_arg ? std::clamp<int64_t>(*days_arg, 1, 365) : 30;
    // Computed once and shared by the four log queries, so the totals and the groups start at the
    // same moment.
    std::string since = since_days(days);
    VORLA_TRY(auto guard, db.conn());
    store::Conn& c = guard.get();
    // Without GROUP BY this yields one row even when no call matches. SUM is then NULL, which is
    // why the failure count has a COALESCE here, unlike in usage_by.
    VORLA_TRY(store::Stmt st, c.prepare("SELECT COUNT(*), COALESCE(SUM(CASE WHEN ok=0 THEN 1 ELSE 0 END),0), "
                                        "COALESCE(SUM(total_tokens),0) FROM llm_call_log WHERE at >= ?1"));
    st.bind(1, since);
    VORLA_TRY(bool has, st.step());
    int64_t calls = 0, failed = 0, tokens = 0;
    if (has) {
        calls = st.i64_opt(0).value_or(0);
        failed = st.i64_opt(1).value_or(0);
        tokens = st.i64_opt(2).value_or(0);
    }
    // The first ten characters of the time are the date, so days are UTC days, newest first. The
    // row limits, 62 here and 20 below, mean the groups need not add up to the totals.
    VORLA_TRY(auto by_day, usage_by(c, since, "substr(at,1,10)", "k DESC", 62));
    VORLA_TRY(auto by_scene, usage_by(c, since, "scene", "SUM(total_tokens) DESC", 20));
    // Calls without a project are gathered under the key "0". The cast makes the key text, which
    // the loop below turns back into an id.
    VORLA_TRY(auto by_project, usage_by(c, since, "CAST(COALESCE(project_id,0) AS TEXT)", "SUM(total_tokens) DESC", 20));
    for (auto& r : by_project) {
        int64_t id = 0;
        bool numeric = !r.key.empty();
        try {
            size_t pos = 0;
            id = std::stoll(r.key, &pos);
            // stoll stops at the first character that is not a digit, so the whole key must have
            // been used: "12" passes with pos 2, "12a" also stops at 2 but has length 3. An empty
            // or too large number throws and lands in the catch.
            numeric = numeric && pos == r.key.size();
        } catch (...) {
            numeric = false;
        }
        // Only the label changes; the key stays "0" so the front end can still recognise the
        // group.
        if (!numeric || id == 0) {
            r.label = "未关联项目";
            continue;
        }
        std::optional<std::string> name;
        // At most 20 lookups, one for each project row. A failing lookup does not fail the
        // summary, it just leaves the name empty.
        if (auto q = c.prepare("SELECT name FROM tender_project WHERE id=?"); q.ok()) {
            q->bind(1, id);
            if (auto row = q->step(); row.ok() && *row) name = q->text_opt(0);
        }
        // Usage outlives its project: with no name found, id 12 is shown as "项目 #12（已删除）" and its
        // numbers stay in the list.
        r.label = name ? *name : "项目 #" + std::to_string(id) + "（已删除）";
    }
    UsageSummary sum;
    // The clamped value, so the front end shows the window really used: a request for 1000 days
    // answers 365.
    sum.days = days;
    sum.totalCalls = calls;
    sum.totalFailed = failed;
    sum.totalTokens = tokens;
    sum.byDay = std::move(by_day);
    sum.byProject = std::move(by_project);
    sum.byScene = std::move(by_scene);
    return sum;
}

}  // namespace telka_desktop_lib::commands

// The call-log retention prune and the call-log sink on a real database.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "store/records/call_sink.hpp"
#include "store/records/llm_log.hpp"
#include "store/database/migrations.hpp"
#include "support/temp_home.hpp"
#include "util/time.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::store;
using vorla_test::TempHome;
namespace fs = std::filesystem;

namespace {

// gtest's ASSERT macros need a void function, so a failed open is only recorded here with EXPECT.
std::shared_ptr<AppDb> make_db(const TempHome& home) {
    fs::path p = home.root() / "log.db";
    auto c = open_and_migrate_at(p);
    EXPECT_TRUE(c.ok()) << c.error();
    return std::make_shared<AppDb>(p, std::move(c).value());
}

// Takes the lock itself, so it must not be called while the same thread holds a guard. The
// condition is pasted into the SQL as it stands, and "1" matches every row. A query without a
// value gives -1, which cannot pass for an empty table.
int64_t count(AppDb& db, const std::string& where = "1") {
    auto g = db.conn();
    EXPECT_TRUE(g.ok());
    return g->get().query_i64("SELECT COUNT(*) FROM llm_call_log WHERE " + where)->value_or(-1);
}

// Works on a connection whose lock the caller already holds. A failed ASSERT leaves only this
// helper, not the calling test.
void insert_at(Conn& c, const std::string& at, int n) {
    ASSERT_TRUE(c.exec("BEGIN").ok());
    auto st = c.prepare("INSERT INTO llm_call_log(at, scene) VALUES (?1, 'x')");
    ASSERT_TRUE(st.ok());
    for (int i = 0; i < n; ++i) {
        st->reset();
        ASSERT_TRUE(st->bind(1, at).run().ok());
    }
    ASSERT_TRUE(c.exec("COMMIT").ok());
}

std::string days_ago(int d) {
    return util::rfc3339_utc(std::chrono::system_clock::now() - std::chrono::hours(24 * d));
}

// An empty error means a successful call, and ok has to be worked out before the string is moved
// away. The spaces around the scene are there to show that the sink trims it.
llm_log::LlmCallLogEntry entry(std::string error = "") {
    llm_log::LlmCallLogEntry e;
    e.scene = " parse ";
    e.kind = "chat";
    e.model = "m1";
    e.duration_ms = 1234;
    e.prompt_tokens = 10;
    e.completion_tokens = 20;
    e.total_tokens = 30;
    e.input_chars = 99;
    e.ok = error.empty();
    e.error = std::move(error);
    return e;
}

}  // namespace

TEST(CallLogPrune, RemovesOldRowsThenKeepsTheNewest) {
    TempHome home;
    auto db = make_db(home);
    {
        // The guard must be gone before the loop below takes the lock again.
        auto g = db->conn();
        insert_at(g->get(), days_ago(100), 3);
        insert_at(g->get(), days_ago(10), 5);
    }
    struct Case {
        int64_t days, rows, removed, left;
    };
    // Applied one after the other on the same table.
    for (Case k : {Case{0, 0, 0, 8}, Case{-5, -1, 0, 8}, Case{90, 0, 3, 5}, Case{90, 2, 3, 2},
                   Case{5, 20000, 2, 0}}) {
        auto g = db->conn();
        auto r = llm_log::prune(g->get(), k.days, k.rows);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, k.removed) << k.days << "/" << k.rows;
        EXPECT_EQ(g->get().query_i64("SELECT COUNT(*) FROM llm_call_log")->value_or(-1), k.left);
    }
}

TEST(CallLogPrune, CountStepKeepsHighestIdsAndHugeDaysAreBounded) {
    TempHome home;
    auto db = make_db(home);
    auto g = db->conn();
    insert_at(g->get(), days_ago(1), 10);
    // Nine billion days is about 7.8e14 seconds, more than a 64-bit nanosecond clock can hold. A
    // wrapped cutoff could remove all ten rows; the count of 6 shows that only the row limit
    // acted. The rows share one time, so the ids decide and 7 to 10 stay.
    auto r = llm_log::prune(g->get(), 9'000'000'000LL, 4);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, 6);
    EXPECT_EQ(g->get().query_i64("SELECT MIN(id) FROM llm_call_log")->value_or(0), 7);
}

TEST(CallLogPrune, FailureNamesTheStep) {
    TempHome home;
    auto c = Conn::open(":memory:");
    ASSERT_TRUE(c.ok());
    // The database was never migrated, so the first active step fails: the day step here, and the
    // count step below, where 0 days skips the day step.
    auto r = llm_log::prune(*c, 90, 20000);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "按天清理 AI 调用日志失败: no such table: llm_call_log");
    auto r2 = llm_log::prune(*c, 0, 10);
    EXPECT_EQ(r2.error(), "按条数清理 AI 调用日志失败: no such table: llm_call_log");
}

TEST(CallLogSink, WritesOneRowWithCutErrorAndNullProject) {
    TempHome home;
    auto db = make_db(home);
    lib::LlmCallSink sink(db->shared());
    std::string err301;
    // Gives 151 one-byte and 150 three-byte characters. The cut to 300 counts characters, not
    // bytes, so it drops just the final "e" and leaves 600 bytes.
    for (int i = 0; i < 301; ++i) err301 += (i % 2 ? "错" : "e");
    sink(entry(err301));
    auto withp = entry();
    withp.project = 42;
    sink(withp);
    // Flush before taking the guard, since the sink needs the same lock to write its rows.
    sink.flush();

    auto g = db->conn();
    auto st = g->get().prepare(
        "SELECT at, scene, kind, model, project_id, duration_ms, prompt_tokens, completion_tokens, total_tokens, "
        "input_chars, ok, error FROM llm_call_log ORDER BY id");
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(*st->step());
    EXPECT_NE(st->text(0)->find("+00:00"), std::string::npos);
    EXPECT_EQ(*st->text(1), "parse");
    EXPECT_EQ(*st->text(2), "chat");
    EXPECT_TRUE(st->is_null(4));
    EXPECT_EQ(*st->i64(5), 1234);
    EXPECT_EQ(*st->i64(8), 30);
    EXPECT_EQ(*st->i64(9), 99);
    EXPECT_EQ(*st->i64(10), 0);
    std::string cut = *st->text(11);
    EXPECT_EQ(cut, llm_log::cut_chars(err301, 300));
    EXPECT_EQ(cut.size(), 150u * 1 + 150u * 3);  // 150 ASCII + 150 three-byte characters
    ASSERT_TRUE(*st->step());
    EXPECT_EQ(*st->i64(4), 42);
    EXPECT_EQ(*st->i64(10), 1);
    EXPECT_EQ(*st->text(11), "");
}

TEST(CallLogSink, BusyLockNeverBlocksTheCallAndTheRowIsWrittenLater) {
    TempHome home;
    auto db = make_db(home);
    lib::LlmCallSink sink(db->shared());
    std::string released_at;
    {
        auto g = db->conn();  // a long unit of work elsewhere holds the lock
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i) sink(entry());
        // Waiting for the lock held by this very thread would never return.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        // The pause gives a write that wrongly got past the lock time to show, and puts
        // released_at clearly later than the times of the five calls.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Queried through the guard already held; count() would wait for it forever.
        EXPECT_EQ(g->get().query_i64("SELECT COUNT(*) FROM llm_call_log")->value_or(-1), 0);
        EXPECT_EQ(sink.pending(), 5u);
        released_at = util::now_rfc3339();
    }
    sink.flush();
    EXPECT_EQ(count(*db), 5);
    // Rows that waited keep the time the call reported, not the time they were written.
    EXPECT_EQ(count(*db, "at < '" + released_at + "'"), 5);
    EXPECT_EQ(sink.dropped(), 0u);
}

TEST(CallLogSink, OverflowDropsOnlyWhatDoesNotFitAndCountsIt) {
    TempHome home;
    auto db = make_db(home);
    lib::LlmCallSink sink(db->shared(), 3);
    {
        // Holding the lock keeps the queue from draining between calls, so the numbers are exact:
        // with room for 3, the last 4 of 7 calls are dropped.
        auto g = db->conn();
        for (int i = 0; i < 7; ++i) sink(entry());
        EXPECT_EQ(sink.dropped(), 4u);
    }
    sink.flush();
    EXPECT_EQ(count(*db), 3);
}

TEST(CallLogSink, InMemoryBlockedDatabaseLosesRowsQuietly) {
    auto mem = Conn::open(":memory:");
    ASSERT_TRUE(mem.ok());
    // This in-memory database has no llm_call_log table, so the write cannot succeed; the row must
    // be given up rather than stay pending.
    auto db = std::make_shared<AppDb>(std::nullopt, std::move(mem).value());
    lib::LlmCallSink sink(db->shared());
    sink(entry());
    sink.flush();
    EXPECT_EQ(sink.pending(), 0u);
}

TEST(CallLogSink, ManyThreadsAtOnceLoseNothing) {
    TempHome home;
    auto db = make_db(home);
    lib::LlmCallSink sink(db->shared());
    std::vector<std::thread> ts;
    for (int t = 0; t < 8; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 25; ++i) sink(entry());
        });
    // All threads must be done before the flush, or rows added after it would be missing from the
    // count of 8 × 25 = 200. The threads also use the sink by reference, so it has to outlive
    // them.
    for (auto& t : ts) t.join();
    sink.flush();
    EXPECT_EQ(count(*db), 200);
    EXPECT_EQ(sink.dropped(), 0u);
}

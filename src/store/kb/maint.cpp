#include "store/kb/maint.hpp"
#include "json/json_write.hpp"

#include "store/kb/kb.hpp"
#include "store/kb/search.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::kb {

Result<IndexCounts> index_counts(Conn& c, std::string_view model) {
    IndexCounts k;
    std::string name = util::trim_ws_copy(model);
    VORLA_TRY(auto docs, c.query_i64("SELECT COUNT(*) FROM kb_doc"));
    k.docs = docs.value_or(0);
    VORLA_TRY(Stmt st, c.prepare("SELECT COUNT(*), COALESCE(SUM(CASE WHEN embedding IS NOT NULL THEN 1 ELSE 0 END),0), "
                                 "COALESCE(SUM(CASE WHEN embedding IS NOT NULL AND embed_model=?1 AND ?1<>'' THEN 1 "
                                 "ELSE 0 END),0) FROM kb_chunk"));
    st.bind(1, name);
    VORLA_TRY(bool row, st.step());
    if (row) {
        VORLA_TRY(k.chunks, st.i64(0));
        VORLA_TRY(k.vectorized, st.i64(1));
        VORLA_TRY(k.current, st.i64(2));
    }
    VORLA_TRY(Stmt ms, c.prepare("SELECT DISTINCT embed_model FROM kb_chunk WHERE embedding IS NOT NULL ORDER BY embed_model"));
    for (;;) {
        VORLA_TRY(bool r, ms.step());
        if (!r) break;
        VORLA_TRY(std::string m, ms.text(0));
        k.models.push_back(std::move(m));
    }
    k.stale = k.vectorized - k.current;
    k.missing = k.chunks - k.vectorized;
    return k;
}

Result<FtsHealth> fts_health(Conn& c) {
    FtsHealth h;
    auto n = c.query_i64("SELECT COUNT(*) FROM kb_chunk");
    if (!n.ok()) return err("统计切片失败: " + n.error());
    h.chunks = n->value_or(0);
    // Checked whether or not there are chunks: an index whose own records are
    // broken refuses every later chunk, so an empty one must be told from it.
    if (auto r = fts_integrity(c); !r.ok()) {
        h.ok = false;
        h.message = "索引自检未通过（" + r.error() + "），建议重建索引";
        return h;
    }
    if (h.chunks == 0) {
        h.message = "知识库还没有切片";
        return h;
    }
    auto st = c.prepare("SELECT id, content FROM kb_chunk WHERE LENGTH(content) >= 12 ORDER BY id LIMIT 1");
    if (!st.ok()) return err("取探针切片失败: " + st.error());
    auto row = st->step();
    if (!row.ok()) return err("取探针切片失败: " + row.error());
    if (!*row) {
        h.message = "切片过短，无法探针自检；关键词检索会走 LIKE 退化路";
        return h;
    }
    auto id = st->i64(0);
    if (!id.ok()) return err("取探针切片失败: " + id.error());
    auto content = st->text(1);
    if (!content.ok()) return err("取探针切片失败: " + content.error());
    std::string_view s = *content;
    size_t i = 0;
    util::utf8_next(s, i);  // the probe starts after the first character
    std::string probe;
    for (int k = 0; k < 6 && i < s.size(); ++k) util::utf8_append(probe, util::utf8_next(s, i));
    auto hits = fts_search(c, util::trim_ws(probe), 50, std::nullopt);
    if (hits.ok() && hits_contain_chunk(*hits, *id)) {
        h.message = "关键词索引正常";
        return h;
    }
    h.ok = false;
    h.message = "索引对 " + std::to_string(h.chunks) + " 条切片已失效（检索正在退化成慢速匹配），建议重建索引";
    return h;
}

Status fts_integrity(Conn& c) {
    // The check is an insert of a command row: it runs under a savepoint that is
    // rolled back (inside a caller's transaction too), so it never writes.
    VORLA_CHECK(c.exec("SAVEPOINT fts_check"));
    Status st = c.exec("INSERT INTO kb_chunk_fts(kb_chunk_fts) VALUES('integrity-check')");
    (void)c.exec("ROLLBACK TO fts_check");
    (void)c.exec("RELEASE fts_check");
    return st;
}

namespace {

// The index as the migrations make it, to the letter: the restore's schema
// check compares the stored statement, so a later backup of a store whose index
// was made again here must carry the same text.
constexpr const char* kFtsTable =
    "CREATE VIRTUAL TABLE kb_chunk_fts USING fts5(\n"
    "    content, section_path,\n"
    "    content='kb_chunk', content_rowid='id', tokenize='trigram'\n"
    ")";

// Drops the index whatever state it is in. FTS5 reads its own records to drop
// the table (and to do anything else with it), so an index whose configuration
// or structure record is broken cannot be dropped the ordinary way: its shadow
// tables go as plain tables, and the table's own schema row (a virtual table
// has no pages) is deleted.
Status drop_fts(Conn& c) {
    if (c.exec("DROP TABLE IF EXISTS kb_chunk_fts").ok()) return {};
    DefensiveOff open_shadows(c.raw());
    for (const char* shadow : {"data", "idx", "docsize", "config", "content"})
        VORLA_CHECK(c.exec(std::string("DROP TABLE IF EXISTS kb_chunk_fts_") + shadow));
    VORLA_CHECK(c.exec("PRAGMA writable_schema = ON"));
    Status del = c.exec("DELETE FROM sqlite_master WHERE type = 'table' AND name = 'kb_chunk_fts'");
    Status reset = c.exec("PRAGMA writable_schema = RESET");
    VORLA_CHECK(del);
    return reset;
}

}  // namespace

Result<int64_t> fts_rebuild(Conn& c) {
    // Made again from nothing, from the chunk table: whatever state the index
    // was in (a bad configuration row, a garbage structure record, missing
    // rows) is gone. The triggers name the table and stay as they are.
    auto made = [&]() -> Status {
        VORLA_TRY(Tx tx, Tx::begin(c));
        VORLA_CHECK(drop_fts(c));
        VORLA_CHECK(c.exec(kFtsTable));
        VORLA_CHECK(c.exec("INSERT INTO kb_chunk_fts(kb_chunk_fts) VALUES('rebuild')"));
        VORLA_CHECK(c.exec("INSERT INTO kb_chunk_fts(kb_chunk_fts) VALUES('integrity-check')"));
        return tx.commit();
    }();
    if (!made.ok()) return err("重建关键词索引失败: " + made.error());
    auto n = c.query_i64("SELECT COUNT(*) FROM kb_chunk_fts");
    if (!n.ok()) return err("读取索引行数失败: " + n.error());
    return n->value_or(0);
}

VORLA_JSON_DEFINE_WRITE(IndexCounts, "IndexCounts",
                        json::req("docs", &IndexCounts::docs),
                        json::req("chunks", &IndexCounts::chunks),
                        json::req("vectorized", &IndexCounts::vectorized),
                        json::req("current", &IndexCounts::current),
                        json::req("stale", &IndexCounts::stale),
                        json::req("missing", &IndexCounts::missing),
                        json::req("models", &IndexCounts::models))

}  // namespace telka_desktop_lib::store::kb

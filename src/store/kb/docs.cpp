/*
 * Stores knowledge-base documents, their chunks and their vectors in SQLite, and reads them back
 * as rows, plain texts or citations. A document row is inserted first with a placeholder status
 * and count, chunk rows follow with no vector, and vectors are filled in later by matching list
 * position to `seq`. Functions that write rows without opening a transaction are meant to be
 * wrapped, here or by the caller. Changes to chunk rows or vectors also raise one process-wide
 * counter, which caches compare with the number they last saw. Errors come back as results with a
 * phrase naming the failed step.
 */
#include <atomic>
#include <filesystem>
#include <set>
#include <cstring>

#include "json/json_write.hpp"
#include "store/kb/kb.hpp"
#include "store/records/company.hpp"
#include "store/database/rows.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::kb {


namespace {

// Lives in memory only: it restarts at 1 with the process, and writes made by another process do
// not move it.
std::atomic<uint64_t> g_generation{1};

}  // namespace

uint64_t chunks_generation() { return g_generation.load(std::memory_order_acquire); }
// The release half pairs with the acquire load above: a thread that reads the new number also sees
// the memory writes made before the bump.
void note_chunks_changed() { g_generation.fetch_add(1, std::memory_order_acq_rel); }

const char* to_string(HitSource s) {
    switch (s) {
        case HitSource::Vector: return "vector";
        case HitSource::Keyword: return "keyword";
        case HitSource::Both: return "both";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can still warn when a new enumerator is left out.
    return "keyword";
}

// The quoted keys in these writers are the names JSON readers see. Renaming a C++ field leaves
// them unchanged; changing a key changes the output format.
VORLA_JSON_DEFINE_WRITE(KbDoc, "KbDoc",
                        json::req("id", &KbDoc::id),
                        json::req("name", &KbDoc::name),
                        json::req("filePath", &KbDoc::file_path),
                        json::req("status", &KbDoc::status),
                        json::req("chunkCount", &KbDoc::chunk_count),
                        json::req("companyId", &KbDoc::company_id),
                        json::req("createdAt", &KbDoc::created_at),
                        json::req("updatedAt", &KbDoc::updated_at))

VORLA_JSON_DEFINE_WRITE(KbHit, "KbHit",
                        json::req("chunkId", &KbHit::chunk_id),
                        json::req("docId", &KbHit::doc_id),
                        json::req("docName", &KbHit::doc_name),
                        json::req("seq", &KbHit::seq),
                        json::req("content", &KbHit::content),
                        json::req("score", &KbHit::score),
                        json::req("sectionPath", &KbHit::section_path),
                        json::req("source", &KbHit::source),
                        json::req("fused", &KbHit::fused))

VORLA_JSON_DEFINE_WRITE(KbSearchResult, "KbSearchResult",
                        json::req("hits", &KbSearchResult::hits),
                        json::req("compared", &KbSearchResult::compared),
                        json::req("skippedDim", &KbSearchResult::skipped_dim),
                        json::req("skippedModel", &KbSearchResult::skipped_model),
                        json::req("keywordHits", &KbSearchResult::keyword_hits),
                        json::req("skippedInvalid", &KbSearchResult::skipped_invalid))

VORLA_JSON_DEFINE_WRITE(KbCite, "KbCite",
                        json::req("chunkId", &KbCite::chunk_id),
                        json::req("docId", &KbCite::doc_id),
                        json::req("docName", &KbCite::doc_name),
                        json::req("seq", &KbCite::seq),
                        json::req("sectionPath", &KbCite::section_path),
                        json::req("label", &KbCite::label),
                        json::req("excerpt", &KbCite::excerpt))

Result<KbDoc> map_doc_row(const Stmt& st) {
    // Columns are fetched by name, so SELECT * works whatever the column order, but a query that
    // leaves one of these columns out fails. The first column that cannot be read ends the mapping
    // with its error.
    KbDoc d;
    VORLA_TRY(d.id, rows::i64(st, "id"));
    VORLA_TRY(d.name, rows::text(st, "name"));
    VORLA_TRY(d.file_path, rows::text(st, "file_path"));
    VORLA_TRY(d.status, rows::text(st, "status"));
    VORLA_TRY(d.chunk_count, rows::i64(st, "chunk_count"));
    VORLA_TRY(d.company_id, rows::opt_i64(st, "company_id"));
    VORLA_TRY(d.created_at, rows::text(st, "created_at"));
    VORLA_TRY(d.updated_at, rows::text(st, "updated_at"));
    return d;
}

// The row starts as 'chunking' with a count of 0, and set_doc_status moves it on later. No company
// is written here; that is set_doc_company's job.
Result<int64_t> insert_doc(Conn& c, std::string_view name, std::string_view file_path) {
    static constexpr const char* kPhrase = "建知识库文档失败: ";
    auto st = c.prepare(
        "INSERT INTO kb_doc(name,file_path,status,chunk_count,created_at,updated_at,uuid) "
        "VALUES(?,?,'chunking',0,?,?,?)");
    if (!st.ok()) return err(kPhrase + st.error());
    // Taken once, so created_at and updated_at are equal on a new row.
    std::string now = util::now_rfc3339();
    st->bind_all(name, file_path, now, now, util::uuid_v7());
    if (auto r = st->run(); !r.ok()) return err(kPhrase + r.error());
    // The rowid belongs to the connection's latest insert, so nothing else may insert on `c`
    // between the run and this read.
    return c.last_insert_rowid();
}

// Stores the count it is given and does not count chunk rows, so the caller must pass the right
// number. An id with no row changes nothing and still succeeds.
Status set_doc_status(Conn& c, int64_t id, std::string_view status, int64_t chunk_count) {
    static constexpr const char* kPhrase = "更新文档状态失败: ";
    auto st = c.prepare("UPDATE kb_doc SET status=?, chunk_count=?, updated_at=? WHERE id=?");
    if (!st.ok()) return err(kPhrase + st.error());
    st->bind_all(status, chunk_count, util::now_rfc3339(), id);
    if (auto r = st->run(); !r.ok()) return err(kPhrase + r.error());
    return {};
}

// An empty company_id skips the lookup and writes NULL, which detaches the document from its
// company.
Status set_doc_company(Conn& c, int64_t id, std::optional<int64_t> company_id) {
    if (company_id) {
        VORLA_TRY(auto found, company::get_company(c, *company_id));
        if (!found) return err("所选企业不存在或已删除");
    }
    static constexpr const char* kPhrase = "设置资料所属企业失败: ";
    auto st = c.prepare("UPDATE kb_doc SET company_id=?, updated_at=? WHERE id=?");
    if (!st.ok()) return err(kPhrase + st.error());
    st->bind_all(company_id, util::now_rfc3339(), id);
    if (auto r = st->run(); !r.ok()) return err(kPhrase + r.error());
    // SQLite counts the rows an UPDATE matched, even when the new value equals the old one, so 0
    // means that no document has this id.
    if (c.changes() == 0) return err("知识库文档不存在或已删除");
    return {};
}

Result<KbDoc> get_doc(Conn& c, int64_t id) {
    VORLA_TRY(Stmt st, c.prepare("SELECT * FROM kb_doc WHERE id=?"));
    st.bind(1, id);
    VORLA_TRY(bool row, st.step());
    // A missing row is an error here, not an empty result, so callers need no separate check for
    // it.
    if (!row) return err("文档不存在");
    return map_doc_row(st);
}

Result<std::vector<KbDoc>> list_docs(Conn& c) {
    // Highest id first, which puts recently added documents at the top.
    VORLA_TRY(Stmt st, c.prepare("SELECT * FROM kb_doc ORDER BY id DESC"));
    return collect_rows<KbDoc>(st, [](const Stmt& row) { return map_doc_row(row); });
}

// Adds rows and removes none, so chunks the document already has stay in place. A failure at draft
// 3 leaves drafts 0 to 2 inserted until the surrounding transaction is rolled back. An empty list
// does nothing and leaves the generation alone.
Status insert_chunk_rows(Conn& c, int64_t doc_id, const std::vector<ChunkDraft>& drafts) {
    static constexpr const char* kPhrase = "插入切片失败: ";
    if (drafts.empty()) return {};
    auto st = c.prepare(
        "INSERT INTO kb_chunk(doc_id,seq,content,section_path,embedding,token_count,created_at,uuid) "
        "VALUES(?,?,?,?,NULL,?,?,?)");
    if (!st.ok()) return err(kPhrase + st.error());
    std::string now = util::now_rfc3339();
    for (size_t i = 0; i < drafts.size(); ++i) {
        const auto& d = drafts[i];
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // must come before the binds.
        st->reset();
        st->bind(1, doc_id).bind(2, static_cast<int64_t>(i)).bind(3, d.content).bind(4, d.section_path);
        // token_count receives the UTF-8 length of the content, not a count made by a model's
        // tokenizer.
        st->bind(5, static_cast<int64_t>(util::utf8_length(d.content))).bind(6, now).bind(7, util::uuid_v7());
        if (auto r = st->run(); !r.ok()) return err(kPhrase + r.error());
    }
    note_chunks_changed();
    return {};
}

Status insert_chunks(Conn& c, int64_t doc_id, const std::vector<ChunkDraft>& drafts) {
    VORLA_TRY(Tx tx, Tx::begin(c));
    // A failure returns here before the commit, so the rows already inserted are not kept.
    VORLA_CHECK(insert_chunk_rows(c, doc_id, drafts));
    return tx.commit();
}

// Shifting the bits out makes the layout the same on any host byte order. For example 1.0f has the
// bits 0x3F800000 and is written as 00 00 80 3F.
std::vector<uint8_t> vector_bytes(const std::vector<float>& v) {
    std::vector<uint8_t> out(v.size() * 4);
    for (size_t i = 0; i < v.size(); ++i) {
        uint32_t bits;
        // Copying the bytes is the defined way to see a float's bits; reading it through a
        // uint32_t pointer would break the aliasing rules.
        std::memcpy(&bits, &v[i], 4);
        out[i * 4] = static_cast<uint8_t>(bits);
        out[i * 4 + 1] = static_cast<uint8_t>(bits >> 8);
        out[i * 4 + 2] = static_cast<uint8_t>(bits >> 16);
        out[i * 4 + 3] = static_cast<uint8_t>(bits >> 24);
    }
    return out;
}

// A vector whose index matches no `seq` updates nothing and raises no error, so the caller has to
// pass the vectors in chunk order, one per chunk.
Status write_embedding_rows(Conn& c, int64_t doc_id, const std::vector<std::vector<float>>& vectors,
                            std::string_view model) {
    static constexpr const char* kPhrase = "回填向量失败: ";
    if (vectors.empty()) return {};
    auto st = c.prepare("UPDATE kb_chunk SET embedding=?, embed_model=?, embed_dim=? WHERE doc_id=? AND seq=?");
    if (!st.ok()) return err(kPhrase + st.error());
    // index_counts and hybrid_search_points trim the model name before they use it, so the stored
    // name has to be trimmed too or the two would not match.
    std::string name = util::trim_ws_copy(model);
    // An empty std::vector may hand out a null data pointer, and SQLite binds a null blob pointer
    // as NULL. This byte lends a valid address, so the chunk still counts as having an embedding
    // in index_counts.
    static const uint8_t kEmpty = 0;
    for (size_t i = 0; i < vectors.size(); ++i) {
        auto bytes = vector_bytes(vectors[i]);
        st->reset();
        // An empty vector is an empty blob, not NULL.
        st->bind_blob(1, bytes.empty() ? &kEmpty : bytes.data(), bytes.size());
        st->bind(2, name).bind(3, static_cast<int64_t>(vectors[i].size())).bind(4, doc_id);
        st->bind(5, static_cast<int64_t>(i));
        if (auto r = st->run(); !r.ok()) return err(kPhrase + r.error());
    }
    note_chunks_changed();
    return {};
}

Status save_embeddings(Conn& c, int64_t doc_id, const std::vector<std::vector<float>>& vectors,
                       std::string_view model) {
    VORLA_TRY(Tx tx, Tx::begin(c));
    VORLA_CHECK(write_embedding_rows(c, doc_id, vectors, model));
    return tx.commit();
}

// Ordered by `seq`, so while the numbers run from 0 without gaps, text i belongs to the chunk that
// save_embeddings gives vector i. A document without chunks, or an unknown id, gives an empty
// list.
Result<std::vector<std::string>> doc_chunk_texts(Conn& c, int64_t doc_id) {
    VORLA_TRY(Stmt st, c.prepare("SELECT content FROM kb_chunk WHERE doc_id=? ORDER BY seq"));
    st.bind(1, doc_id);
    std::vector<std::string> out;
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        VORLA_TRY(std::string t, st.text(0));
        out.push_back(std::move(t));
    }
    return out;
}

Status delete_doc(Conn& c, int64_t id) {
    VORLA_TRY(Tx tx, Tx::begin(c));
    {
        // The braces around each step destroy its statement before the commit below.
        auto st = c.prepare("DELETE FROM kb_chunk WHERE doc_id=?");
        if (!st.ok()) return err("删除切片失败: " + st.error());
        st->bind(1, id);
        if (auto r = st->run(); !r.ok()) return err("删除切片失败: " + r.error());
    }
    {
        auto st = c.prepare("DELETE FROM kb_doc WHERE id=?");
        if (!st.ok()) return err("删除文档失败: " + st.error());
        st->bind(1, id);
        if (auto r = st->run(); !r.ok()) return err("删除文档失败: " + r.error());
    }
    VORLA_CHECK(tx.commit());
    // Raised only after the commit has succeeded, so a cache that reloads on the new number no
    // longer finds the deleted chunks.
    note_chunks_changed();
    return {};
}

std::size_t sweep_orphan_copies(Conn& c, const std::filesystem::path& folder, std::chrono::seconds min_age) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    // File names that documents still use. The list must be complete before anything is removed,
    // so a failed prepare or step gives up with 0 removed.
    std::set<std::string> named;
    {
        auto st = c.prepare("SELECT file_path FROM kb_doc");
        if (!st.ok()) return 0;
        for (;;) {
            auto row = st->step();
            if (!row.ok()) return 0;  // a half-read list must not make every file look orphaned
            if (!*row) break;
            // Only the last path component is kept: a row naming /old/knowledge/a.pdf protects
            // a.pdf in the present folder.
            named.insert(fs::path(st->text_opt(0).value_or("")).filename().string());
        }
    }
    const auto now = fs::file_time_type::clock::now();
    std::size_t removed = 0;
    // Does not descend into subfolders. A failure to advance ends the walk, and the files removed
    // so far are still counted.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Separate from `ec`, so trouble with one file skips that file and does not stop the loop.
        std::error_code fec;
        // is_regular_file follows links, so a link to a regular file passes it; the second test
        // keeps such links.
        if (!it->is_regular_file(fec) || it->is_symlink(fec)) continue;
        if (named.count(it->path().filename().string())) continue;
        auto touched = fs::last_write_time(it->path(), fec);
        // With a min_age of 60 s, a file touched 59 s ago stays and one touched 60 s ago goes. A
        // timestamp in the future gives a negative age and also stays.
        if (fec || now - touched < min_age) continue;
        if (fs::remove(it->path(), fec)) ++removed;
    }
    return removed;
}

bool hits_contain_chunk(const std::vector<KbHit>& hits, int64_t chunk_id) {
    for (const auto& h : hits)
        if (h.chunk_id == chunk_id) return true;
    return false;
}

// An id given twice yields one citation, since IN only tests membership. The result follows the
// ORDER BY, not the order of `ids`, so callers must match on chunk_id.
Result<std::vector<KbCite>> chunks_by_ids(Conn& c, const std::vector<int64_t>& ids) {
    std::vector<KbCite> out;
    if (ids.empty()) return out;
    std::string sql =
        "SELECT c.id, c.doc_id, d.name, c.seq, c.section_path, c.content FROM kb_chunk c "
        "JOIN kb_doc d ON d.id=c.doc_id WHERE c.id IN (";
    // One placeholder per id, so three ids give "?,?,?". The values are bound, never pasted into
    // the text, and SQLite's limit on bound variables caps the list length.
    for (size_t i = 0; i < ids.size(); ++i) sql += i ? ",?" : "?";
    sql += ") ORDER BY d.name, c.seq";
    VORLA_TRY(Stmt st, c.prepare(sql));
    for (size_t i = 0; i < ids.size(); ++i) st.bind(static_cast<int>(i + 1), ids[i]);
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        KbCite k;
        VORLA_TRY(k.chunk_id, st.i64(0));
        VORLA_TRY(k.doc_id, st.i64(1));
        VORLA_TRY(k.doc_name, st.text(2));
        VORLA_TRY(k.seq, st.i64(3));
        VORLA_TRY(k.section_path, st.text(4));
        VORLA_TRY(std::string content, st.text(5));
        k.excerpt = util::take_chars(content, 120);
        std::string path = util::trim_ws_copy(k.section_path);
        // Document "Plan", seq 4 and path "Scope" give "Plan · Scope#4"; a blank path gives
        // "Plan#4". Only the label uses the trimmed path, while section_path keeps the stored
        // text.
        k.label = path.empty() ? k.doc_name + "#" + std::to_string(k.seq)
                               : k.doc_name + " · " + path + "#" + std::to_string(k.seq);
        out.push_back(std::move(k));
    }
    return out;
}

}  // namespace telka_desktop_lib::store::kb

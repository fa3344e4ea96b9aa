#include "store/bid/bid.hpp"

#include <spdlog/spdlog.h>

#include "json/json_write.hpp"
#include "store/bid/asset.hpp"
#include "store/database/rows.hpp"
#include "store/records/tender.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::bid {

VORLA_JSON_DEFINE_WRITE(BidDocument, "BidDocument", json::req("id", &BidDocument::id),
                        json::req("projectId", &BidDocument::project_id), json::req("docType", &BidDocument::doc_type),
                        json::req("outlineJson", &BidDocument::outline_json),
                        json::req("content", &BidDocument::content), json::req("version", &BidDocument::version),
                        json::req("createdAt", &BidDocument::created_at),
                        json::req("updatedAt", &BidDocument::updated_at))

std::string doc_type_label(std::string_view t) {
    if (t == "business") return "商务标";
    if (t == "technical") return "技术标";
    if (t == "qualification") return "资格标";
    if (t == "price") return "报价文件";
    return std::string(t);
}

Result<BidDocument> map_row(const Stmt& st) {
    BidDocument d;
    VORLA_TRY(d.id, rows::i64(st, "id"));
    VORLA_TRY(d.project_id, rows::i64(st, "project_id"));
    VORLA_TRY(d.doc_type, rows::text(st, "doc_type"));
    VORLA_TRY(d.outline_json, rows::text(st, "outline_json"));
    VORLA_TRY(d.content, rows::text(st, "content"));
    VORLA_TRY(d.version, rows::i64(st, "version"));
    VORLA_TRY(d.created_at, rows::text(st, "created_at"));
    VORLA_TRY(d.updated_at, rows::text(st, "updated_at"));
    return d;
}

std::string serialize_document(const BidDocument& d) { return ipc::json::to_text(d); }

Result<BidDocument> get(Conn& c, std::int64_t id) {
    auto run = [&]() -> Result<BidDocument> {
        VORLA_TRY(auto st, c.prepare("SELECT * FROM bid_document WHERE id=?"));
        st.bind(1, id);
        VORLA_TRY(bool row, st.step());
        if (!row) return err("Query returned no rows");
        return map_row(st);
    };
    auto r = run();
    if (!r) return err("标书不存在: " + r.error());
    return r;
}

Result<BidDocument> get_or_create(Conn& c, std::int64_t project_id, std::string_view doc_type) {
    {
        VORLA_TRY(auto st, c.prepare("SELECT id FROM bid_document WHERE project_id=? AND doc_type=? ORDER BY id LIMIT 1"));
        st.bind_all(project_id, doc_type);
        VORLA_TRY(bool row, st.step());
        if (row) {
            VORLA_TRY(std::int64_t id, st.i64(0));
            return get(c, id);
        }
    }
    // A document belongs to a project: an id without one answers so, not the database's key failure.
    {
        VORLA_TRY(auto st, c.prepare("SELECT 1 FROM tender_project WHERE id=?"));
        st.bind(1, project_id);
        VORLA_TRY(bool row, st.step());
        if (!row) return err(tender::kProjectMissing);
    }
    auto ins = [&]() -> Result<std::int64_t> {
        VORLA_TRY(auto st, c.prepare("INSERT INTO bid_document (project_id,doc_type,outline_json,content,version,"
                                     "created_at,updated_at,uuid) VALUES (?,?,?,?,?,?,?,?)"));
        std::string now = util::now_rfc3339();
        st.bind_all(project_id, doc_type, "", "", std::int64_t{1}, now, now, util::uuid_v7());
        VORLA_CHECK(st.run());
        return c.last_insert_rowid();
    };
    auto id = ins();
    if (!id) return err("新建标书失败: " + id.error());
    return get(c, *id);
}

Result<std::vector<BidDocument>> list_by_project(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto st, c.prepare("SELECT * FROM bid_document WHERE project_id=? ORDER BY doc_type, id"));
    st.bind(1, project_id);
    return collect_rows<BidDocument>(st, map_row);
}

Status save_outline(Conn& c, std::int64_t id, std::string_view outline_json) {
    auto run = [&]() -> Result<int> {
        VORLA_TRY(auto st, c.prepare("UPDATE bid_document SET outline_json=?, updated_at=? WHERE id=?"));
        st.bind_all(outline_json, util::now_rfc3339(), id);
        VORLA_CHECK(st.run());
        return c.changes();
    };
    auto n = run();
    if (!n) return err("保存大纲失败: " + n.error());
    if (*n == 0) return err("标书不存在");
    return {};
}

std::string version_conflict_message(std::int64_t expected, std::int64_t current) {
    return "该文档已在别处被修改（你基于第 " + std::to_string(expected) + " 版，当前已是第 " +
           std::to_string(current) + " 版），请刷新后再保存，以免覆盖对方的改动";
}

Result<std::int64_t> save_content(Conn& c, std::int64_t id, std::string_view html,
                                  std::optional<std::int64_t> expected, std::string_view reason) {
    std::string body(html);
    if (auto ext = asset::externalize_html(c, html); ext) {
        body = std::move(*ext);
    } else {
        spdlog::warn("正文图片外置失败，按内嵌形态保存：{}", ext.error());
    }
    std::string now = util::now_rfc3339();
    // The version comes back from the update itself: once the body is written
    // no later step can turn the save into a reported failure.
    auto update = [&]() -> Result<std::optional<std::int64_t>> {
        auto sql = expected ? "UPDATE bid_document SET content=?, version=version+1, updated_at=? WHERE id=? AND "
                              "version=? RETURNING version"
                            : "UPDATE bid_document SET content=?, version=version+1, updated_at=? WHERE id=? "
                              "RETURNING version";
        VORLA_TRY(auto st, c.prepare(sql));
        st.bind_all(body, now, id);
        if (expected) st.bind(4, *expected);
        VORLA_TRY(bool row, st.step());
        if (!row) return std::optional<std::int64_t>{};
        VORLA_TRY(std::int64_t v, st.i64(0));
        // Finishing the statement commits the update; its own failure after the
        // row came back would still leave the body saved, so it is not reported.
        (void)st.step();
        return std::optional<std::int64_t>(v);
    };
    auto updated = update();
    if (!updated) return err("保存正文失败: " + updated.error());
    if (*updated) {
        std::int64_t v = **updated;
        if (auto s = save_snapshot(c, id, v, body, reason); !s)
            spdlog::warn("落版本快照失败（不影响本次保存）：{}", s.error());
        return v;
    }
    VORLA_TRY(auto st, c.prepare("SELECT version FROM bid_document WHERE id=?"));
    st.bind(1, id);
    VORLA_TRY(bool row, st.step());
    if (!row) return err("标书不存在");
    VORLA_TRY(std::int64_t current, st.i64(0));
    if (expected) return err(version_conflict_message(*expected, current));
    return err("保存正文失败：未写入任何行");
}

Status save_snapshot(Conn& c, std::int64_t document_id, std::int64_t version, std::string_view body,
                     std::string_view reason) {
    if (body.find("base64,") != std::string_view::npos)
        return err("拒绝为文档 " + std::to_string(document_id) +
                   " 落快照：正文里有内嵌 base64（应当是 asset: 引用式存储态）");
    auto upsert = [&]() -> Status {
        VORLA_TRY(auto st, c.prepare("INSERT INTO bid_snapshot (document_id,version,content,reason,created_at) "
                                     "VALUES (?,?,?,?,?) ON CONFLICT(document_id,version) DO UPDATE SET "
                                     "content=excluded.content, reason=excluded.reason"));
        st.bind_all(document_id, version, body, reason, util::now_rfc3339());
        return st.run();
    };
    if (auto s = upsert(); !s) return err("写入版本快照失败: " + s.error());
    auto prune = [&]() -> Status {
        VORLA_TRY(auto st,
                  c.prepare("DELETE FROM bid_snapshot WHERE id IN ( WITH ranked AS ( SELECT id, version, "
                            "substr(created_at,1,10) AS day, ROW_NUMBER() OVER (ORDER BY version DESC) AS rn FROM "
                            "bid_snapshot WHERE document_id = ?1 ) SELECT a.id FROM ranked a WHERE a.rn > ?2 AND "
                            "(SELECT pinned FROM bid_snapshot WHERE id = a.id) = 0 AND EXISTS (SELECT 1 FROM ranked b "
                            "WHERE b.day = a.day AND b.rn > ?2 AND b.version > a.version) )"));
        st.bind(1, document_id);
        st.bind(2, kKeepRecent);
        return st.run();
    };
    if (auto s = prune(); !s) return err("清理版本快照失败: " + s.error());
    return {};
}

}  // namespace telka_desktop_lib::store::bid

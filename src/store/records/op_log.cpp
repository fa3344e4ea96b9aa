#include "store/records/op_log.hpp"

#include <algorithm>

#include "json/json_write.hpp"
#include "store/database/mod.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::op_log {

Status write(Conn& conn, std::string_view action, std::string_view target, std::string_view detail_json,
             std::optional<int64_t> project_id) {
    auto st = conn.prepare(
        "INSERT INTO op_log (action,target,detail_json,project_id,created_at) VALUES (?,?,?,?,?)");
    if (!st) return err("写操作日志失败: " + st.error());
    st->bind_all(action, target, detail_json, project_id, util::now_rfc3339());
    if (auto r = st->run(); !r) return err("写操作日志失败: " + r.error());
    return {};
}

std::string file_label(std::string_view path) {
    size_t cut = path.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    std::string_view t = util::trim_ws(last);
    if (t.empty()) return "（未命名文件）";
    return std::string(t);
}

VORLA_JSON_DEFINE_WRITE(OpLogEntry, "OpLogEntry",
                        json::req("id", &OpLogEntry::id),
                        json::req("action", &OpLogEntry::action),
                        json::req("target", &OpLogEntry::target),
                        json::req("detailJson", &OpLogEntry::detail_json),
                        json::req("projectId", &OpLogEntry::project_id),
                        json::req("createdAt", &OpLogEntry::created_at))

namespace {
// Reads one row by column name; every column strictly typed.
Result<OpLogEntry> read_row(const Stmt& st) {
    OpLogEntry e;
    int n = st.column_count();
    for (int c = 0; c < n; ++c) {
        std::string name = st.column_name(c);
        if (name == "id") {
            VORLA_TRY(e.id, st.i64(c));
        } else if (name == "action") {
            VORLA_TRY(e.action, st.text(c));
        } else if (name == "target") {
            VORLA_TRY(e.target, st.text(c));
        } else if (name == "detail_json") {
            VORLA_TRY(e.detail_json, st.text(c));
        } else if (name == "project_id") {
            if (st.is_null(c)) {
                e.project_id.reset();
            } else {
                VORLA_TRY(int64_t pid, st.i64(c));
                e.project_id = pid;
            }
        } else if (name == "created_at") {
            VORLA_TRY(e.created_at, st.text(c));
        }
    }
    return e;
}
}  // namespace

Result<std::vector<OpLogEntry>> list(Conn& conn, std::optional<int64_t> project_id, std::optional<int64_t> limit) {
    int64_t lim = std::clamp<int64_t>(limit.value_or(kDefaultLimit), 0, kMaxLimit);
    Result<Stmt> st = project_id ? conn.prepare("SELECT * FROM op_log WHERE project_id=? ORDER BY id DESC LIMIT ?")
                                 : conn.prepare("SELECT * FROM op_log ORDER BY id DESC LIMIT ?");
    if (!st) return st.take_err();
    if (project_id) st->bind_all(*project_id, lim);
    else st->bind_all(lim);
    std::vector<OpLogEntry> out;
    while (true) {
        VORLA_TRY(bool row, st->step());
        if (!row) break;
        VORLA_TRY(OpLogEntry e, read_row(*st));
        out.push_back(std::move(e));
    }
    return out;
}

Result<std::vector<OpLogEntry>> command_list(const AppDb& db, std::optional<int64_t> project_id,
                                             std::optional<int64_t> limit) {
    VORLA_TRY(auto guard, db.conn());
    return list(*guard, project_id, limit);
}

}  // namespace telka_desktop_lib::store::op_log

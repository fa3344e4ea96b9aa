// Rows of the deviation table: listing, the form's edits and the batch verdict.
#include "store/deviation/deviation.hpp"

#include "json/json_write.hpp"
#include "store/database/rows.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::deviation {

namespace {

// The columns map_row reads, by position in this order.
constexpr std::string_view kDeviationColumns =
    "id, project_id, deviation_type, tender_clause, bid_response, result, material_page, is_star, created_at";

// list passes this to collect_rows, while list_json reads the same positions by hand; a change to
// the column order must be made in both.
Result<Deviation> map_row(const Stmt& st) {
    Deviation d;
    VORLA_TRY(d.id, st.i64(0));
    VORLA_TRY(d.project_id, st.i64(1));
    VORLA_TRY(d.deviation_type, st.text(2));
    VORLA_TRY(d.tender_clause, st.text(3));
    VORLA_TRY(d.bid_response, st.text(4));
    VORLA_TRY(d.result, st.text(5));
    VORLA_TRY(d.material_page, rows::opt_i64_at(st, 6));
    VORLA_TRY(d.is_star, st.i64(7));
    VORLA_TRY(d.created_at, st.text(8));
    return d;
}

// Type first, then verdict: both refused before anything is written.
Status check_input(const DeviationInput& in) {
    // If both values are wrong, the message names the type.
    if (!is_known_type(in.deviation_type)) return err("未知的偏离类型：" + in.deviation_type);
    if (!is_known_verdict(in.result)) return err("未知的偏离判定：" + in.result);
    return {};
}

}  // namespace

bool is_answered(std::string_view r) { return r == "positive" || r == "negative" || r == "none"; }
// "pending" is known but not answered, so update and batch_set can set a row back to open.
bool is_known_verdict(std::string_view r) { return r == "pending" || is_answered(r); }
bool is_known_type(std::string_view t) { return t == "business" || t == "technical" || t == "invalid"; }

Result<std::vector<Deviation>> list(Conn& c, std::int64_t project_id, std::optional<std::string_view> type) {
    // An empty type means the same as none, so both the SQL condition and the second bind hang on
    // this one flag.
    bool typed = type && !type->empty();
    std::string sql = "SELECT " + std::string(kDeviationColumns) + " FROM deviation WHERE project_id=?";
    sql += typed ? " AND deviation_type=? ORDER BY id" : " ORDER BY id";
    VORLA_TRY(auto st, c.prepare(sql));
    st.bind(1, project_id);
    if (typed) st.bind(2, *type);
    return collect_rows<Deviation>(st, map_row);
}

// Runs the same query as list but writes each row straight to JSON, without building Deviation
// objects. On an error midway, pieces already handed to `out` stay delivered, so the caller must
// treat them as an incomplete array.
Result<std::string> list_json(Conn& c, std::int64_t project_id, std::optional<std::string_view> type,
                              const ipc::json::Writer::Sink* out) {
    bool typed = type && !type->empty();
    std::string sql = "SELECT " + std::string(kDeviationColumns) + " FROM deviation WHERE project_id=?";
    sql += typed ? " AND deviation_type=? ORDER BY id" : " ORDER BY id";
    VORLA_TRY(auto st, c.prepare(sql));
    st.bind(1, project_id);
    if (typed) st.bind(2, *type);
    // The fallback sink appends here by reference, so text is declared before the writer. It stays
    // empty when `out` is given.
    std::string text;
    // Pieces go to the caller as they fill, else into one text sized as it grows.
    ipc::json::Writer w(out ? *out : ipc::json::Writer::Sink([&text](std::string_view piece) {
        text.append(piece);
        return true;
    }));
    // Writes a text column from the statement's own buffer, which is good only until the next
    // step.
    auto put_text = [&](const char* key, int col) -> Status {
        VORLA_TRY(std::string_view v, st.text_view(col));
        w.key(key), w.value(ipc::json::CheckedUtf8{v});
        return {};
    };
    // Keys and their order match the JSON definition of Deviation at the end of the file; keep the
    // two in step, so both ways of writing a row agree.
    w.begin_array();
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        w.begin_object();
        VORLA_TRY(std::int64_t id, st.i64(0));
        w.key("id"), w.value(id);
        VORLA_TRY(std::int64_t project, st.i64(1));
        w.key("projectId"), w.value(project);
        VORLA_CHECK(put_text("deviationType", 2));
        VORLA_CHECK(put_text("tenderClause", 3));
        VORLA_CHECK(put_text("bidResponse", 4));
        VORLA_CHECK(put_text("result", 5));
        VORLA_TRY(auto page, rows::opt_i64_at(st, 6));
        // The key is written for each row, with null for a missing page.
        w.key("materialPage");
        if (page) w.value(*page);
        else w.null();
        VORLA_TRY(std::int64_t star, st.i64(7));
        w.key("isStar"), w.value(star);
        VORLA_CHECK(put_text("createdAt", 8));
        w.end_object();
    }
    w.end_array();
    if (!w.finish()) return err("写出偏离表失败");
    return text;
}

// Checks neither type nor verdict: create does that beforehand, other callers must pass known
// values. The nine bound values follow the column list in order, so a new column needs its place
// in both.
Result<std::int64_t> insert_row(Conn& c, std::int64_t project_id, const DeviationInput& in, std::string_view created_at) {
    VORLA_TRY(auto st, c.prepare("INSERT INTO deviation (project_id,deviation_type,tender_clause,bid_response,result,"
                                 "material_page,is_star,created_at,uuid) VALUES (?,?,?,?,?,?,?,?,?)"));
    std::string uuid = util::uuid_v7();
    st.bind_all(project_id, in.deviation_type, in.tender_clause, in.bid_response, in.result, in.material_page,
                in.is_star, created_at, uuid);
    VORLA_CHECK(st.run());
    // The rowid belongs to the connection's latest insert, so it is read before anything else is
    // written on c.
    return c.last_insert_rowid();
}

// The type is stored as given, unchecked. The response left empty here is what batch_set fills in
// if the row is later set to "none".
Result<std::int64_t> insert_pending_row(Conn& c, std::int64_t project_id, std::string_view type,
                                        std::string_view clause, bool star, std::string_view created_at) {
    DeviationInput in;
    in.deviation_type = std::string(type);
    in.tender_clause = std::string(clause);
    in.result = "pending";
    in.is_star = star ? 1 : 0;
    return insert_row(c, project_id, in, created_at);
}

// A refused input keeps its own message; only database errors get the prefix.
Result<std::int64_t> create(Conn& c, std::int64_t project_id, const DeviationInput& in) {
    VORLA_CHECK(check_input(in));
    auto id = insert_row(c, project_id, in, util::now_rfc3339());
    if (!id.ok()) return err("新建偏离条目失败: " + id.error());
    return id;
}

// Overwrites all six form fields, so the caller must send the complete row: an input without a
// page clears the stored one. Project, creation time and uuid stay as they were.
Status update(Conn& c, std::int64_t id, const DeviationInput& in) {
    VORLA_CHECK(check_input(in));
    auto prepared = c.prepare(
        "UPDATE deviation SET deviation_type=?,tender_clause=?,bid_response=?,result=?,material_page=?,is_star=? "
        "WHERE id=?");
    if (!prepared.ok()) return err("更新偏离条目失败: " + prepared.error());
    auto& st = *prepared;
    st.bind_all(in.deviation_type, in.tender_clause, in.bid_response, in.result, in.material_page, in.is_star, id);
    if (auto s = st.run(); !s.ok()) return err("更新偏离条目失败: " + s.error());
    // SQLite counts each row the WHERE matches, even if its values stay the same, so zero means
    // the id does not exist.
    if (c.changes() == 0) return err("偏离条目不存在");
    return {};
}

// Deleting an id that is not there succeeds; unlike update, no row count is checked.
Status remove(Conn& c, std::int64_t id) {
    auto prepared = c.prepare("DELETE FROM deviation WHERE id=?");
    if (!prepared.ok()) return err("删除偏离条目失败: " + prepared.error());
    prepared->bind(1, id);
    if (auto s = prepared->run(); !s.ok()) return err("删除偏离条目失败: " + s.error());
    return {};
}

Result<std::uint64_t> batch_set(Conn& c, const std::vector<std::int64_t>& ids, std::string_view result) {
    // Refused before the transaction opens. An empty id list passes and answers 0.
    if (!is_known_verdict(result)) return err("未知的偏离判定：" + std::string(result));
    VORLA_TRY(auto tx, Tx::begin(c));
    // Gives each database error in the loop the same prefix; returning through it skips the
    // commit.
    auto fail = [](const std::string& e) { return err("批量更新失败: " + e); };
    std::uint64_t count = 0;
    for (std::int64_t id : ids) {
        auto set = c.prepare("UPDATE deviation SET result=? WHERE id=?");
        if (!set.ok()) return fail(set.error());
        set->bind_all(result, id);
        if (auto s = set->run(); !s.ok()) return fail(s.error());
        // Read before the fill below, because changes() reports only the latest statement. Ids 4,
        // 7 and 99 with no row 99 give 2; an id listed twice counts twice.
        count += static_cast<std::uint64_t>(c.changes());
        // Only a response that is empty or all spaces is replaced; "详见附件" stays as written. The
        // fill does not add to the count.
        if (result == "none") {
            // A "none" with an empty response is the hollow 无偏离 evaluators pick out.
            auto fill = c.prepare("UPDATE deviation SET bid_response=? WHERE id=? AND TRIM(bid_response)=''");
            if (!fill.ok()) return fail(fill.error());
            fill->bind_all("完全响应", id);
            if (auto s = fill->run(); !s.ok()) return fail(s.error());
        }
    }
    VORLA_CHECK(tx.commit());
    return count;
}

VORLA_JSON_DEFINE_WRITE(Deviation, "Deviation",
                        json::req("id", &Deviation::id),
                        json::req("projectId", &Deviation::project_id),
                        json::req("deviationType", &Deviation::deviation_type),
                        json::req("tenderClause", &Deviation::tender_clause),
                        json::req("bidResponse", &Deviation::bid_response),
                        json::req("result", &Deviation::result),
                        json::req("materialPage", &Deviation::material_page),
                        json::req("isStar", &Deviation::is_star),
                        json::req("createdAt", &Deviation::created_at))

}  // namespace telka_desktop_lib::store::deviation

/*
 * Reads and writes the rows of the dict table. Create and update pass their input through the same
 * cleaning step before any SQL runs, and send write failures through one function that picks the
 * message. Reading goes through one row mapper, so the listing and any other query that selects
 * the same columns yield equal entries.
 */
#include "util/utf8.hpp"
#include "store/records/dict.hpp"

#include "json/json_write.hpp"
#include "store/records/company.hpp"
#include "store/database/rows.hpp"

namespace telka_desktop_lib::store::dict {


namespace {

// Shown in place of the database's own text when a write breaks a uniqueness rule.
constexpr const char* kDuplicate = "该分类下已存在同名键";
constexpr const char* kEmpty = "分类与键不能为空";

// Trims the three texts; refuses an empty type or key.
Result<DictInput> cleaned(const DictInput& in) {
    // Starts from a copy so that sort_order and enabled pass through unchanged. An empty value is
    // accepted, and blanks inside a text are kept.
    DictInput out = in;
    out.dict_type = util::trim_ws_copy(in.dict_type);
    out.dict_key = util::trim_ws_copy(in.dict_key);
    out.dict_value = util::trim_ws_copy(in.dict_value);
    if (out.dict_type.empty() || out.dict_key.empty()) return err(kEmpty);
    return out;
}

// A uniqueness violation is told by the database's error code, never by its text.
Err write_error(const Conn& c, const std::string& db_text, const char* phrase) {
    // The error code belongs to the connection's latest call, so ask for it before running
    // anything else on that connection.
    if (c.last_error_is_unique_violation()) return err(kDuplicate);
    return err(phrase + db_text);
}

}  // namespace

// Columns are found by name, so the SELECT * queries do not depend on column order. One unreadable
// column fails the whole row.
Result<DictEntry> map_dict_row(const Stmt& st) {
    DictEntry e;
    VORLA_TRY(e.id, rows::i64(st, "id"));
    VORLA_TRY(e.dict_type, rows::text(st, "dict_type"));
    VORLA_TRY(e.dict_key, rows::text(st, "dict_key"));
    VORLA_TRY(e.dict_value, rows::text(st, "dict_value"));
    VORLA_TRY(e.sort_order, rows::i64(st, "sort_order"));
    VORLA_TRY(e.enabled, rows::i64(st, "enabled"));
    return e;
}

VORLA_JSON_DEFINE_WRITE(DictEntry, "DictEntry",
                        json::req("id", &DictEntry::id),
                        json::req("dictType", &DictEntry::dict_type),
                        json::req("dictKey", &DictEntry::dict_key),
                        json::req("dictValue", &DictEntry::dict_value),
                        json::req("sortOrder", &DictEntry::sort_order),
                        json::req("enabled", &DictEntry::enabled))

Result<std::vector<DictEntry>> list(Conn& c, const std::optional<std::string>& dict_type) {
    // The id breaks ties between equal sort_order values, which keeps the order the same from call
    // to call.
    VORLA_TRY(Stmt st, c.prepare(dict_type ? "SELECT * FROM dict WHERE dict_type=? ORDER BY sort_order, id"
                                           : "SELECT * FROM dict ORDER BY dict_type, sort_order, id"));
    // Only the filtered query has a placeholder, so the bind must follow the same condition as the
    // choice of SQL.
    if (dict_type) st.bind(1, *dict_type);
    return collect_rows<DictEntry>(st, [](const Stmt& row) { return map_dict_row(row); });
}

Result<std::int64_t> create(Conn& c, const DictInput& input) {
    VORLA_TRY(DictInput in, cleaned(input));
    auto st = c.prepare("INSERT INTO dict(dict_type,dict_key,dict_value,sort_order,enabled) VALUES(?,?,?,?,?)");
    if (!st.ok()) return write_error(c, st.error(), "新建字典项失败: ");
    st->bind_all(in.dict_type, in.dict_key, in.dict_value, in.sort_order, in.enabled);
    if (auto r = st->run(); !r.ok()) return write_error(c, r.error(), "新建字典项失败: ");
    // Read straight after the insert on the same connection, since a later insert there would
    // replace the value.
    return c.last_insert_rowid();
}

Status update(Conn& c, std::int64_t id, const DictInput& input) {
    // The same checks as creation, so an edit cannot store an empty key.
    VORLA_TRY(DictInput in, cleaned(input));
    auto st = c.prepare("UPDATE dict SET dict_type=?, dict_key=?, dict_value=?, sort_order=?, enabled=? WHERE id=?");
    if (!st.ok()) return write_error(c, st.error(), "编辑字典项失败: ");
    // The id is bound last to match the placeholder in WHERE. An id with no row changes nothing
    // and still returns success.
    st->bind_all(in.dict_type, in.dict_key, in.dict_value, in.sort_order, in.enabled, id);
    if (auto r = st->run(); !r.ok()) return write_error(c, r.error(), "编辑字典项失败: ");
    return {};
}

// Deleting adds no key, so the duplicate message has no place here. An id with no row also returns
// success.
Status remove(Conn& c, std::int64_t id) {
    auto st = c.prepare("DELETE FROM dict WHERE id=?");
    if (!st.ok()) return err("删除字典项失败: " + st.error());
    st->bind(1, id);
    if (auto r = st->run(); !r.ok()) return err("删除字典项失败: " + r.error());
    return {};
}

}  // namespace telka_desktop_lib::store::dict

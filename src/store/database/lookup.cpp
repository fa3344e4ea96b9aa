#include "store/database/lookup.hpp"

namespace telka_desktop_lib::store {

namespace {

Result<std::optional<int64_t>> id_by_text(Conn& c, const char* sql, std::string_view text) {
    VORLA_TRY(Stmt st, c.prepare(sql));
    st.bind(1, text);
    return query_one<int64_t>(st, [](const Stmt& s) { return s.i64(0); });
}

}  // namespace

Result<std::optional<int64_t>> find_company_id_by_uuid(Conn& c, std::string_view uuid) {
    return id_by_text(c, "SELECT id FROM company_profile WHERE uuid=?", uuid);
}

Result<std::optional<int64_t>> find_project_id_by_uuid(Conn& c, std::string_view uuid) {
    return id_by_text(c, "SELECT id FROM tender_project WHERE uuid=?", uuid);
}

Result<std::optional<int64_t>> find_kb_doc_id_by_uuid(Conn& c, std::string_view uuid) {
    return id_by_text(c, "SELECT id FROM kb_doc WHERE uuid=?", uuid);
}

Result<std::optional<std::string>> project_name_by_id(Conn& c, int64_t project_id) {
    VORLA_TRY(Stmt st, c.prepare("SELECT name FROM tender_project WHERE id=?"));
    st.bind(1, project_id);
    return query_one<std::string>(st, [](const Stmt& s) { return s.text(0); });
}

Result<int64_t> query_count_i64(Conn& c, std::string_view sql, int64_t param) {
    VORLA_TRY(Stmt st, c.prepare(sql));
    st.bind(1, param);
    VORLA_TRY(auto v, query_one<int64_t>(st, [](const Stmt& s) { return s.i64(0); }));
    if (!v) return err("Query returned no rows");
    return *v;
}

}  // namespace telka_desktop_lib::store

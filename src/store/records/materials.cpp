#include "store/records/materials.hpp"

#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::materials {

namespace {

Result<std::string> read_column(Conn& c, std::int64_t project_id, const char* sql, const char* prefix) {
    auto st = c.prepare(sql);
    if (!st.ok()) return err(prefix + st.error());
    st->bind(1, project_id);
    auto row = st->step();
    if (!row.ok()) return err(prefix + row.error());
    if (!row.value()) return std::string();
    auto t = st->text(0);
    if (!t.ok()) return err(prefix + t.error());
    return t.value();
}

Status upsert(Conn& c, std::int64_t project_id, std::string_view value, const char* sql, const char* prefix) {
    auto st = c.prepare(sql);
    if (!st.ok()) return err(prefix + st.error());
    st->bind(1, project_id).bind(2, value).bind(3, util::now_rfc3339());
    auto r = st->run();
    if (!r.ok()) return err(prefix + r.error());
    return {};
}

}  // namespace

Result<std::string> get_drawing_text(Conn& c, std::int64_t project_id) {
    return read_column(c, project_id, "SELECT drawing_text FROM project_material WHERE project_id=?", "读取图纸文字失败: ");
}

Result<std::string> get_drawing_index(Conn& c, std::int64_t project_id) {
    return read_column(c, project_id, "SELECT drawing_index FROM project_material WHERE project_id=?", "读取图纸目录失败: ");
}

Status save_drawing_text(Conn& c, std::int64_t project_id, std::string_view text) {
    std::string cut = util::take_chars(text, kMaxDrawingTextChars);
    return upsert(c, project_id, cut,
                  "INSERT INTO project_material(project_id, drawing_text, updated_at) VALUES(?,?,?) "
                  "ON CONFLICT(project_id) DO UPDATE SET drawing_text=excluded.drawing_text, updated_at=excluded.updated_at",
                  "保存图纸文字失败: ");
}

Status save_drawing_index(Conn& c, std::int64_t project_id, std::string_view index) {
    return upsert(c, project_id, index,
                  "INSERT INTO project_material(project_id, drawing_index, updated_at) VALUES(?,?,?) "
                  "ON CONFLICT(project_id) DO UPDATE SET drawing_index=excluded.drawing_index, updated_at=excluded.updated_at",
                  "保存图纸目录失败: ");
}

}  // namespace telka_desktop_lib::store::materials

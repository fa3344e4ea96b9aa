#include "store/pkg/row_json.hpp"

#include <sqlite3.h>

#include <cmath>

#include "util/base64.hpp"

namespace telka_desktop_lib::store::pkg {

Json row_to_json(const Stmt& st) {
    Json o = Json::object();
    sqlite3_stmt* s = st.raw();
    for (int i = 0; i < st.column_count(); ++i) {
        std::string key = st.column_name(i);
        switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER: o[key] = static_cast<int64_t>(sqlite3_column_int64(s, i)); break;
            case SQLITE_FLOAT: {
                double d = sqlite3_column_double(s, i);
                o[key] = std::isfinite(d) ? Json(d) : Json(nullptr);
                break;
            }
            case SQLITE_TEXT: {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                o[key] = std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
                break;
            }
            case SQLITE_BLOB: {
                const auto* b = static_cast<const char*>(sqlite3_column_blob(s, i));
                o[key] = util::base64_encode(std::string_view(b ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i))));
                break;
            }
            default: o[key] = nullptr;
        }
    }
    return o;
}

Result<std::vector<Json>> collect_rows(Stmt& st) {
    std::vector<Json> out;
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        out.push_back(row_to_json(st));
    }
    return out;
}

std::string dump_compact(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace telka_desktop_lib::store::pkg

namespace telka_desktop_lib::store::pkg::import {

namespace {
const Json* member(const Json& rec, std::string_view key) {
    if (!rec.is_object()) return nullptr;
    auto it = rec.find(std::string(key));
    return it == rec.end() ? nullptr : &*it;
}
}  // namespace

std::string json_text(const Json& rec, std::string_view key) {
    auto* m = member(rec, key);
    return m && m->is_string() ? m->get<std::string>() : std::string();
}

std::optional<std::string> json_opt_text(const Json& rec, std::string_view key) {
    auto* m = member(rec, key);
    if (m && m->is_string()) return m->get<std::string>();
    return std::nullopt;
}

std::optional<int64_t> json_opt_int(const Json& rec, std::string_view key) {
    auto* m = member(rec, key);
    if (!m) return std::nullopt;
    if (m->is_number_integer() && !m->is_number_unsigned()) return m->get<int64_t>();
    if (m->is_number_unsigned() && m->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))
        return static_cast<int64_t>(m->get<uint64_t>());
    return std::nullopt;
}

int64_t json_int(const Json& rec, std::string_view key) { return json_opt_int(rec, key).value_or(0); }

std::optional<double> json_opt_real(const Json& rec, std::string_view key) {
    auto* m = member(rec, key);
    if (m && m->is_number()) return m->get<double>();
    return std::nullopt;
}

}  // namespace telka_desktop_lib::store::pkg::import

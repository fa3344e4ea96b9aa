#include "store/database/rows.hpp"

namespace telka_desktop_lib::store {

Result<std::vector<std::string>> collect_text_rows(Stmt& st) {
    return collect_rows<std::string>(st, [](const Stmt& s) { return s.text(0); });
}

Result<std::vector<int64_t>> collect_i64_rows(Stmt& st) {
    return collect_rows<int64_t>(st, [](const Stmt& s) { return s.i64(0); });
}

}  // namespace telka_desktop_lib::store

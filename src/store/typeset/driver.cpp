#include "store/typeset/typeset.hpp"

namespace telka_desktop_lib::store::typeset {

Result<TypesetReport> typeset_docx(std::string_view, const std::filesystem::path&) {
    return Err(std::string("内置排版暂不可用"));
}

}  // namespace telka_desktop_lib::store::typeset

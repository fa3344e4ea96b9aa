#include "commands/field_caps.hpp"

#include "util/utf8.hpp"

namespace telka_desktop_lib::commands::caps {

std::size_t max_chars(FieldKind kind) {
    switch (kind) {
        case FieldKind::Name: return kNameChars;
        case FieldKind::Remark: return kRemarkChars;
        case FieldKind::Text: return kTextChars;
    }
    return kTextChars;
}

Status check_field(std::string_view label, std::string_view value, FieldKind kind) {
    const std::size_t cap = max_chars(kind);
    // Bytes bound characters from above: most values never need counting.
    if (value.size() <= cap) return {};
    const std::size_t n = util::utf8_length(value);
    if (n <= cap) return {};
    return err("「" + std::string(label) + "」过长：最多 " + std::to_string(cap) + " 个字符，现有 " +
               std::to_string(n) + " 个");
}

}  // namespace telka_desktop_lib::commands::caps

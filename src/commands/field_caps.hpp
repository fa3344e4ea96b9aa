// Length caps on text fields taken at the command boundary, by field kind, so
// an oversized value is refused with a clear message instead of being stored
// and then sent back by every list. Documents and HTML bodies keep their own
// limits and do not pass through here.
//
// One home for the labels and kinds of every input record: a handler reads its
// record and calls `VORLA_CHECK(caps::check_input(in))` before it stores it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::tender {
struct ProjectInput;
}
namespace telka_desktop_lib::store::company {
struct CompanyInput;
struct CertInput;
struct StaffInput;
struct PerformanceInput;
struct FinanceInput;
}  // namespace telka_desktop_lib::store::company
namespace telka_desktop_lib::store::dict {
struct DictInput;
}
namespace telka_desktop_lib::store::material {
struct MaterialInput;
}
namespace telka_desktop_lib::store::practice {
struct PracticeDoc;
}
namespace telka_desktop_lib::store::parse {
struct ParseItemInput;
}
namespace telka_desktop_lib::store::commit {
struct Commitments;
}
namespace telka_desktop_lib::store::team {
struct TeamSlot;
}
namespace telka_desktop_lib::commands {
struct LlmConfigInput;
}
namespace telka_desktop_lib::store::deviation {
struct DeviationInput;
}

namespace telka_desktop_lib::commands::caps {

enum class FieldKind { Name, Remark, Text };

// Characters (code points) allowed per kind.
inline constexpr std::size_t kNameChars = 200;
inline constexpr std::size_t kRemarkChars = 2000;
inline constexpr std::size_t kTextChars = 20000;

std::size_t max_chars(FieldKind kind);
// "「{label}」过长：最多 {max} 个字符，现有 {n} 个" past the cap.
Status check_field(std::string_view label, std::string_view value, FieldKind kind);

struct Field {
    std::string_view label;
    std::string_view value;
    FieldKind kind;
};
// The first field past its cap decides the message.
Status check_fields(std::initializer_list<Field> fields);
// Every element of a list against the same label and kind.
Status check_each(std::string_view label, const std::vector<std::string>& values, FieldKind kind);

// The records of the forms, field by field.
Status check_input(const store::tender::ProjectInput& in);
Status check_input(const store::company::CompanyInput& in);
Status check_input(const store::company::CertInput& in);
Status check_input(const store::company::StaffInput& in);
Status check_input(const store::company::PerformanceInput& in);
Status check_input(const store::company::FinanceInput& in);
Status check_input(const store::dict::DictInput& in);
Status check_input(const store::material::MaterialInput& in);
Status check_input(const store::practice::PracticeDoc& in);
Status check_input(const store::parse::ParseItemInput& in);
Status check_input(const commands::LlmConfigInput& in);
Status check_input(const store::commit::Commitments& in);
Status check_input(const std::vector<store::team::TeamSlot>& slots);
Status check_input(const store::deviation::DeviationInput& in);

// Single text arguments of commands.
Status check_setting(std::string_view key, std::string_view value);
Status check_section_category(std::string_view category);
Status check_search_query(std::string_view query);

}  // namespace telka_desktop_lib::commands::caps

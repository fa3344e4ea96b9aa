// The placeholder texts a draft still carries, highlighted so the writer
// finds them in the printed copy.
#pragma once

#include <string>
#include <string_view>

namespace telka_desktop_lib::store::precheck {

// Outside tags, each "★需人工填写", "（此处需补充企业实际资料）", "（请在企业信息库维护）"
// and "（请确认承诺档位）" becomes "<mark>" + text + "</mark>".
std::string mark_placeholders(std::string_view html);

}  // namespace telka_desktop_lib::store::precheck

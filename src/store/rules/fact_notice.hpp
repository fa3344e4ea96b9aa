// A notice of change written as a table: the old wording in one column, the new in the next
// ("| 序号 | 修改事项 | 原内容 | 修改后内容 |"). Private to the rule layer.
#pragma once

#include <vector>

#include "store/reading/extracted_doc.hpp"
#include "store/rules/rules.hpp"

namespace telka_desktop_lib::store::rules::factnotice {

// The facts such tables in the document's first or last 64 KB change, applied to `facts`: each row
// whose item names a time, the place, the budget, the ceiling or the deposit sets the new column's
// value; a new value that does not read (另行通知) leaves the key empty, never at the old value.
void apply_change_tables(const extract::ExtractedDoc& doc, std::vector<Fact>& facts);

}  // namespace telka_desktop_lib::store::rules::factnotice

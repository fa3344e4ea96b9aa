// A package's data.json read once without building it: what the document
// would cost in memory as a parsed document, the length of each top-level
// array, and the project's name and uuid (all the inspection needs).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::store::pkg {

// What a parsed data.json may take: a real package's data is mostly long texts,
// which cost about their own size parsed; a text of tiny values costs some 35
// times its size.
inline constexpr uint64_t kDataDocumentBudget = 256ULL << 20;

struct DataScan {
    // Elements of each top-level member that is an array.
    std::map<std::string, uint64_t> array_lengths;
    // String members of the top-level "project" object (empty when missing).
    std::string project_uuid, project_name;
    // What the parsed document would take (an estimate of the allocations).
    uint64_t document_bytes = 0;
};

// The scan, or the parser's message ("解析 data.json 失败: …"), the nesting
// failure, or the refusal of a document whose parsed form would pass `budget`
// (found as soon as the estimate passes it, before the rest is read).
Result<DataScan> scan_data(std::string_view text, uint64_t budget = kDataDocumentBudget);

}  // namespace telka_desktop_lib::store::pkg

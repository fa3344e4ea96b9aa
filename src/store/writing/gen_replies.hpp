// The lists that writing features read out of the model's JSON replies: the
// fill-in questions ("questions"), the targets of a revision plan ("targets")
// and the fact answers of fill-in placeholders ("answers"). Outline replies
// have their reader in store/longgen/outline_reply. Values the caller judges itself are kept
// raw; members that must be text are strict. Each reader starts at the array
// and leaves the reader just behind it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace telka_desktop_lib::ipc::json {
class Reader;
}

namespace telka_desktop_lib::store {

namespace replies {
// The span of a reply from its first "{" to its last "}", when that "}" comes after the "{".
std::optional<std::string_view> json_span(std::string_view reply);
// Reads the object where the reader stands and then requires its end: `member`
// is called for each key with the reader at the value and answers whether it
// took the value (a key it does not take is skipped; a taken key given twice
// fails with the reader's duplicate-field error).
Status read_members(ipc::json::Reader& r, const std::function<Result<bool>(const std::string& key)>& member);
}  // namespace replies

namespace fillq {
// One question of the model (fields in array-form order).
struct RawQ {
    nlohmann::json id;                // null when absent
    std::vector<nlohmann::json> ids;  // further placeholder numbers, raw
    std::string question, kind, suggestion, hint;
};
Result<std::vector<RawQ>> parse_raw_questions(ipc::json::Reader& r);
}  // namespace fillq

namespace revise {
// One section the model wants revised.
struct RawTarget {
    nlohmann::json idx, reason, how;
};
Result<std::vector<RawTarget>> parse_raw_targets(ipc::json::Reader& r);
}  // namespace revise

namespace fillfact {
// One fact answer of the model.
struct RawA {
    nlohmann::json id;
    std::string value, quote;
};
Result<std::vector<RawA>> parse_raw_answers(ipc::json::Reader& r);
}  // namespace fillfact

}  // namespace telka_desktop_lib::store

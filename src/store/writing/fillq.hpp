// Fill-in questions: the placeholders ("待补" places) that generated bid text
// leaves are listed for the model, its questions read back, every placeholder
// it skipped given a fallback question, its suggestions trimmed against the
// text around them and tested for plausibility, and the answer ordered.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::fillq {

// One placeholder occurrence as the editor sends it.
struct FillItem {
    std::uint32_t id = 0;
    std::string token, heading, before, after;
};
VORLA_JSON_DECLARE(FillItem)

// One question of the answer.
struct FillQuestion {
    std::string question, kind;
    std::vector<std::uint32_t> ids;
    std::string suggestion, hint, token, source;
};
VORLA_JSON_DECLARE(FillQuestion)

inline constexpr std::size_t kBatchSize = 40;
inline constexpr std::size_t kMaxItems = 3000;
inline constexpr const char* kTooManyItems = "待补处超过 3000 个，请先分章节处理";
inline constexpr const char* kNoJson = "模型没有返回 JSON";

// The system message of the question batches.
std::string question_prompt();

// Whether a token marks a commitment placeholder.
bool is_commitment(std::string_view token);

// The characters that are not control characters; at most `limit` of them, the
// first or (from_end) the last.
std::string printable_chars(std::string_view text, std::size_t limit, bool from_end);

// The user message that lists one batch.
std::string placeholder_listing(const std::vector<FillItem>& items);

// The model's question list turned into questions of the batch's items, one
// per id, or "模型没有返回 JSON" / "问题清单 JSON 解析失败：…".
Result<std::vector<FillQuestion>> parse_questions(std::string_view reply, const std::vector<FillItem>& items);

// A placeholder number from a raw JSON value: a non-negative integer, or a text
// that (trimmed when `trim`) is "#"… then an optional "+" and decimal digits;
// below 2^32 either way.
std::optional<std::uint32_t> raw_id(const nlohmann::json& v, bool trim);

// A place the tender's form leaves for the bidder: a drawn blank ("______", the form's own line to
// write on, left after filling) or the placeholder of one of the bidder's own forms the tender gives
// no format for. Neither is put to the model nor filled from a suggestion: what goes there (a price,
// a term, a signature) is the bidder's word.
bool is_form_blank(const FillItem& item);
// The question of such a place: kind "form", no suggestion, named by the words before it on its line
// ("投标总报价（大写）", "工期") or after it.
FillQuestion form_blank_question(const FillItem& item);

// The fallback question of one item.
FillQuestion fallback_question(const FillItem& item);
// Yields the fallback question of the next item, at or after `pos`, whose id is
// not covered; moves `pos` behind it.
std::optional<FillQuestion> fallback_question_next(const std::vector<FillItem>& items,
                                                   const std::set<std::uint32_t>& covered, std::size_t& pos);
// Fallback questions for the items no parsed question covers.
std::vector<FillQuestion> dedup_items(const std::vector<FillItem>& items, const std::vector<FillQuestion>& parsed);

// The suggestion without the words it repeats from around the placeholder.
std::string placeholder_context(std::string_view suggestion, std::string_view before, std::string_view after);
// Empty for a bare number that a non-unit Chinese word follows; else the trimmed suggestion.
std::string is_quantity_text(std::string_view suggestion, std::string_view after);

// Clears model suggestions that break their kind's rules, then orders the list
// by kind (company, commit, param, role, project, other) and first id.
std::vector<FillQuestion> drop_implausible_suggestions(std::vector<FillQuestion> questions);

// The twelve post names a role suggestion may use.
const std::vector<std::string_view>& post_names();

}  // namespace telka_desktop_lib::store::fillq

// Grounded answers to one question about a tender project: the tender lines
// picked for the question, the prompt, and the model's answer with every
// citation checked word for word against the material it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ask {

struct AskTurn {
    std::string question, answer;
};
VORLA_JSON_DECLARE(AskTurn)

struct AskSource {
    std::string kind;
    std::optional<std::uint32_t> page;
    std::optional<std::int64_t> fileId;
    std::string quote;
};
VORLA_JSON_DECLARE_WRITE(AskSource)

struct AskReply {
    std::string answer;
    std::vector<AskSource> sources;
    std::uint32_t unverified = 0;
};
VORLA_JSON_DECLARE_WRITE(AskReply)

struct PickedLine {
    std::uint32_t page = 0;
    std::string text;  // at most 300 characters
};

inline constexpr std::size_t kMaxQuestionChars = 500;
inline constexpr std::size_t kLineBudget = 6000;
inline constexpr const char* kEmptyQuestion = "请先写下要问的问题";
inline constexpr const char* kNoTender = "这个项目还没有解析过的招标文件，请先上传并解析招标文件";
std::string question_too_long_text();  // "问题太长了（超过 500 字），问得具体一点就行"

// The tender lines that share the most character pairs with the question, within the budget, in document order.
std::vector<PickedLine> pick_lines(const std::vector<clauses::TenderLine>& lines, std::string_view question,
                                   std::size_t budget);
std::string system_prompt();
std::string build_prompt(const std::vector<PickedLine>& picked, std::string_view scoring_text,
                         std::string_view facts_text, std::string_view company_text,
                         const std::vector<AskTurn>& history, std::string_view question);
// The answer with the cites that hold (no fileId yet) and the count of those that did not.
Result<AskReply> parse_answer(std::string_view reply, const std::vector<PickedLine>& picked,
                              std::string_view scoring_text, std::string_view facts_text,
                              std::string_view company_text);

}  // namespace telka_desktop_lib::store::ask

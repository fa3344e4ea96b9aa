// The fixed texts and prompt builders of the writing features. The texts are
// exact: the model's behaviour and the pre-submission checks (which look for the
// placeholder marks in finished bids) depend on every character of them.
// Builders are pure: they read their inputs and return a new text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::llm::prompts {

extern const std::string_view PLACEHOLDER_FACT;
extern const std::string_view PLACEHOLDER_MANUAL;
extern const std::string_view PLACEHOLDER_COMMIT;
extern const std::string_view BLIND_BID_RULES;
extern const std::string_view STYLE_RULES;
extern const std::string_view DATA_NOT_INSTRUCTIONS;
extern const std::string_view SECTION_OUTPUT_FORMAT;

// Composed from the placeholders above.
const std::string& no_fabrication_rule();
const std::string& commitment_rule();
const std::string& section_example();

struct SectionPromptInput {
    std::string_view title, scoring, basics, red_lines, company, clauses, sample, drawings;
    bool blind = false;
};

struct UnitPromptInput {
    std::string_view basics, red_lines, materials, drawings, clauses, company, sample, chapter_scoring,
        chapter_outline, chapter_title, unit_title;
    std::vector<std::string> siblings;
    bool blind = false;
};

struct OutlinePromptInput {
    std::string_view basics, chapter_list, chapter_title, chapter_scoring, clauses, materials, extra;
    double pages = 0;
    std::uint64_t heading_count = 0;
};

// Appends "【header】\n" + trimmed content + "\n\n" when the content is not blank.
void append_section(std::string& out, std::string_view header, std::string_view content);

std::string section_user_prompt(const SectionPromptInput& in);
std::string section_system_prompt(bool company_found, std::uint64_t target_chars);
std::string unit_user_prompt(const UnitPromptInput& in);
std::string unit_system_prompt(bool company_found, std::uint32_t target_chars);
std::string outline_user_prompt(const OutlinePromptInput& in);
std::string plan_user_prompt(std::string_view basics, std::string_view scoring_items,
                             std::string_view directory_excerpt, std::string_view extra_blocks,
                             std::uint32_t total_pages);
std::string expand_system_prompt(bool company_found);
std::string instruct_system_prompt(bool company_found);
std::string param_table_system_prompt();

// The one-shot writing tasks of the editor and the pre-submission page.
enum class ChatTask { Shrink = 0, Rewrite = 1, Dedup = 2, ComplianceAdvice = 3 };

struct ChatTaskParams {
    std::string_view user_prefix;
    float temperature;
    std::uint32_t max_tokens;
    std::size_t input_chars;
};

ChatTaskParams chat_task_params(ChatTask task);
std::string chat_task_system_prompt(ChatTask task);

}  // namespace telka_desktop_lib::llm::prompts

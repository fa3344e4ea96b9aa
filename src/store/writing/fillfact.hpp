// Facts of the project itself answered for fill-in placeholders, but only from
// the drawings and the tender text and only with a verbatim quotation that holds
// the answer's numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/writing/fillq.hpp"

namespace telka_desktop_lib::store::fillfact {

// One project question sent to the model, with its placeholder and material.
struct FactRequest {
    fillq::FillQuestion question;
    fillq::FillItem item;
    std::string snippet;
};

struct FactAnswer {
    std::string value;
    std::uint32_t id = 0;
    std::string source;  // "图纸原文：…" or "招标文件原文：…"
};

// The system message of the fact batches.
std::string fact_prompt();

// The lines of the drawing and tender texts that concern one question, best first.
std::string source_snippets(std::string_view drawing_text, std::string_view tender_text,
                            const fillq::FillQuestion& question, const fillq::FillItem& item);
// The user message of one batch.
std::string question_lines(const std::vector<FactRequest>& requests);
// The answers whose quotation stands in the drawings or the tender and holds
// the value's numbers; never fails.
std::vector<FactAnswer> parse_answers(std::string_view reply, std::string_view drawing_text,
                                      std::string_view tender_text);
// Each answer goes to the first question of its id that has no suggestion yet.
void apply_answers(std::vector<fillq::FillQuestion>& questions, const std::vector<FactAnswer>& answers);

// Without white space and without "、", "，", ",", "/", "／".
std::string match_key(std::string_view text);
// Without white space.
std::string squeeze(std::string_view text);

}  // namespace telka_desktop_lib::store::fillfact

/*
 * Looks up the project's own facts in the drawing and tender texts and accepts the model's answers
 * only when those texts bear them out. source_snippets selects material for one question,
 * question_lines puts a batch of requests into one message, parse_answers checks the reply, and
 * apply_answers writes accepted values into the questions. The check runs against the full texts,
 * not the snippets, so a quote may come from a line that was not selected.
 */
#include "store/writing/fillfact.hpp"

#include <algorithm>

#include "json/json_read.hpp"
#include "store/records/ask.hpp"
#include "store/writing/gen_replies.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::fillfact {

namespace fillfact_detail {

// Matches a group such as A、B、C栋 as one name, since the separators belong to the character class.
// Null if the pattern does not compile; source_snippets then goes on without buildings.
const util::Regex* building_pattern() {
    static const auto re = util::Regex::compile(R"([A-Za-z0-9#＃、/]+(?:栋|号楼|楼|商铺)|综合楼|垃圾站|泵房|地下室)");
    return re.ok() ? &*re : nullptr;
}

// A run of Chinese numerals such as 三十二 is one match, as is 3.6. Numerals are not converted, so 七
// in a value and 7 in its quote do not agree.
const util::Regex* number_pattern() {
    static const auto re = util::Regex::compile(R"(\d+(?:\.\d+)?|[一二两三四五六七八九十百]+)");
    return re.ok() ? &*re : nullptr;
}

// The word is looked for in the question and its context, the terms in the source lines: a
// question about 用途 finds lines that say 使用 or 作为.
struct Keyword {
    const char* word;
    std::vector<const char*> terms;
};

const std::vector<Keyword>& keywords() {
    static const std::vector<Keyword> table = {
        {"层", {"层"}},           {"结构", {"结构"}},         {"竣工", {"竣工"}},
        {"面积", {"面积"}},       {"高度", {"高度", "檐口", "米"}}, {"功能", {"使用", "作为"}},
        {"用途", {"使用", "作为"}}, {"范围", {"范围"}},         {"工期", {"工期", "日历天"}},
    };
    return table;
}

struct Candidate {
    std::string label, text;
    int score = 0;
    std::size_t seq = 0;
};

// Skips whole characters from the front, so the cut does not fall inside a UTF-8 sequence.
std::string last_chars(std::string_view s, std::size_t n) {
    std::size_t len = util::utf8_length(s);
    if (len <= n) return std::string(s);
    std::size_t skip = len - n, i = 0;
    for (std::size_t k = 0; k < skip; ++k) util::utf8_next(s, i);
    return std::string(s.substr(i));
}

bool has_ascii_digit(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace fillfact_detail

using namespace fillfact_detail;

std::string fact_prompt() {
    return "你在帮投标企业补一份施工投标技术标里的待补处，这些待补处问的都是本项目的事实（单体层数、面积、高度、竣工年份、结构形式、招标范围等）。"
           "每处给了问题、原句和一段从本项目招标文件 / 图纸里摘出来的资料。\n"
           "只根据资料回答：资料里**明确写着**答案的，value 填答案（只写填进【待补】的那部分，能直接接进原句），"
           "quote 填资料里写着答案的那一句**原文**（逐字照抄，不改字）；资料里没有、或要推算才能得出的，value 和 quote 都填空字符串。"
           "绝不猜测，绝不用常识补。\n"
           "只回 JSON：{\"answers\":[{\"id\":3,\"value\":\"地上七层，砌体结构\",\"quote\":\"A、B、C栋为七层砌体结构(局部底框结构)\"}]}";
}

// Building names and source lines both pass through this, so A、B、C栋 and A/B/C栋 meet as ABC栋.
std::string match_key(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        char32_t cp = util::utf8_next(text, i);
        if (util::is_white_space(cp) || cp == U'、' || cp == U'，' || cp == U',' || cp == U'/' || cp == U'／') continue;
        out.append(text.substr(at, i - at));
    }
    return out;
}

// Gives nothing when the question touches no keyword. Otherwise a line must hold at least one term
// and, if buildings are named, one of those too.
std::string source_snippets(std::string_view drawing_text, std::string_view tender_text,
                            const fillq::FillQuestion& question, const fillq::FillItem& item) {
    // Buildings named by the question or the placeholder's table row.
    constexpr std::string_view marker = "；本行：";
    std::string row;
    if (std::size_t at = item.before.find(marker); at != std::string::npos) {
        std::string_view rest = std::string_view(item.before).substr(at + marker.size());
        row = std::string(rest.substr(0, rest.find(marker)));
    }
    std::vector<std::string> buildings;
    if (const auto* re = building_pattern()) {
        std::string probe = question.question + " " + row;
        for (const auto& m : re->find_all(probe)) {
            std::string key = match_key(m.str(probe));
            // A key of one character is too loose to filter by: /楼 shrinks to 楼, which would match
            // every line with that character.
            if (util::utf8_length(key) > 1 && std::find(buildings.begin(), buildings.end(), key) == buildings.end())
                buildings.push_back(std::move(key));
        }
    }
    std::vector<const char*> terms;
    std::string asked = question.question + item.before;
    for (const auto& k : keywords())
        if (asked.find(k.word) != std::string::npos) terms.insert(terms.end(), k.terms.begin(), k.terms.end());
    if (terms.empty()) return {};

    std::vector<Candidate> candidates;
    std::size_t seq = 0;
    auto walk = [&](const char* source_label, std::string_view text, bool tender) {
        std::string label = source_label;
        for (std::size_t start = 0; start < text.size() || (start == 0 && text.empty());) {
            if (text.empty()) break;
            std::size_t nl = text.find('\n', start);
            std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
            start = nl == std::string_view::npos ? text.size() : nl + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // A line in 【】 names the source of the lines after it: 【结构/A栋.dwg】 makes the label
            // A栋.dwg. Each bracket takes 3 bytes, hence the 6 that keeps the subtraction from
            // wrapping.
            if (line.starts_with("【") && line.ends_with("】") && line.size() >= 6) {
                std::string_view inner = line.substr(3, line.size() - 6);
                std::size_t cut = inner.find_last_of("/\\");
                label = std::string(cut == std::string_view::npos ? inner : inner.substr(cut + 1));
                continue;
            }
            std::string t = util::trim_ws_copy(line);
            std::size_t len = util::utf8_length(t);
            if (len < 6 || len > 300) continue;
            bool building_found = false;
            if (!buildings.empty()) {
                std::string key = match_key(t);
                building_found = std::any_of(buildings.begin(), buildings.end(),
                                             [&](const std::string& b) { return key.find(b) != std::string::npos; });
                if (!building_found) continue;
            }
            int hits = 0;
            for (const char* term : terms)
                if (t.find(term) != std::string::npos) ++hits;
            if (hits == 0) continue;
            // For a question naming A栋 and asking about 层, the line A栋地上7层 scores 1 term + 3
            // building + 1 digit = 5. Tender lines get their 2 points only when no building is
            // named.
            int score = hits + (building_found ? 3 : 0) + (tender && buildings.empty() ? 2 : 0) + (has_ascii_digit(t) ? 1 : 0);
            candidates.push_back({label, std::move(t), score, seq++});
        }
    };
    walk("图纸", drawing_text, false);
    walk("招标文件", tender_text, true);
    // Drawings are walked first, so at equal score their lines come before those of the tender.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.seq < b.seq;
    });
    std::string out;
    std::size_t written = 0;
    // Views into candidates, which must therefore stay unchanged from here on.
    std::vector<std::string_view> seen;
    for (const auto& c : candidates) {
        std::size_t len = util::utf8_length(c.text);
        // Passes over a line that does not fit, since a shorter one further down still may.
        if (written + len > 800) continue;
        if (std::find(seen.begin(), seen.end(), c.text) != seen.end()) continue;
        std::string piece = "【" + c.label + "】" + c.text + "\n";
        written += util::utf8_length(piece);
        out += piece;
        seen.push_back(c.text);
    }
    return out;
}

std::string question_lines(const std::vector<FactRequest>& requests) {
    std::string out;
    for (const auto& r : requests) {
        std::string snippet = util::is_blank(r.snippet) ? std::string("（没有找到相关资料）") : r.snippet;
        out += "#" + std::to_string(r.item.id) + " 问题：" + r.question.question + "\n原句：…" +
               last_chars(r.item.before, 60) + "【待补】" + util::take_chars(r.item.after, 30) + "…\n资料：\n" + snippet +
               "\n\n";
    }
    return out;
}

// An answer that fails one test is dropped and the next one is tried; a reply without readable
// JSON gives an empty list.
std::vector<FactAnswer> parse_answers(std::string_view reply, std::string_view drawing_text,
                                      std::string_view tender_text) {
    std::vector<FactAnswer> out;
    auto span = replies::json_span(reply);
    if (!span) return out;
    std::vector<RawA> raw;
    bool given = false;
    ipc::json::Reader r(*span);
    auto st = replies::read_members(r, [&](const std::string& key) -> Result<bool> {
        if (key != "answers") return false;
        VORLA_TRY(raw, parse_raw_answers(r));
        given = true;
        return true;
    });
    if (!st.ok() || !given) return out;
    std::string d = ask::strip_whitespace(drawing_text), t = ask::strip_whitespace(tender_text);
    for (const auto& a : raw) {
        auto id = fillq::raw_id(a.id, false);
        if (!id) continue;
        std::string v = util::trim_ws_copy(a.value);
        if (v.empty()) continue;
        std::string q = ask::strip_whitespace(a.quote);
        if (util::utf8_length(q) <= 3) continue;
        std::string sv = ask::strip_whitespace(v);
        bool numbers_ok = true;
        std::vector<util::RegexMatch> nums;
        if (const auto* re = number_pattern()) nums = re->find_all(sv);
        // 地上七层 passes if the quote holds 七, whatever words surround it. A value without numerals,
        // or any value if the pattern did not compile, must stand in the quote as a whole.
        if (nums.empty())
            numbers_ok = q.find(sv) != std::string::npos;
        else
            for (const auto& m : nums)
                if (q.find(m.str(sv)) == std::string::npos) numbers_ok = false;
        if (!numbers_ok) continue;
        const char* label = nullptr;
        // Drawings take precedence when both texts hold the quote.
        if (d.find(q) != std::string::npos)
            label = "图纸";
        else if (t.find(q) != std::string::npos)
            label = "招标文件";
        if (!label) continue;
        out.push_back({v, *id, std::string(label) + "原文：" + util::trim_ws_copy(a.quote)});
    }
    return out;
}

void apply_answers(std::vector<fillq::FillQuestion>& questions, const std::vector<FactAnswer>& answers) {
    for (const auto& a : answers) {
        for (auto& q : questions) {
            // A question already filled is passed over, so a second answer for the same id goes to
            // the next question that starts with that id, if there is one. The source set below
            // also keeps fillq::drop_implausible_suggestions from clearing the value.
            if (q.ids.empty() || q.ids.front() != a.id || !q.suggestion.empty()) continue;
            q.suggestion = a.value;
            q.source = a.source;
            break;
        }
    }
}

}  // namespace telka_desktop_lib::store::fillfact

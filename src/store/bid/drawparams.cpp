#include "store/bid/drawparams.hpp"

#include <map>
#include <optional>
#include <set>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::drawparams {

namespace {

struct Rule {
    const char* name;
    const char* unit;
    int drawing_gap, body_gap;
    std::vector<std::string_view> required;
    std::vector<std::string_view> patterns;
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> r = {
        {"碳纤维布层数", "层", 30, 15, {},
         {R"(碳纤维{G}(\d+|[一二两双三四单])\s*层(?:[^楼板梁柱顶以及高平面屋]|$))", R"((\d+|[一二两双三四单])\s*层的?碳纤维)"}},
        {"碳纤维布厚度", "mm", 30, 15, {}, {R"(碳纤维{G}(0\.\d+)\s*mm)"}},
        {"植筋深度", "d", 0, 0, {},
         {R"(植(?:筋|入|深)[^\d]{0,8}?深[^\d]{0,6}?(\d+)\s*d(?:mm|[^a-zA-Z]|$))", R"(植深\s*(\d+)\s*d(?:mm|[^a-zA-Z]|$))"}},
        {"钢筋网砂浆面层厚度", "mm", 6, 6, {"钢筋网"}, {R"(面层{G}(\d+)\s*mm)"}},
        {"高强螺栓性能等级", "级", 10, 10, {}, {R"(高强(?:度)?螺栓{G}(\d+\.\d)\s*级)", R"((\d+\.\d)\s*级{G}高强(?:度)?螺栓)"}},
        {"植筋胶等级", "级", 6, 6, {}, {R"(植筋胶{G}([AB])\s*级)", R"(([AB])\s*级的?植筋胶)"}},
        {"外门窗水密性", "级", 8, 8, {}, {R"(水密性?能?{G}(\d+)\s*级)"}},
        {"外门窗气密性", "级", 8, 8, {}, {R"(气密性?能?{G}(\d+)\s*级)"}},
        {"外门窗抗风压性能", "级", 8, 8, {}, {R"(抗风压性?能?{G}(\d+)\s*级)"}},
    };
    return r;
}

constexpr std::string_view kDrawingExcluded = "。\n";
constexpr std::string_view kBodyExcluded = "。\n；;，,！？";

// Sentences cut at the given marks; each trimmed, empty ones skipped.
std::vector<std::string_view> sentences(std::string_view text, bool cut_at_newline) {
    std::vector<std::string_view> out;
    size_t start = 0, i = 0;
    auto push = [&](size_t end) {
        auto s = util::trim_ws(text.substr(start, end - start));
        if (!s.empty()) out.push_back(s);
    };
    while (i < text.size()) {
        size_t at = i;
        char32_t cp = util::utf8_next(text, i);
        if (cp == U'。' || cp == U'！' || cp == U'？' || (cut_at_newline && cp == U'\n')) {
            push(at);
            start = i;
        }
    }
    push(text.size());
    return out;
}

std::string excerpt_of(std::string_view sentence) {
    if (util::utf8_length(sentence) <= 40) return std::string(sentence);
    return util::take_chars(sentence, 40) + "…";
}

}  // namespace

std::string capture_value(std::string_view v) {
    if (v == "一" || v == "单") return "1";
    if (v == "二" || v == "两" || v == "双") return "2";
    if (v == "三") return "3";
    if (v == "四") return "4";
    return std::string(v);
}

std::vector<util::Regex> compile_rule(const std::vector<std::string_view>& patterns, std::string_view excluded,
                                      int gap) {
    std::string g = "[^" + std::string(excluded) + "]{0," + std::to_string(gap) + "}?";
    // A line feed inside a character class is written as an escape.
    g = util::replace_all(g, "\n", "\\n");
    std::vector<util::Regex> out;
    for (auto p : patterns) {
        auto re = util::Regex::compile(util::replace_all(p, "{G}", g));
        if (re) out.push_back(std::move(*re));
    }
    return out;
}

std::vector<std::string> rule_values(const std::vector<std::string_view>& required,
                                     const std::vector<util::Regex>& compiled, std::string_view sentence) {
    std::vector<std::string> out;
    for (auto w : required)
        if (sentence.find(w) == std::string_view::npos) return out;
    for (const auto& re : compiled)
        for (const auto& m : re.find_all(sentence)) out.push_back(capture_value(m.str(sentence, 1)));
    return out;
}

std::vector<DrawParamFinding> extract(std::string_view drawing_text, std::string_view body_text) {
    std::vector<DrawParamFinding> out;
    if (util::is_blank(drawing_text) || util::is_blank(body_text)) return out;
    const auto& rs = rules();
    std::vector<std::vector<util::Regex>> drawing_rules;
    for (const auto& r : rs) drawing_rules.push_back(compile_rule(r.patterns, kDrawingExcluded, r.drawing_gap));
    struct Entry {
        std::set<std::string> values, sources;
    };
    std::map<size_t, Entry> entries;
    std::string current;
    size_t pos = 0;
    while (pos <= drawing_text.size()) {
        size_t nl = drawing_text.find('\n', pos);
        std::string_view line =
            drawing_text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        bool header = line.substr(0, 3) == "【" && line.size() >= 6 && line.substr(line.size() - 3) == "】";
        if (header) {
            std::string name(line.substr(3, line.size() - 6));
            size_t slash = name.find_last_of("/\\");
            current = slash == std::string::npos ? name : name.substr(slash + 1);
        } else {
            for (auto s : sentences(line, false))
                for (size_t k = 0; k < rs.size(); ++k) {
                    auto vals = rule_values(rs[k].required, drawing_rules[k], s);
                    if (vals.empty()) continue;
                    auto& e = entries[k];
                    for (auto& v : vals) e.values.insert(v + rs[k].unit);
                    if (!current.empty()) e.sources.insert(current);
                }
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    if (entries.empty()) return out;
    auto body_sentences = sentences(body_text, true);
    for (size_t k = 0; k < rs.size(); ++k) {
        auto it = entries.find(k);
        if (it == entries.end()) continue;
        auto compiled = compile_rule(rs[k].patterns, kBodyExcluded, rs[k].body_gap);
        std::set<std::string> reported;
        for (auto s : body_sentences)
            for (auto& v : rule_values(rs[k].required, compiled, s)) {
                std::string shown = v + rs[k].unit;
                if (it->second.values.count(shown) || reported.count(shown)) continue;
                reported.insert(shown);
                out.push_back({shown, excerpt_of(s),
                               std::vector<std::string>(it->second.values.begin(), it->second.values.end()),
                               std::vector<std::string>(it->second.sources.begin(), it->second.sources.end()),
                               rs[k].name});
            }
    }
    return out;
}

}  // namespace telka_desktop_lib::store::drawparams

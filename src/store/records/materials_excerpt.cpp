// Picking the drawing lines a piece of writing needs. Drawings carry much
// drafting noise (layer names, dimension styles, sheet titles); a line is
// offered only when it reads as content, and then ranked by the CJK pairs it
// shares with each query point, a measured parameter and a matching drawing
// name adding weight.
#include <algorithm>
#include <array>
#include <set>

#include "store/reading/dwgtext.hpp"
#include "store/records/materials.hpp"
#include "store/skills/bigrams.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::materials {

namespace {

constexpr std::array<std::string_view, 5> kPhraseSeparators = {"、", "与", "及", "和", "，"};

constexpr std::array<std::string_view, 16> kNoiseEndings = {
    "细线", "粗线", "虚线",   "文字",   "尺寸",   "编号",     "填充",     "标注",
    "图层", "荷载", "点筋",   "线钢筋", "点钢筋", "文字高度", "圆圈直径", "字高",
};

constexpr std::array<std::string_view, 4> kSentencePunct = {"，", "：", "；", "、"};

constexpr std::string_view kParameterPattern = R"(\d+(?:\.\d+)?\s*(?:mm|d|层|级|MPa|%))";

struct DrawingLine {
    std::string file;
    size_t line_no = 0;
    std::string text;
    size_t chars = 0;
    int base = 0;
    std::vector<std::string> bigrams;
};

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool starts_with(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// Strips any run of the given endings from the end of `s`.
void strip_run(std::string_view& s, std::initializer_list<std::string_view> endings) {
    for (bool again = true; again;) {
        again = false;
        for (std::string_view e : endings) {
            if (ends_with(s, e)) {
                s.remove_suffix(e.size());
                again = true;
            }
        }
    }
}

// A sheet title such as 一层平面图（改造后）.
bool is_drawing_title(std::string_view s) {
    strip_run(s, {")", "）"});
    strip_run(s, {"改造后"});
    strip_run(s, {"改造前"});
    strip_run(s, {"(", "（"});
    return ends_with(s, "图");
}

bool contains_any(std::string_view s, const auto& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return s.find(w) != std::string_view::npos; });
}

// Both lists sorted and free of repeats.
size_t shared_count(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    size_t n = 0;
    for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
        if (*i < *j) ++i;
        else if (*j < *i) ++j;
        else {
            ++n;
            ++i;
            ++j;
        }
    }
    return n;
}

std::string_view after_last_of(std::string_view s, std::string_view seps) {
    auto at = s.find_last_of(seps);
    return at == std::string_view::npos ? s : s.substr(at + 1);
}

std::vector<DrawingLine> candidate_lines(std::string_view text, const std::set<std::string>& query) {
    auto param = util::Regex::compile(kParameterPattern);
    std::vector<DrawingLine> out;
    std::set<std::string, std::less<>> seen;
    std::string file;
    bool file_matches = false;
    size_t line_no = 0;
    for (size_t start = 0; start <= text.size(); ++line_no) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        if (ends_with(raw, "\r")) raw.remove_suffix(1);
        if (starts_with(raw, "【") && ends_with(raw, "】") && raw.size() >= 6) {
            file = std::string(raw.substr(3, raw.size() - 6));
            file_matches = false;
            for (const auto& b : skills::cjk_bigrams(after_last_of(file, "/")))
                file_matches = file_matches || query.count(b) > 0;
            continue;
        }
        std::string_view line = util::trim_ws(raw);
        size_t chars = util::utf8_length(line);
        if (chars < 6) continue;
        if (std::any_of(kNoiseEndings.begin(), kNoiseEndings.end(), [&](std::string_view e) { return ends_with(line, e); }))
            continue;
        if (is_drawing_title(line)) continue;
        if (!dwgtext::has_overview_keyword(line) && (chars < 12 || !contains_any(line, kSentencePunct))) continue;
        if (!seen.insert(std::string(line)).second) continue;
        DrawingLine d;
        d.file = file;
        d.line_no = line_no;
        d.text = std::string(line);
        d.chars = chars;
        d.base = (param.ok() && param->test(line) ? 1 : 0) + (file_matches ? 1 : 0);
        d.bigrams = skills::cjk_bigrams(line);
        out.push_back(std::move(d));
    }
    return out;
}

struct Ranked {
    size_t cand = 0;
    size_t score = 0;
};

bool ranked_before(const Ranked& a, const Ranked& b) {
    return a.score != b.score ? a.score > b.score : a.cand < b.cand;
}

}  // namespace

std::vector<std::vector<std::string>> query_points(const std::vector<std::string>& phrases) {
    std::vector<std::vector<std::string>> points;
    for (const auto& phrase : phrases) {
        std::string_view rest = phrase;
        while (true) {
            size_t cut = std::string_view::npos, cut_len = 0;
            for (std::string_view sep : kPhraseSeparators) {
                size_t at = rest.find(sep);
                if (at < cut) {
                    cut = at;
                    cut_len = sep.size();
                }
            }
            auto pairs = skills::cjk_bigrams(rest.substr(0, cut));
            if (!pairs.empty()) points.push_back(std::move(pairs));
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + cut_len);
        }
    }
    return points;
}

std::string drawing_excerpt(std::string_view drawing_text, const std::vector<std::string>& phrases, size_t budget) {
    auto points = query_points(phrases);
    if (points.empty() || util::is_blank(drawing_text)) return {};
    std::set<std::string> query;
    for (const auto& p : points) query.insert(p.begin(), p.end());
    auto cands = candidate_lines(drawing_text, query);

    std::vector<std::vector<Ranked>> queues(points.size());
    for (size_t p = 0; p < points.size(); ++p) {
        for (size_t i = 0; i < cands.size(); ++i) {
            size_t shared = shared_count(cands[i].bigrams, points[p]);
            if (shared == 0) continue;
            size_t score = shared + static_cast<size_t>(cands[i].base);
            if (score >= 2) queues[p].push_back({i, score});
        }
        std::sort(queues[p].begin(), queues[p].end(), ranked_before);
    }

    std::vector<bool> chosen(cands.size(), false);
    std::vector<size_t> front(points.size(), 0);
    size_t total = 0;
    while (true) {
        std::vector<Ranked> picks;
        std::vector<bool> taken(cands.size(), false);
        for (size_t p = 0; p < points.size(); ++p) {
            auto& q = queues[p];
            while (front[p] < q.size()) {
                Ranked r = q[front[p]++];
                if (chosen[r.cand] || taken[r.cand]) continue;
                taken[r.cand] = true;
                picks.push_back(r);
                break;
            }
        }
        if (picks.empty()) break;
        std::sort(picks.begin(), picks.end(), ranked_before);
        for (const auto& r : picks) {
            if (total + cands[r.cand].chars > budget) continue;
            chosen[r.cand] = true;
            total += cands[r.cand].chars;
        }
    }

    // Candidates are already in line order.
    std::string out;
    const std::string* previous = nullptr;
    for (size_t i = 0; i < cands.size(); ++i) {
        if (!chosen[i]) continue;
        const auto& c = cands[i];
        // Lines before the text's first header have no drawing to name.
        if (previous ? *previous != c.file : !c.file.empty()) {
            if (!out.empty()) out += "\n";
            out += "【" + std::string(after_last_of(c.file, "/\\")) + "】";
        }
        if (!out.empty()) out += "\n";
        out += c.text;
        previous = &c.file;
    }
    return out;
}

}  // namespace telka_desktop_lib::store::materials

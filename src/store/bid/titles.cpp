#include "store/bid/titles.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "json/json_read.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store {

namespace {

bool is_title_mark(char32_t cp) {
    switch (cp) {
        case U'、': case U'。': case U'《': case U'》': case U'【': case U'】': case U'‘': case U'’':
        case U'“': case U'”': case U'·': case U'（': case U'）': case U'，': case U'：': case U'；':
            return true;
        default:
            return false;
    }
}

// Reads the top-level array of an outline text and hands each element's
// string `title` (or none) to `fn`. Unreadable text reads as no elements.
template <class Fn>
void each_outline_title(std::string_view text, Fn&& fn) {
    if (util::is_blank(text)) return;
    namespace json = ipc::json;
    json::Reader r(text);
    std::vector<std::optional<std::string>> titles;
    auto read = [&]() -> Status {
        if (r.peek() != '[') return err("not an array");
        VORLA_CHECK(r.array_begin());
        size_t n = 0;
        for (bool first = true;; first = false) {
            VORLA_TRY(bool more, r.array_next(first));
            if (!more) break;
            ++n;
            if (r.peek() != '{') {
                VORLA_CHECK(r.skip_value());
                continue;
            }
            VORLA_CHECK(r.object_begin());
            std::string key;
            std::optional<std::string> title;
            for (bool f2 = true;; f2 = false) {
                VORLA_TRY(bool k, r.object_next_key(f2, key));
                if (!k) break;
                if (key == "title" && !title && r.peek() == '"') {
                    std::string t;
                    VORLA_CHECK(r.parse_string(t));
                    title = std::move(t);
                } else {
                    VORLA_CHECK(r.skip_value());
                }
            }
            r.object_end();
            titles.push_back(std::move(title));
        }
        VORLA_CHECK(r.array_end(n));
        return r.finish();
    };
    if (!read()) return;
    for (auto& t : titles)
        if (t) fn(*t);
}

}  // namespace

std::string squeeze_ws(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t st = i;
        char32_t cp = util::utf8_next(s, i);
        if (!util::is_white_space(cp)) out.append(s.substr(st, i - st));
    }
    return out;
}

namespace coverage {

std::string normalize_title(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t st = i;
        char32_t cp = util::utf8_next(s, i);
        if (util::is_white_space(cp) || is_title_mark(cp)) continue;
        out.append(s.substr(st, i - st));
    }
    return out;
}

std::string canonical_title(std::string_view s) {
    struct Group {
        const char* canon;
        std::vector<const char*> members;
    };
    static const std::vector<Group> groups = {
        {"售后服务", {"售后服务保障", "售后技术服务", "运维保障", "运维服务", "维保服务", "售后维保", "售后保障"}},
        {"技术支持", {"技术支持与培训", "技术服务与培训", "人员培训", "技术培训", "培训服务", "培训"}},
        {"进度计划",
         {"施工进度计划", "实施进度安排", "施工进度", "实施进度", "进度安排", "工期安排", "工期计划", "工期承诺",
          "工期"}},
    };
    std::string t = normalize_title(s);
    for (const auto& g : groups)
        for (const char* m : g.members) {
            if (std::string_view(m) == g.canon) continue;
            // A whole bid body comes through here: a skip-table search, since a
            // plain find stops at every common UTF-8 lead byte.
            std::string_view mv(m);
            if (std::search(t.begin(), t.end(), std::boyer_moore_horspool_searcher(mv.begin(), mv.end())) != t.end())
                t = util::replace_all(t, m, g.canon);
        }
    return t;
}

std::vector<std::string> title_ngrams(std::string_view s) {
    std::vector<std::string> chars;
    size_t i = 0;
    while (i < s.size()) {
        size_t st = i;
        util::utf8_next(s, i);
        chars.emplace_back(s.substr(st, i - st));
    }
    std::vector<std::string> out;
    if (chars.size() < 2) return out;
    if (chars.size() == 2) {
        out.push_back(chars[0] + chars[1]);
        return out;
    }
    for (size_t k = 0; k + 3 <= chars.size(); ++k) {
        std::string g = chars[k] + chars[k + 1] + chars[k + 2];
        if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(std::move(g));
    }
    return out;
}

std::vector<std::string> outline_titles(std::string_view outline_json) {
    std::vector<std::string> out;
    each_outline_title(outline_json, [&](const std::string& t) {
        if (!t.empty()) out.push_back(t);
    });
    return out;
}

}  // namespace coverage

namespace longgen {
std::vector<std::string> outline_titles(std::string_view outline_json) {
    std::vector<std::string> out;
    each_outline_title(outline_json, [&](const std::string& t) {
        if (!util::is_blank(t)) out.push_back(t);
    });
    return out;
}
}  // namespace longgen

namespace dedup {

std::string html_to_text(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    bool in_tag = false;
    for (char ch : html) {
        if (in_tag) {
            if (ch == '>') in_tag = false;
            continue;
        }
        if (ch == '<') {
            in_tag = true;
            continue;
        }
        if (ch == '>') continue;
        out.push_back(ch);
    }
    if (out.find('&') == std::string::npos) return out;
    out = util::replace_all(out, "&nbsp;", " ");
    out = util::replace_all(out, "&amp;", "&");
    out = util::replace_all(out, "&lt;", "<");
    out = util::replace_all(out, "&gt;", ">");
    out = util::replace_all(out, "&quot;", "\"");
    return out;
}

}  // namespace dedup

namespace precheck {

std::vector<BodyChapter> body_chapters(std::string_view outline_json, std::string_view html) {
    std::vector<BodyChapter> out;
    auto titles = coverage::outline_titles(outline_json);
    if (titles.empty()) return out;
    std::set<std::string> known;
    for (const auto& t : titles) known.insert(squeeze_ws(t));
    size_t pos = 0;
    while (true) {
        size_t l = html.find("<h", pos);
        if (l == std::string_view::npos) break;
        char c = l + 2 < html.size() ? html[l + 2] : ' ';
        size_t gt = html.find('>', l + 2);
        if (gt == std::string_view::npos) break;
        std::string close = std::string("</h") + c + ">";
        size_t ct = html.find(close, gt + 1);
        if (ct == std::string_view::npos) {
            pos = gt + 1;
            continue;
        }
        if (c == '1' || c == '2') {
            std::string text(util::trim_ws(dedup::html_to_text(html.substr(gt + 1, ct - gt - 1))));
            if (!text.empty()) {
                bool orphan = !known.count(squeeze_ws(text));
                out.push_back({std::move(text), l, orphan});
            }
        }
        pos = ct + close.size();
    }
    return out;
}

std::vector<std::string> orphan_chapters(std::string_view outline_json, std::string_view html) {
    std::vector<std::string> out;
    for (auto& ch : body_chapters(outline_json, html))
        if (ch.orphan && std::find(out.begin(), out.end(), ch.title) == out.end()) out.push_back(ch.title);
    return out;
}

std::vector<ChapterPos> chapter_order(std::string_view outline_json, std::string_view html) {
    auto titles = coverage::outline_titles(outline_json);
    std::vector<std::string> forms;
    for (const auto& t : titles) forms.push_back(squeeze_ws(t));
    std::vector<ChapterPos> out;
    for (auto& ch : body_chapters(outline_json, html)) {
        ChapterPos p{ch.title, ch.offset, std::nullopt};
        auto f = squeeze_ws(ch.title);
        for (size_t i = 0; i < forms.size(); ++i)
            if (forms[i] == f) {
                p.position = i;
                break;
            }
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<std::string> reorder_plan(std::string_view outline_json, std::string_view html) {
    std::vector<ChapterPos> kept;
    for (auto& p : chapter_order(outline_json, html))
        if (p.position) kept.push_back(std::move(p));
    bool out_of_order = false;
    for (size_t i = 1; i < kept.size(); ++i)
        if (*kept[i].position < *kept[i - 1].position) out_of_order = true;
    std::vector<std::string> out;
    if (!out_of_order) return out;
    for (auto& p : kept) out.push_back(p.title);
    return out;
}

}  // namespace precheck

}  // namespace telka_desktop_lib::store

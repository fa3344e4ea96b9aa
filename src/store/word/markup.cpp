#include "store/word/markup.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "util/markup.hpp"

namespace telka_desktop_lib::store::word {

namespace {

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The C library's white space (isspace in the C locale).
bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::array<std::string_view, 14> kVoid = {"br",   "hr",   "img",  "col",   "wbr",   "meta",  "link",
                                                    "area", "base", "input", "embed", "track", "param", "source"};

bool in(std::string_view name, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), name) != set.end();
}

struct Entity {
    std::string_view name;
    std::string_view utf8;
};
constexpr std::array<Entity, 23> kEntities = {{
    {"nbsp", "\u00A0"},   {"emsp", "\u2003"},   {"ensp", "\u2002"},  {"thinsp", "\u2009"}, {"middot", "\u00B7"},
    {"hellip", "\u2026"}, {"mdash", "\u2014"},  {"ndash", "\u2013"}, {"ldquo", "\u201C"},  {"rdquo", "\u201D"},
    {"lsquo", "\u2018"},  {"rsquo", "\u2019"},  {"times", "\u00D7"}, {"divide", "\u00F7"}, {"plusmn", "\u00B1"},
    {"deg", "\u00B0"},    {"copy", "\u00A9"},   {"reg", "\u00AE"},   {"trade", "\u2122"},  {"bull", "\u2022"},
    {"laquo", "\u00AB"},  {"raquo", "\u00BB"},  {"permil", "\u2030"},
}};

// The lower-case name of a tag text ("<…>"). `first_pass`: blanks after the
// "<" are skipped and "!", "/" or "?" mean no name; otherwise "/" characters
// are passed over before the name.
std::string tag_name(std::string_view tag, bool first_pass) {
    std::size_t i = 0;
    while (i < tag.size() && tag[i] == '<') ++i;
    if (first_pass) {
        while (i < tag.size() && is_c_space(tag[i])) ++i;
        if (i < tag.size() && (tag[i] == '!' || tag[i] == '/' || tag[i] == '?')) return {};
    } else {
        while (i < tag.size() && tag[i] == '/') ++i;
    }
    std::string name;
    while (i < tag.size() && is_alnum(tag[i])) name.push_back(lower(tag[i++]));
    return name;
}

std::string_view without_closers(std::string_view tag) {
    while (!tag.empty() && tag.back() == '>') tag.remove_suffix(1);
    while (!tag.empty() && is_c_space(tag.back())) tag.remove_suffix(1);
    return tag;
}

bool self_closed(std::string_view tag) {
    auto t = without_closers(tag);
    return !t.empty() && t.back() == '/';
}

void close_implied(std::vector<std::string>& stack, std::string& out, std::size_t& count,
                   std::initializer_list<std::string_view> stop, std::initializer_list<std::string_view> close) {
    while (!stack.empty() && !in(stack.back(), stop) && in(stack.back(), close)) {
        out += "</" + stack.back() + ">";
        ++count;
        stack.pop_back();
    }
}

bool on_stack(const std::vector<std::string>& stack, std::initializer_list<std::string_view> names) {
    return std::any_of(stack.begin(), stack.end(), [&](const std::string& n) { return in(n, names); });
}

bool xml_name_start(char c) {
    return is_alpha(c) || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}
bool xml_name_char(char c) { return xml_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A start tag with its attributes in the form the XML reader takes. Pasted
// and imported HTML writes attributes without a value (`<td nowrap>`),
// without quotes (`colspan=2`), with "<" inside a value, twice over, or with
// names XML cannot carry (`@click`); read strictly, any one of them would end
// the body there. A bare attribute gets the empty value, values are quoted
// and "<" and '"' inside them escaped; a repeated name keeps its first value
// (as browsers do) and a name XML cannot carry is left out.
std::string xml_start_tag(std::string_view tag) {
    std::string_view t = without_closers(tag);
    bool closed = !t.empty() && t.back() == '/';
    if (closed) t.remove_suffix(1);
    std::size_t i = 1;
    while (i < t.size() && !is_c_space(t[i]) && t[i] != '/') ++i;
    std::string out(t.substr(0, i));
    std::vector<std::string_view> seen;
    while (i < t.size()) {
        while (i < t.size() && (is_c_space(t[i]) || t[i] == '/')) ++i;
        std::size_t n0 = i;
        while (i < t.size() && !is_c_space(t[i]) && t[i] != '/' && t[i] != '=') ++i;
        if (i == n0) {
            if (i < t.size()) ++i;  // a lone "=": nothing to name
            continue;
        }
        std::string_view name = t.substr(n0, i - n0);
        std::size_t j = i;
        while (j < t.size() && is_c_space(t[j])) ++j;
        std::string_view value;
        if (j < t.size() && t[j] == '=') {
            ++j;
            while (j < t.size() && is_c_space(t[j])) ++j;
            if (j < t.size() && (t[j] == '"' || t[j] == '\'')) {
                std::size_t close = t.find(t[j], j + 1);
                if (close == std::string_view::npos) close = t.size();
                value = t.substr(j + 1, close - j - 1);
                i = std::min(close + 1, t.size());
            } else {
                std::size_t v0 = j;
                while (j < t.size() && !is_c_space(t[j])) ++j;
                value = t.substr(v0, j - v0);
                i = j;
            }
        }
        bool xml_name = xml_name_start(name.front()) && std::all_of(name.begin(), name.end(), xml_name_char);
        if (!xml_name || std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        out.append(" ").append(name).append("=\"");
        // Copied run by run: a picture's data URI is megabytes long.
        for (std::size_t k = 0; k < value.size();) {
            std::size_t m = util::find_either(value, k, '<', '"');
            if (m == std::string_view::npos) m = value.size();
            out.append(value.substr(k, m - k));
            if (m < value.size()) out.append(value[m] == '<' ? "&lt;" : "&quot;");
            k = m + 1;
        }
        out.push_back('"');
    }
    out.append(closed ? "/>" : ">");
    return out;
}

}  // namespace

std::optional<std::size_t> find_tag_end(std::string_view s) {
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {
            // A quoted value (a picture's data URI is megabytes) is passed in one search.
            i = s.find(c, i + 1);
            if (i == std::string_view::npos) return std::nullopt;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::nullopt;
}

std::string normalize_markup(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 64);
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = util::find_either(s, i, '&', '<');
        if (j == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, j - i));
        if (s[j] == '&') {
            std::size_t semi = s.find(';', j + 1);
            std::size_t len = semi == std::string_view::npos ? 0 : semi - j - 1;
            if (semi != std::string_view::npos && len >= 1 && len <= 11) {
                std::string_view name = s.substr(j + 1, len);
                if (name.front() == '#' || in(name, {"amp", "lt", "gt", "quot", "apos"})) {
                    out.append(s.substr(j, len + 2));
                } else {
                    auto e = std::find_if(kEntities.begin(), kEntities.end(),
                                          [&](const Entity& x) { return x.name == name; });
                    if (e != kEntities.end()) out.append(e->utf8);
                    else out.append("&amp;").append(name).push_back(';');
                }
                i = semi + 1;
            } else {
                out.append("&amp;");
                i = j + 1;
            }
            continue;
        }
        // A "<" that cannot begin markup (not followed by a letter, "/", "!"
        // or "?") is text: "温度<5℃，湿度>80%" must not swallow the body.
        char next = j + 1 < s.size() ? s[j + 1] : '\0';
        if (!(is_alpha(next) || next == '/' || next == '!' || next == '?')) {
            out.append("&lt;");
            i = j + 1;
            continue;
        }
        if (s.substr(j, 4) == "<!--") {
            std::size_t end = s.find("-->", j + 4);
            std::size_t stop = end == std::string_view::npos ? s.size() : end + 3;
            out.append(s.substr(j, stop - j));
            i = stop;
            continue;
        }
        auto len = find_tag_end(s.substr(j));
        if (!len) {
            out.append("&lt;");
            i = j + 1;
            continue;
        }
        std::string_view tag = s.substr(j, *len);
        std::string name = tag_name(tag, true);
        if (name.empty()) {
            out.append(tag);  // end tags, declarations
        } else {
            std::string start = xml_start_tag(tag);
            if (std::find(kVoid.begin(), kVoid.end(), name) != kVoid.end() && !self_closed(start))
                start = std::string(without_closers(start)) + "/>";
            out.append(start);
        }
        i = j + *len;
    }
    return out;
}

RepairedMarkup balance_tags(std::string_view s) {
    RepairedMarkup r;
    std::string& out = r.text;
    out.reserve(s.size() + 64);
    std::vector<std::string> stack;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = s.find('<', i);
        if (j == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, j - i));
        if (s.substr(j, 4) == "<!--") {
            std::size_t end = s.find("-->", j + 4);
            std::size_t stop = end == std::string_view::npos ? s.size() : end + 3;
            out.append(s.substr(j, stop - j));
            i = stop;
            continue;
        }
        auto len = find_tag_end(s.substr(j));
        if (!len) {
            out.append(s.substr(j));
            break;
        }
        std::string_view tag = s.substr(j, *len);
        i = j + *len;
        std::size_t k = 0;
        while (k < tag.size() && tag[k] == '<') ++k;
        char first = k < tag.size() ? tag[k] : '\0';
        std::string name = tag_name(tag, false);
        if (first == '!' || first == '?' || self_closed(tag) || name.empty()) {
            out.append(tag);
            continue;
        }
        if (first == '/') {
            auto it = std::find(stack.rbegin(), stack.rend(), name);
            if (it == stack.rend()) {
                ++r.mismatches;
                continue;
            }
            std::size_t keep = static_cast<std::size_t>(stack.rend() - it) - 1;
            while (stack.size() > keep + 1) {
                out += "</" + stack.back() + ">";
                ++r.mismatches;
                stack.pop_back();
            }
            stack.pop_back();
            out.append(tag);
            continue;
        }
        if (name == "tr" && on_stack(stack, {"tr", "td", "th"})) {
            close_implied(stack, out, r.mismatches, {"table", "tbody", "thead", "tfoot"},
                          {"p", "span", "strong", "b", "em", "i", "u", "s", "mark", "a", "sub", "sup", "code", "td",
                           "th", "tr", "li", "ul", "ol"});
        } else if ((name == "td" || name == "th") && on_stack(stack, {"td", "th"})) {
            close_implied(stack, out, r.mismatches, {"tr"},
                          {"p", "span", "strong", "b", "em", "i", "u", "s", "mark", "a", "sub", "sup", "code", "td",
                           "th", "li", "ul", "ol"});
        } else if (name == "li") {
            auto it = std::find_if(stack.rbegin(), stack.rend(),
                                   [](const std::string& n) { return n == "ul" || n == "ol" || n == "li"; });
            if (it != stack.rend() && *it == "li")
                close_implied(stack, out, r.mismatches, {"ul", "ol"},
                              {"p", "span", "strong", "b", "em", "i", "u", "s", "mark", "a", "sub", "sup", "code",
                               "li"});
        }
        stack.push_back(name);
        out.append(tag);
    }
    while (!stack.empty()) {
        out += "</" + stack.back() + ">";
        ++r.mismatches;
        stack.pop_back();
    }
    return r;
}

RepairedMarkup repair_markup(std::string_view html) { return balance_tags(normalize_markup(html)); }

}  // namespace telka_desktop_lib::store::word

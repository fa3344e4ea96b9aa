/*
 * Turns a model's free-form reply into a tree of outline nodes, and builds text from outlines and
 * tender lines. A reply is cut down to its JSON object, read into raw nodes that keep title and
 * weight untyped, then converted into nodes with cleaned titles, numeric weights and limited
 * depth. Malformed JSON fails the whole reply, while a node without a usable title is merely
 * dropped. The remaining functions work on their arguments alone: an excerpt of relevant lines,
 * outline and heading labels for units, and a rewrite of HTML heading levels.
 */
#include "store/longgen/outline_reply.hpp"

#include <cstdlib>

#include "store/bid/gen.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::longgen {

namespace json = ipc::json;

namespace {

// Reads one node and calls parse_raw_node for its children, which calls back here for each
// element. Title and weight are stored as plain JSON values, so an unexpected type there is
// settled during conversion and does not fail the parse.
Status read_raw(json::Reader& r, RawNode& n) {
    if (r.peek() != '{') return r.invalid_type("struct RawNode");
    VORLA_CHECK(r.object_begin());
    bool seen_title = false, seen_weight = false, seen_children = false;
    std::string key;
    for (bool first = true;; first = false) {
        VORLA_TRY(bool more, r.object_next_key(first, key));
        if (!more) break;
        // "children" and "sections" share one flag, so an object holding both is rejected as
        // having a duplicate field.
        bool* seen = nullptr;
        if (key == "title") seen = &seen_title;
        else if (key == "weight") seen = &seen_weight;
        else if (key == "children" || key == "sections") seen = &seen_children;
        if (!seen) {
            // The value of an unknown key still has to be consumed, or the reader would not stand
            // at the next key.
            VORLA_CHECK(r.skip_value());
            continue;
        }
        if (*seen) return r.fail_after_key("duplicate field `" + key + "`");
        *seen = true;
        if (key == "title") VORLA_CHECK(json::read_value(r, n.title));
        else if (key == "weight") VORLA_CHECK(json::read_value(r, n.weight));
        else if (r.peek() == 'n') VORLA_CHECK(r.skip_value());  // null children: none
        else VORLA_CHECK(parse_raw_node(r, n.children));
    }
    r.object_end();
    return {};
}

// Accepts a number or numeric text, and falls back to 1.0 for anything else. "30%" gives 30, not
// 0.3, so the percent sign is dropped without scaling.
double raw_weight(const nlohmann::json& w) {
    if (w.is_number()) return w.get<double>();
    if (!w.is_string()) return 1.0;
    std::string s = util::trim_ws_copy(w.get<std::string>());
    while (!s.empty() && s.back() == '%') s.pop_back();
    if (s.empty()) return 1.0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The whole text must be numeric: "30 points" stops early and counts as 1.0.
    if (end != s.c_str() + s.size()) return 1.0;
    return v;
}

// Shared by the chapter and section replies, which differ in key, depth limit and messages. Other
// top-level keys are skipped, while a missing or repeated key is an error.
Result<std::vector<OutlineNode>> parse_reply(std::string_view reply, std::string_view key, int limit,
                                             const char* parse_prefix, const char* empty_text) {
    // obj is a view into reply. Extraction stays outside the lambda below, so parse_prefix is
    // added just to errors from reading the JSON.
    VORLA_TRY(std::string_view obj, extract_json_object(reply));
    json::Reader r(obj);
    std::vector<RawNode> raw;
    auto read = [&]() -> Status {
        if (r.peek() != '{') return r.invalid_type("a map");
        VORLA_CHECK(r.object_begin());
        bool seen = false;
        std::string k;
        for (bool first = true;; first = false) {
            VORLA_TRY(bool more, r.object_next_key(first, k));
            if (!more) break;
            if (k != key) {
                VORLA_CHECK(r.skip_value());
                continue;
            }
            if (seen) return r.fail_after_key("duplicate field `" + k + "`");
            seen = true;
            VORLA_CHECK(parse_raw_node(r, raw));
        }
        r.object_end();
        if (!seen) return r.fail("missing field `" + std::string(key) + "`");
        return r.finish();
    };
    if (auto st = read(); !st.ok()) return err(parse_prefix + st.error());
    std::vector<OutlineNode> out;
    for (const auto& n : raw)
        if (auto node = to_outline_node(n, 0, limit)) out.push_back(std::move(*node));
    // Reached with an empty array as well as when every top-level node was dropped for its title.
    if (out.empty()) return err(empty_text);
    return out;
}

}  // namespace

Status parse_raw_node(json::Reader& r, std::vector<RawNode>& out) {
    if (r.peek() != '[') return r.invalid_type("a sequence");
    VORLA_CHECK(r.array_begin());
    std::size_t n = 0;
    for (bool first = true;; first = false) {
        VORLA_TRY(bool more, r.array_next(first));
        if (!more) break;
        RawNode node;
        VORLA_CHECK(read_raw(r, node));
        out.push_back(std::move(node));
        // Counts the elements of this array for array_end; out.size() would not do, since nodes
        // are appended to whatever out already holds.
        ++n;
    }
    return r.array_end(n);
}

// Takes everything from the first opening brace to the last closing one, which strips prose or
// code fences around the object. The result points into reply, so reply must outlive it.
Result<std::string_view> extract_json_object(std::string_view reply) {
    auto open = reply.find('{');
    if (open == std::string_view::npos) return err("模型没有返回 JSON");
    auto close = reply.rfind('}');
    if (close == std::string_view::npos || close < open) return err("模型没有返回 JSON");
    return reply.substr(open, close - open + 1);
}

// Returns nothing when the title is null or empty after cleaning, and the node's children are lost
// with it. A title that is not a string is used in its JSON form, so the number 3 becomes "3".
std::optional<OutlineNode> to_outline_node(const RawNode& raw, int depth, int limit) {
    if (raw.title.is_null()) return std::nullopt;
    std::string title = raw.title.is_string() ? raw.title.get<std::string>() : raw.title.dump();
    title = clean_title(title);
    if (title.empty()) return std::nullopt;
    OutlineNode n;
    n.title = util::take_chars(title, 40);
    n.weight = raw_weight(raw.weight);
    // The root has depth 0, so a limit of 1 keeps no children and a limit of 2 keeps one level of
    // them.
    if (depth + 1 < limit)
        for (const auto& c : raw.children)
            if (auto child = to_outline_node(c, depth + 1, limit)) n.children.push_back(std::move(*child));
    return n;
}

Result<std::vector<OutlineNode>> parse_chapters_reply(std::string_view reply) {
    return parse_reply(reply, "chapters", 1, "章节 JSON 解析失败：", "模型返回的章节为空");
}

Result<std::vector<OutlineNode>> parse_sections_reply(std::string_view reply) {
    return parse_reply(reply, "sections", 2, "细纲 JSON 解析失败：", "模型返回的细纲为空");
}

// Picks the passages that follow heading-like lines containing one of the marks, and joins them up
// to budget characters.
std::string directory_excerpt(const std::vector<clauses::TenderLine>& lines, std::size_t budget) {
    static const char* kMarks[] = {"目录索引", "技术部分", "施工组织设计", "技术标", "技术文件", "编制要求", "技术暗标"};
    std::vector<bool> marked(lines.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto t = util::trim_ws(lines[i].text);
        // Long lines are taken as body text that merely mentions a mark, so they start no passage.
        if (util::utf8_length(t) > 30) continue;
        bool hit = false;
        for (const char* m : kMarks)
            if (t.find(m) != std::string_view::npos) hit = true;
        if (!hit) continue;
        // Marks the hit and the 18 lines after it: a hit at index 10 covers 10 to 28. Overlapping
        // passages merge, because flags are set and not text copied.
        for (std::size_t k = i; k < lines.size() && k < i + 19; ++k) marked[k] = true;
    }
    std::string out;
    std::size_t collected = 0;
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!marked[i]) continue;
        auto t = util::trim_ws(lines[i].text);
        if (t.empty()) continue;
        std::string piece = util::take_chars(t, 200);
        std::size_t n = util::utf8_length(piece);
        // Stops at the first line that does not fit instead of trying shorter ones later, so the
        // excerpt has no hidden gaps. Newlines and ellipsis lines are not counted.
        if (collected + n > budget) break;
        // Marks a jump between kept lines. A skipped blank line counts as a jump too, because last
        // moves only on lines that are written.
        if (last && *last + 1 != i) out += "……\n";
        out += piece;
        out += '\n';
        collected += n;
        last = i;
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

namespace {
// Drops the last part of a dotted number: "3.2.1" gives "3.2", and "3" stays as it is.
std::string number_head(const std::string& number) {
    auto dot = number.rfind('.');
    return dot == std::string::npos ? number : number.substr(0, dot);
}
std::string joined(const std::string& number, const std::string& title) {
    return number.empty() ? title : number + " " + title;
}
}  // namespace

// Lists one chapter's units in their given order, leaving out units without a section title.
// Leaves 2.1.1 and 2.1.2 of one section come out as a "2.1" line followed by two indented lines.
std::string chapter_outline_text(const std::vector<LongGenUnitSpec>& units, std::int64_t chapter_idx) {
    std::string out;
    std::optional<std::string> last_section;
    for (const auto& u : units) {
        if (u.chapter_idx != chapter_idx || u.section_title.empty()) continue;
        if (!u.leaf_title.empty()) {
            // The section line is written when the title differs from the last one written this
            // way, so leaves of a section should stand together in units.
            if (!last_section || *last_section != u.section_title) {
                out += joined(number_head(u.number), u.section_title) + "\n";
                last_section = u.section_title;
            }
            out += "  " + joined(u.number, u.leaf_title) + "\n";
        } else {
            out += joined(u.number, u.section_title) + "\n";
        }
    }
    return out;
}

// Siblings share the chapter and the section title; the unit itself is excluded by its index, not
// by its title.
std::vector<std::string> sibling_labels(const std::vector<LongGenUnitSpec>& units, const LongGenUnitSpec& unit) {
    std::vector<std::string> out;
    for (const auto& u : units)
        if (u.chapter_idx == unit.chapter_idx && u.unit_idx != unit.unit_idx && u.section_title == unit.section_title)
            out.push_back(unit_label(u));
    return out;
}

std::string heading_path(const LongGenUnitSpec& u) {
    std::string out = u.chapter_title;
    if (!u.section_title.empty()) {
        std::string no;
        // A unit's number belongs to its deepest heading. Without a leaf it is the section's own;
        // with one, the section's number is the part before the last dot, so "2.1.3" gives "2.1"
        // for the section and stays whole for the leaf.
        if (u.leaf_title.empty()) no = u.number;
        else if (auto dot = u.number.rfind('.'); dot != std::string::npos) no = u.number.substr(0, dot);
        out += " > " + no + " " + u.section_title;
    }
    if (!u.leaf_title.empty()) out += " > " + u.number + " " + u.leaf_title;
    return out;
}

// Turns h1 to h4 tags into h5 and keeps slash and attributes, so <H2 class="x"> becomes <h5
// class="x">. Existing h5 and h6 tags do not match.
std::string demote_headings(std::string_view html) {
    // Compiled once, on the first call. If that fails, the HTML is returned unchanged.
    static const auto re = util::Regex::compile(R"((?i)<(/?)h[1-4](\b[^>]*)?>)");
    if (!re.ok()) return std::string(html);
    return re->replace_all_with(html, [&](const util::RegexMatch& m) {
        return "<" + std::string(m.str(html, 1)) + "h5" + std::string(m.str(html, 2)) + ">";
    });
}

}  // namespace telka_desktop_lib::store::longgen

/*
 * Reads and writes outline trees as JSON, and proposes chapter lists for the parts of a bid from
 * the tender's text. The JSON half is a pair of mutually recursive readers and writers over
 * OutlineNode. In the other half, suggest trims the tender lines and combines them with the
 * response parts and the scoring items into technical, business, qualification and price lists.
 * The business list is built before the technical one, which leaves out forms the business list
 * already names. Chapter titles are numbered from their position in the finished list, so
 * filtering comes before numbering.
 */
#include "store/bid/outline.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "json/json_write.hpp"
#include "store/bid/titles.hpp"
#include "store/records/parse.hpp"
#include "store/rules/patterns.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store {

// ---- OutlineNode ---------------------------------------------------------------

namespace outline {
// Matching is exact and case-sensitive. An unknown key maps to Ignore, whose value read_node
// skips, so extra fields do not make an outline unreadable.
NodeField outline_node_field(std::string_view key) {
    if (key == "title") return NodeField::Title;
    if (key == "weight") return NodeField::Weight;
    if (key == "pages") return NodeField::Pages;
    if (key == "locked") return NodeField::Locked;
    if (key == "children") return NodeField::Children;
    return NodeField::Ignore;
}
}  // namespace outline

namespace longgen {

namespace {

namespace json = ipc::json;

Status read_nodes(json::Reader& r, std::vector<OutlineNode>& out);

// Fields may come in any order, but a repeated one is an error. Only the title is required; an
// absent field leaves the node's default in place.
Status read_node(json::Reader& r, OutlineNode& n) {
    if (r.peek() != '{') return r.invalid_type("struct OutlineNode");
    VORLA_CHECK(r.object_begin());
    bool seen[5] = {false, false, false, false, false};
    const char* names[5] = {"title", "weight", "pages", "locked", "children"};
    std::string key;
    for (bool first = true;; first = false) {
        VORLA_TRY(bool more, r.object_next_key(first, key));
        if (!more) break;
        auto f = outline::outline_node_field(key);
        if (f == outline::NodeField::Ignore) {
            VORLA_CHECK(r.skip_value());
            continue;
        }
        // The enum value indexes both seen and names, so Title to Children must stay 0 to 4 in
        // this order. The title check after the loop relies on index 0 as well.
        int k = static_cast<int>(f);
        if (seen[k]) return r.fail_after_key(std::string("duplicate field `") + names[k] + "`");
        seen[k] = true;
        switch (f) {
            case outline::NodeField::Title: VORLA_CHECK(json::read_value(r, n.title)); break;
            case outline::NodeField::Weight: VORLA_CHECK(json::read_value(r, n.weight)); break;
            case outline::NodeField::Pages: VORLA_CHECK(json::read_value(r, n.pages)); break;
            case outline::NodeField::Locked: VORLA_CHECK(json::read_value(r, n.locked)); break;
            case outline::NodeField::Children: VORLA_CHECK(read_nodes(r, n.children)); break;
            case outline::NodeField::Ignore: break;
        }
    }
    r.object_end();
    if (!seen[0]) return r.fail("missing field `title`");
    return {};
}

Status read_nodes(json::Reader& r, std::vector<OutlineNode>& out) {
    if (r.peek() != '[') return r.invalid_type("a sequence");
    VORLA_CHECK(r.array_begin());
    size_t n = 0;
    for (bool first = true;; first = false) {
        VORLA_TRY(bool more, r.array_next(first));
        if (!more) break;
        OutlineNode node;
        // Each node reads its children through this same function, so nesting follows the input. A
        // failure returns at once, with the nodes before it already in the output vector.
        VORLA_CHECK(read_node(r, node));
        out.push_back(std::move(node));
        ++n;
    }
    return r.array_end(n);
}

void write_nodes(json::Writer& w, const std::vector<OutlineNode>& nodes);

void write_node(json::Writer& w, const OutlineNode& n) {
        w.begin_object();
        w.key("title");
        w.value(n.title);
        w.key("weight");
        // JSON has no notation for NaN or infinity, so such a number is written as null to keep
        // the document valid.
        if (std::isfinite(n.weight)) w.raw(json::format_f64(n.weight)); else w.null();
        w.key("pages");
        if (std::isfinite(n.pages)) w.raw(json::format_f64(n.pages)); else w.null();
        w.key("locked");
        w.value(n.locked);
        w.key("children");
        write_nodes(w, n.children);
        w.end_object();
}

void write_nodes(json::Writer& w, const std::vector<OutlineNode>& nodes) {
    w.begin_array();
    for (const auto& n : nodes) write_node(w, n);
    w.end_array();
}

}  // namespace

Result<std::vector<OutlineNode>> read_outline_nodes(std::string_view text) {
    json::Reader r(text);
    std::vector<OutlineNode> out;
    VORLA_CHECK(read_nodes(r, out));
    VORLA_CHECK(r.finish());
    return out;
}

// Serialises the parsed value and reads the text again, so both entry points apply the same field
// rules.
Result<std::vector<OutlineNode>> read_outline_nodes_value(const nlohmann::json& value) {
    std::string text = value.dump();
    json::Reader r(text, json::Source::Value);
    std::vector<OutlineNode> out;
    VORLA_CHECK(read_nodes(r, out));
    VORLA_CHECK(r.finish());
    return out;
}

Status vorla_json_read(json::Reader& r, OutlineNode& n) { return read_node(r, n); }
void vorla_json_write(json::Writer& w, const OutlineNode& n) { write_node(w, n); }

std::string write_outline_nodes(const std::vector<OutlineNode>& nodes) {
    json::Writer w;
    write_nodes(w, nodes);
    return std::move(w).take();
}

}  // namespace longgen

// ---- outline suggestion ----------------------------------------------------------

namespace outline {

VORLA_JSON_DEFINE_WRITE(Suggestion, "Suggestion", json::req("technical", &Suggestion::technical),
                        json::req("business", &Suggestion::business),
                        json::req("qualification", &Suggestion::qualification),
                        json::req("technicalIds", &Suggestion::technical_ids),
                        json::req("price", &Suggestion::price))

namespace {
// Lengths are counted in bytes, not characters: the full-width marker has four characters of three
// bytes each, so 12 bytes are cut. Each loop also removes a marker that is repeated.
std::string strip_ru_you_suffixes(std::string t) {
    while (t.ends_with("（如有）")) t.resize(t.size() - std::string_view("（如有）").size());
    while (t.ends_with("(如有)")) t.resize(t.size() - std::string_view("(如有)").size());
    return t;
}
// The list suggest falls back on when the tender yields fewer than two qualification entries.
const std::vector<std::string>& standard_qualification() {
    static const std::vector<std::string> v = {"营业执照", "企业资质证书、安全生产许可证", "财务状况（审计报告）",
                                               "依法缴纳税收和社会保障资金证明", "类似项目业绩", "项目经理及主要人员",
                                               "信用记录", "其他资格证明文件"};
    return v;
}
}  // namespace

// Reduces a form title to its bare name, for example "投标函（格式）：" to "投标函". The format marker is
// removed wherever it occurs, while punctuation and a trailing note are cut only at the end. The
// result can be empty, so callers test for that.
std::string strip_format_suffix(std::string_view title) {
    std::string t = util::replace_all(title, "（格式）", "");
    t = util::replace_all(t, "(格式)", "");
    t = squeeze_ws(t);
    while (true) {
        bool cut = false;
        for (std::string_view e : {":", ";", "。", "：", "；"})
            if (t.ends_with(e)) {
                t.resize(t.size() - e.size());
                cut = true;
            }
        // Another pass is needed because one cut can expose a mark already tested: in "投标函。：" the
        // first pass removes the colon and the second the full stop.
        if (!cut) break;
    }
    if (auto m = patterns::outline::trailing_note().find(t)) t.resize(m->start());
    return util::trim_ws_copy(t);
}

// Takes off an existing chapter prefix before adding the new one, so a numbered title does not
// carry two. The titles "营业执照" and "信用记录" become "第1章 营业执照" and "第2章 信用记录".
std::vector<std::string> number_chapters(const std::vector<std::string>& titles) {
    std::vector<std::string> out;
    for (size_t i = 0; i < titles.size(); ++i)
        out.push_back("第" + std::to_string(i + 1) + "章 " + gen::strip_chapter_prefix(titles[i]));
    return out;
}

// Finds a short line naming the business part with an index heading within the eight lines after
// it, then collects the names from the table below. Without such a heading the result is empty.
std::vector<std::string> business_index_rows(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::optional<size_t> header;
    for (size_t i = 0; i < lines.size() && !header; ++i) {
        if (!util::contains(lines[i], "商务部分") || util::utf8_length(lines[i]) > 16) continue;
        for (size_t j = i + 1; j < lines.size() && j <= i + 8; ++j)
            if (util::contains(lines[j], "目录索引表") || lines[j] == "目录") {
                header = j;
                break;
            }
    }
    if (!header) return out;
    auto re = util::Regex::compile(R"(^\|\s*(\d+(?:\.\d+)?)\s*\|\s*([^|]+?)\s*\|)");
    if (!re) return out;
    bool matched_any = false;
    size_t examined = 0;
    for (size_t i = *header + 1; i < lines.size(); ++i) {
        const auto& l = lines[i];
        auto m = re->find(l);
        if (!m) {
            if (!matched_any) {
                // Up to four lines that are not numbered rows, such as a caption, the column heads
                // and the rule under them, may stand before the first numbered row; the fifth ends
                // the search.
                if (++examined >= 5) break;
                continue;
            }
            // Once rows have been found, another table line without a number is passed over, and
            // the first line outside the table ends it.
            if (l.substr(0, 1) == "|") continue;
            break;
        }
        if (!matched_any && examined >= 5) break;
        matched_any = true;
        // A number such as 1.1 marks a sub-item of a row, not a chapter of its own.
        if (util::contains(m->str(l, 1), ".")) continue;
        std::string name = strip_format_suffix(strip_ru_you_suffixes(std::string(m->str(l, 2))));
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

namespace {

// Looks for a line about the composition of the bid documents and takes the run of list items that
// follows it. If the run does not look like a list of titles, the search goes on with the next
// such line.
std::vector<std::string> composition_entries(const std::vector<std::string>& lines) {
    const auto& re = patterns::outline::composition_item();
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        if (!((util::contains(l, "文件构成") || util::contains(l, "文件组成")) && (util::contains(l, "响应") || util::contains(l, "投标"))))
            continue;
        size_t j = i + 1;
        while (j < lines.size() && !re.test(lines[j])) ++j;
        if (j >= lines.size()) continue;
        // The first item may hold nothing but words that the stripping removes. It is then
        // skipped, and the list has to go on directly on the next line.
        if (strip_format_suffix(re.find(lines[j])->str(lines[j], 1)).empty()) {
            ++j;
            if (j >= lines.size() || !re.test(lines[j])) continue;
        }
        std::vector<std::string> entries;
        for (; j < lines.size(); ++j) {
            auto m = re.find(lines[j]);
            if (!m) break;
            std::string name = strip_format_suffix(m->str(lines[j], 1));
            if (!name.empty()) entries.push_back(name);
        }
        // At least two names, each of 24 characters or fewer and free of commas and full stops.
        // This separates a list of titles from numbered sentences.
        bool ok = entries.size() >= 2;
        for (const auto& e : entries)
            if (util::utf8_length(e) > 24 || util::contains_any(e, {",", "，", "。"})) ok = false;
        if (ok) return entries;
    }
    return {};
}

}  // namespace

namespace {

// The test asks whether a sealing line contains the title, not the reverse, so a title must appear
// there word for word.
bool sealed_with_price(const std::vector<std::string>& sealed, const std::string& title) {
    return std::any_of(sealed.begin(), sealed.end(), [&](const std::string& s) { return util::contains(s, title); });
}

// Keeps the lines that ask for separate sealing or binding and also mention the quotation.
// business_outline drops the titles named in them, and price_outline takes in the business and
// qualification forms among those.
std::vector<std::string> sealed_price_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> sealed;
    for (const auto& l : lines)
        if (util::contains_any(l, {"单独密封", "另行密封", "单独封装", "单独装订"}) && util::contains(l, "报价")) sealed.push_back(l);
    return sealed;
}

// Titles once each, in order (by their form key).
void push_once(std::vector<std::string>& out, std::set<std::string>& seen, const std::string& title) {
    // Of titles sharing a key the first spelling is kept, and a title whose key comes out empty is
    // dropped.
    std::string key = formtpl::form_key(title);
    if (!key.empty() && seen.insert(key).second) out.push_back(title);
}

}  // namespace

// Tries its sources in order and takes the first that gives two candidates: the tender's own index
// table, the forms of the format chapter, then a composition list. A single remaining form is the
// last resort. The candidates are then filtered and numbered, and an empty result means no
// business list could be formed.
std::vector<std::string> business_outline(const std::vector<std::string>& lines,
                                          const std::vector<formtpl::ResponsePart>& parts) {
    using formtpl::FormKind;
    const auto sealed = sealed_price_lines(lines);
    auto index = business_index_rows(lines);
    bool index_test = !index.empty();
    std::vector<std::string> cand;
    bool from_forms = false;  // the forms' volumes are known: no title test for technical words
    if (index.size() >= 2) cand = index;
    // The format chapter's forms, as the tender's structure gives them: every volume's
    // but the price forms' and the technical plans'.
    if (cand.size() < 2) {
        // A qualification volume of two forms or more is the qualification list's, not the business list's.
        std::size_t qualification = 0;
        for (const auto& p : parts) qualification += p.kind == FormKind::Qualification;
        cand.clear();
        for (const auto& p : parts)
            if (p.kind == FormKind::Business || (p.kind == FormKind::Qualification && qualification < 2))
                cand.push_back(p.title);
        from_forms = cand.size() >= 2;
    }
    // The format chapter's forms are its price forms and one other ("报价一览表", "报价明细表", "资格声明函"): that
    // one is the business bid's only chapter, unless a composition list names more. Without it the business bid
    // would have nothing to write and could not be exported.
    std::vector<std::string> sole;
    if (!index_test && cand.size() == 1 && parts.size() >= 2) sole = cand;
    if (cand.size() < 2) cand = composition_entries(lines);
    // With two price forms and "资格声明函", the forms give one candidate, which is held in sole. If no
    // composition list replaces it, it comes back here and ends up as "第1章 资格声明函".
    if (cand.size() < 2 && !sole.empty()) cand = sole, from_forms = true;
    if (cand.size() < 2 && sole.empty()) cand.clear();
    std::vector<std::string> kept;
    std::set<std::string> seen;
    for (const auto& t : cand) {
        if (!index_test && !from_forms && util::contains_any(t, {"技术", "服务方案", "实施方案"})) continue;
        // Forms already carry a kind that has left out the price forms, so the word tests apply
        // only to other sources. The sealing test below applies to all of them.
        if (!from_forms && util::contains_any(t, {"报价", "开标一览表"})) continue;
        if (sealed_with_price(sealed, t)) continue;
        if (!from_forms && util::contains_any(t, {"质疑", "投诉"})) continue;
        push_once(kept, seen, t);
    }
    // Filtering can shrink the list again. A single chapter is accepted only when the sole-form
    // case was recognised above.
    if (kept.size() < (sole.empty() ? 2u : 1u)) return {};
    return number_chapters(kept);
}

// Price forms come in whatever the sealing lines say; business and qualification forms only when a
// sealing line names them. The order of the parts is kept.
std::vector<std::string> price_outline(const std::vector<std::string>& lines, const std::vector<formtpl::ResponsePart>& parts) {
    const auto sealed = sealed_price_lines(lines);
    std::vector<std::string> kept;
    std::set<std::string> seen;
    for (const auto& p : parts)
        if (p.kind == formtpl::FormKind::Price ||
            ((p.kind == formtpl::FormKind::Business || p.kind == formtpl::FormKind::Qualification) &&
             sealed_with_price(sealed, p.title)))
            push_once(kept, seen, p.title);
    return number_chapters(kept);
}

bool is_technical_item(const gen::PlanItem& item) {
    auto range = parse::parse_score_text(item.score);
    // An item without a maximum score, or with one that is not above zero, is no technical item;
    // the negated comparison rejects NaN too.
    if (!range.max || !(*range.max > 0)) return false;
    return !util::contains_any(item.title, {"价格", "报价", "商务", "业绩", "信誉", "财务", "资质", "保证金", "付款"});
}

Suggestion suggest(const std::vector<clauses::TenderLine>& tender, const std::vector<gen::PlanItem>& items) {
    return suggest(tender, formtpl::response_parts(tender), items);
}

namespace {

// Returns the highest similarity between the title and the chapters so far, or 0 when there are
// none. Chapter numbers are stripped first so that they do not affect the score.
double best_match(const std::vector<std::string>& chapters, const std::string& title) {
    std::string canon = coverage::canonical_title(title);
    auto grams = coverage::title_ngrams(canon);
    double best = 0;
    for (const auto& ch : chapters) {
        std::string cc = coverage::canonical_title(gen::strip_chapter_prefix(ch));
        best = std::max(best, gen::match_score(canon, grams, cc, coverage::title_ngrams(cc)));
    }
    return best;
}

}  // namespace

Suggestion suggest(const std::vector<clauses::TenderLine>& tender, const std::vector<formtpl::ResponsePart>& parts,
                   const std::vector<gen::PlanItem>& items) {
    using formtpl::FormKind;
    Suggestion s;
    std::vector<std::string> lines;
    for (const auto& l : tender) lines.push_back(util::trim_ws_copy(l.text));
    std::vector<const gen::PlanItem*> tech;
    for (const auto& it : items)
        if (is_technical_item(it)) tech.push_back(&it);
    s.business = business_outline(lines, parts);
    s.price = price_outline(lines, parts);
    std::set<std::string> business_names;
    for (const auto& b : s.business) business_names.insert(gen::strip_chapter_prefix(b));

    // The technical volume's forms and the technical plans the format chapter prescribes
    // ("供应商需根据磋商文件制定的《服务方案》"): chapters of the technical bid whether or not
    // they have blanks to fill.
    std::vector<std::string> tech_parts;
    std::set<std::string> tech_seen;
    for (const auto& p : parts) {
        if (p.kind != FormKind::Technical) continue;
        std::string t = strip_format_suffix(p.title);
        // Both sides are compared without chapter number or format marker. A form already in the
        // business list is thus not offered again as a technical chapter.
        if (t.empty() || business_names.count(t)) continue;
        push_once(tech_parts, tech_seen, t);
    }
    if (!tech.empty() || !tech_parts.empty()) {
        s.technical.push_back("第1章 项目理解与总体技术方案");
        for (const auto* it : tech)
            if (best_match(s.technical, it->title) < 0.6)
                s.technical.push_back("第" + std::to_string(s.technical.size() + 1) + "章 " +
                                      util::take_chars(util::trim_ws(it->title), 24));
        for (const auto& t : tech_parts)
            if (tech.empty() || best_match(s.technical, t) < 0.6)
                s.technical.push_back("第" + std::to_string(s.technical.size() + 1) + "章 " + t);
    }
    // Covers every technical item, including those that matched an existing chapter and got none
    // of their own.
    for (const auto* it : tech) s.technical_ids.push_back(it->id);

    std::vector<std::string> qual;
    std::set<std::string> qual_seen;
    for (const auto& p : parts)
        if (p.kind == FormKind::Qualification) push_once(qual, qual_seen, p.title);
    // Fewer than two qualification forms are discarded in favour of a numbered table in the
    // tender. A main row mentioning "资格" opens the section, its sub-rows supply the names, and the
    // next main row closes it: after "| 1 | 资格审查 |" the rows 1.1 and 1.2 are taken and row 2 stops
    // the scan.
    if (qual.size() < 2) {
        qual.clear();
        auto re = util::Regex::compile(R"(^\|\s*(\d+)(\.\d+)?\s*\|\s*([^|]+?)\s*\|)");
        std::optional<std::string> open;
        if (re) {
            for (const auto& l : lines) {
                auto m = re->find(l);
                if (!m) continue;
                std::string main(m->str(l, 1));
                if (!m->has(2)) {
                    if (open) break;
                    if (util::contains(m->str(l, 3), "资格")) open = main;
                    continue;
                }
                if (open && main == *open) {
                    std::string name = strip_format_suffix(strip_ru_you_suffixes(std::string(m->str(l, 3))));
                    if (!name.empty()) qual.push_back(name);
                }
            }
        }
    }
    if (qual.size() < 2) qual = standard_qualification();
    s.qualification = number_chapters(qual);
    return s;
}

// Adds a chapter for each selected item that the outline has no place for. Items are planned one
// at a time against the outline as it stands, so a chapter added for one item is there when the
// next is placed. With five chapters, the first unplaced item gets number 6.
std::vector<std::string> append_for_items(std::vector<std::string> outline, const std::vector<gen::PlanItem>& selected) {
    for (const auto& it : selected) {
        auto plan = gen::build_gen_plan(outline, {it});
        if (plan.unplaced.empty()) continue;
        auto t = util::trim_ws(it.title);
        std::string n = std::to_string(outline.size() + 1);
        if (t.empty())
            outline.push_back("第" + n + "章 补充响应");
        else
            outline.push_back("第" + n + "章 " + util::take_chars(t, 24) + "响应");
    }
    return outline;
}

// Writes an array of objects holding only a title, the one field read_node requires, so
// read_outline_nodes accepts this form.
std::string write_title_list(const std::vector<std::string>& titles) {
    ipc::json::Writer w;
    w.begin_array();
    for (const auto& t : titles) {
        w.begin_object();
        w.key("title");
        w.value(t);
        w.end_object();
    }
    w.end_array();
    return std::move(w).take();
}

}  // namespace outline

}  // namespace telka_desktop_lib::store

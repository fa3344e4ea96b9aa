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

// ---- response parts ------------------------------------------------------------

namespace formtpl {

namespace {

std::string clean_line(std::string_view t) {
    auto s = util::trim_ws(t);
    while (!s.empty() && s.front() == '#') s.remove_prefix(1);
    return util::trim_ws_copy(s);
}

// 一..九, 十, 十N, N十, N十M: the numbers 1 to 99.
std::optional<int> numeral_value(std::string_view text) {
    static const std::string_view kDigits[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
    std::vector<int> run;  // 1..9 digits, 10 for 十
    size_t i = 0;
    while (i < text.size()) {
        bool hit = false;
        for (int d = 0; d < 9; ++d)
            if (text.compare(i, kDigits[d].size(), kDigits[d]) == 0) {
                run.push_back(d + 1);
                i += kDigits[d].size();
                hit = true;
                break;
            }
        if (!hit && text.compare(i, 3, "十") == 0) {
            run.push_back(10);
            i += 3;
            hit = true;
        }
        if (!hit) break;
    }
    if (run.size() == 1) return run[0];
    if (run.size() == 2) {
        if (run[0] == 10 && run[1] < 10) return 10 + run[1];
        if (run[0] < 10 && run[1] == 10) return run[0] * 10;
        return std::nullopt;
    }
    if (run.size() == 3 && run[0] < 10 && run[1] == 10 && run[2] < 10) return run[0] * 10 + run[2];
    return std::nullopt;
}

std::string strip_ru_you(std::string t) {
    for (std::string_view suf : {"如有", "（如有）", "(如有)"})
        while (t.ends_with(suf)) t.resize(t.size() - suf.size());
    return t;
}

std::string squeeze(std::string_view s) { return squeeze_ws(s); }

}  // namespace

bool is_title_like(std::string_view text) {
    size_t n = util::utf8_length(text);
    if (n < 1 || n > 24) return false;
    for (std::string_view bad : {",", ";", "。", "，", "；"})
        if (util::contains(text, bad)) return false;
    return true;
}

bool is_toc_line(std::string_view text) {
    if (util::contains(text, "\t") || util::contains(text, "……")) return true;
    auto t = util::trim_ws(text);
    if (t.empty()) return false;
    char last = t.back();
    return last == '-' || (last >= '0' && last <= '9');
}

namespace {

// Buyers write the attachment number in Chinese numerals as often as in digits ("附件一 投标函" to "附件十五").
const util::Regex& numeral_attachment_heading() {
    static const util::Regex re = util::Regex::compile(
        R"re(^附件\s*([一二三四五六七八九十]{1,3})(?:\s*[-－—]\s*(?:\d{1,2}|[一二三四五六七八九十]{1,3}))?\s*[：:、.．]?\s*(\S.*)$)re").value();
    return re;
}

// "投标函格式" is the form 投标函: a trailing 格式 without brackets goes too, when a title is left.
std::string strip_bare_format(std::string t) {
    while (t.ends_with("格式") && util::utf8_length(t) > 3) t.resize(t.size() - std::string_view("格式").size());
    return t;
}

// The squeezed line as a heading: no sentence punctuation, no quotation marks (a reference to a chapter is quoted).
bool heading_text(std::string_view compact) {
    return !util::contains_any(compact, {"，", "。", "；", ",", ";", "“", "”", "\"", "「", "」", "《", "》"});
}

}  // namespace

std::optional<std::pair<int, std::string>> parse_attachment_heading(std::string_view line) {
    if (line.starts_with("|") || is_toc_line(line)) return std::nullopt;
    int num = 0;
    std::string raw;
    if (auto m = patterns::formtpl::attachment_heading().find(line)) {
        num = std::stoi(std::string(m->str(line, 1)));
        raw = m->str(line, 2);
    } else if (auto n = numeral_attachment_heading().find(line)) {
        auto v = numeral_value(n->str(line, 1));
        if (!v) return std::nullopt;
        num = *v;
        raw = n->str(line, 2);
    } else {
        return std::nullopt;
    }
    std::string title = strip_bare_format(outline::strip_format_suffix(raw));
    if (!is_title_like(title)) return std::nullopt;
    return std::make_pair(num, title);
}

std::optional<std::pair<int, std::string>> parse_numbered_form_heading(std::string_view line) {
    if (line.starts_with("|") || is_toc_line(line)) return std::nullopt;
    auto m = patterns::formtpl::digit_item().find(line);
    if (!m) return std::nullopt;
    std::string raw = squeeze(m->str(line, 2));
    if (!heading_text(raw) || util::contains_any(raw, {"：", ":"})) return std::nullopt;
    const bool says_format = raw.ends_with("格式") || raw.ends_with("（格式）") || raw.ends_with("(格式)");
    std::string title = strip_bare_format(outline::strip_format_suffix(strip_ru_you(raw)));
    if (!is_title_like(title) || util::utf8_length(title) < 2 || util::utf8_length(title) > 20) return std::nullopt;
    // Without 格式 the title must end like a form's name, so a numbered sentence of a form's body is no heading.
    static const std::string_view kFormEnds[] = {"函", "书", "表", "证明", "声明", "承诺", "保证金", "资料",
                                                 "材料", "文件", "清单", "说明", "报价", "方案", "单"};
    if (!says_format && std::none_of(std::begin(kFormEnds), std::end(kFormEnds),
                                     [&](std::string_view e) { return title.ends_with(e); }))
        return std::nullopt;
    return std::make_pair(std::stoi(std::string(m->str(line, 1))), title);
}

bool is_format_chapter_heading(std::string_view line) {
    if (is_toc_line(line)) return false;
    std::string compact = squeeze(line);
    if (!heading_text(compact) || util::utf8_length(compact) > 30) return false;
    if (!patterns::outline::format_chapter().test(compact)) return false;
    // The heading ends with 格式, or with one bracketed note after it ("（格式）", "（附件）").
    auto at = compact.rfind("格式");
    std::string_view tail = std::string_view(compact).substr(at + std::string_view("格式").size());
    if (tail.empty()) return true;
    if ((tail.starts_with("（") && tail.ends_with("）")) || (tail.starts_with("(") && tail.ends_with(")"))) return true;
    // "…格式及附件", "…格式与要求": a short joined word, not the rest of a sentence.
    return util::utf8_length(tail) <= 3 && (tail.starts_with("及") || tail.starts_with("与") || tail.starts_with("和"));
}

bool is_chapter_heading_line(std::string_view line) {
    if (is_toc_line(line)) return false;
    std::string compact = squeeze(line);
    return patterns::formtpl::chapter_heading().test(compact) && heading_text(compact) &&
           util::utf8_length(compact) <= 30;
}

std::optional<std::pair<size_t, size_t>> format_chapter_region(const std::vector<std::string>& lines) {
    std::optional<size_t> head;
    for (size_t i = lines.size(); i-- > 0 && !head;) {
        if (is_format_chapter_heading(lines[i])) head = i;
        // "第六章" alone, the chapter's name on the next line.
        else if (i + 1 < lines.size() && patterns::formtpl::chapter_heading().test(squeeze(lines[i])) &&
                 util::utf8_length(squeeze(lines[i])) <= 6 && !is_toc_line(lines[i + 1]) &&
                 is_format_chapter_heading(squeeze(lines[i]) + squeeze(lines[i + 1])))
            head = i + 1;
    }
    if (!head) return std::nullopt;
    size_t rb = *head + 1, re = lines.size();
    for (size_t i = rb; i < lines.size(); ++i)
        if (is_chapter_heading_line(lines[i])) {
            re = i;
            break;
        }
    return std::make_pair(rb, re);
}

std::optional<std::pair<int, std::string>> parse_numeral_heading(std::string_view line) {
    if (line.starts_with("|") || is_toc_line(line)) return std::nullopt;
    auto m = patterns::outline::format_item().find(line);
    if (!m) return std::nullopt;
    auto num = numeral_value(line);
    if (!num) return std::nullopt;
    std::string title = outline::strip_format_suffix(m->str(line, 1));
    if (title.empty() || util::utf8_length(title) >= 25) return std::nullopt;
    for (std::string_view bad : {",", ";", "。", "，", "；"})
        if (util::contains(title, bad)) return std::nullopt;
    return std::make_pair(*num, title);
}

std::string form_key(std::string_view title) {
    std::string t = gen::strip_chapter_prefix(title);
    t = util::replace_all(t, "（格式）", "");
    t = util::replace_all(t, "(格式)", "");
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        size_t st = i;
        char32_t cp = util::utf8_next(t, i);
        if (util::is_white_space(cp)) continue;
        if (cp == U'（' || cp == U'）' || cp == U'(' || cp == U')' || cp == U'【' || cp == U'】' || cp == U'[' ||
            cp == U']')
            continue;
        out.append(t, st, i - st);
    }
    return out;
}

std::vector<ResponsePart> response_parts(const std::vector<clauses::TenderLine>& tender) {
    std::vector<ResponsePart> none;
    if (tender.empty()) return none;
    std::vector<std::string> lines;
    std::vector<bool> page_first;
    for (size_t i = 0; i < tender.size(); ++i) {
        lines.push_back(clean_line(tender[i].text));
        page_first.push_back(i == 0 || tender[i].page != tender[i - 1].page);
    }
    auto region = format_chapter_region(lines);
    if (!region) return none;
    const size_t rb = region->first, re = region->second;

    // Way A: the business-part list.
    for (size_t i = rb; i < re; ++i) {
        if (!(util::contains(lines[i], "商务部分") && util::utf8_length(lines[i]) < 17)) continue;
        std::vector<ResponsePart> parts;
        int expect = 1;
        for (size_t j = i + 1; j < re; ++j) {
            const auto& l = lines[j];
            if (util::contains(l, "部分·正本") || util::contains(l, "部分・正本")) break;
            if (l.starts_with("|")) {
                if (!parts.empty()) parts.back().lines.push_back(l);
                continue;
            }
            if (!is_toc_line(l)) {
                if (auto m = patterns::formtpl::numbered_line().find(l)) {
                    int num = std::stoi(std::string(m->str(l, 1)));
                    std::string title = outline::strip_format_suffix(strip_ru_you(std::string(m->str(l, 2))));
                    if (num == expect && is_title_like(title) && !util::contains(title, ":") && !util::contains(title, "：")) {
                        parts.push_back({title, {}, "商务部分"});
                        ++expect;
                        continue;
                    }
                }
            }
            if (!parts.empty()) parts.back().lines.push_back(l);
        }
        if (parts.size() > 2) return parts;
        break;
    }

    // Way B: attachments.
    size_t attachments = 0;
    for (size_t i = rb; i < re; ++i) attachments += parse_attachment_heading(lines[i]).has_value();
    if (attachments >= 2) {
        std::vector<ResponsePart> parts;
        std::string section;
        for (size_t i = rb; i < re; ++i) {
            const auto& l = lines[i];
            if (auto m = patterns::formtpl::paren_numeral_item().find(l)) {
                auto cap = util::trim_ws(m->str(l, 1));
                if (util::contains(cap, "响应文件") || util::contains(cap, "部分")) {
                    section = std::string(m->str(l, 1));
                    continue;
                }
            }
            if (auto a = parse_attachment_heading(l)) {
                parts.push_back({a->second, {}, section});
                continue;
            }
            if (!parts.empty()) parts.back().lines.push_back(l);
        }
        return parts;
    }

    // Way C: format sections.
    size_t format_sections = 0;
    for (size_t i = rb; i < re; ++i)
        if (auto h = parse_numeral_heading(lines[i]); h && h->second.ends_with("文件格式")) ++format_sections;
    if (format_sections >= 2) {
        std::vector<ResponsePart> parts;
        std::optional<std::string> section;
        int last = 0;
        bool skip = false, unnumbered = false;
        for (size_t i = rb; i < re; ++i) {
            const auto& l = lines[i];
            std::string compact = squeeze(l);
            auto nh = parse_numeral_heading(l);
            std::optional<std::string> starts;
            if (nh && nh->second.ends_with("文件格式"))
                starts = nh->second;
            else if (compact.ends_with("文件格式") && util::utf8_length(compact) <= 20 &&
                     !(compact[0] >= '0' && compact[0] <= '9'))
                starts = compact;
            if (starts) {
                section = *starts;
                skip = true;
                last = 0;
                unnumbered = false;
                continue;
            }
            if (!section) continue;
            {
                bool used = false;
                if (!l.starts_with("|") && !is_toc_line(l) && !unnumbered) {
                    bool bad_end = false;
                    for (std::string_view e : {"。", "，", "；", ",", ";"})
                        if (l.ends_with(e)) bad_end = true;
                    auto m = bad_end ? std::nullopt : patterns::formtpl::digit_item().find(l);
                    if (m) {
                        std::string title = outline::strip_format_suffix(m->str(l, 2));
                        int n = std::stoi(std::string(m->str(l, 1)));
                        if (is_title_like(title) && n == last + 1) {
                            last = n;
                            if (util::contains(title, "封面") || title.ends_with("目录")) {
                                skip = true;
                            } else {
                                parts.push_back({title, {}, *section});
                                skip = false;
                            }
                            used = true;
                        }
                    }
                }
                if (used) continue;
                if (last != 0 && page_first[i] && !l.starts_with("|") && !is_toc_line(l)) {
                    std::string pt = squeeze(outline::strip_format_suffix(l));
                    while (pt.ends_with("格式")) pt.resize(pt.size() - std::string_view("格式").size());
                    size_t n = util::utf8_length(pt);
                    bool ok = n >= 2 && n <= 20 && !(pt[0] >= '0' && pt[0] <= '9');
                    for (std::string_view bad : {",", ":", ";", "，", "：", "；", "、", "。"})
                        if (util::contains(pt, bad)) ok = false;
                    ok = ok && (pt.ends_with("函") || pt.ends_with("书") || pt.ends_with("表") ||
                                pt.ends_with("声明") || util::trim_ws(l).ends_with("格式"));
                    if (ok) {
                        bool same = !parts.empty() && parts.back().section == *section &&
                                    form_key(parts.back().title) == form_key(pt);
                        if (!same) {
                            parts.push_back({pt, {}, *section});
                            unnumbered = true;
                            skip = false;
                            continue;
                        }
                    }
                }
                if (skip) continue;
                if (!parts.empty() && parts.back().section == *section) parts.back().lines.push_back(l);
            }
        }
        return parts;
    }

    // Numbered form headings ("1.投标函格式" … "15.…"): their numbers rise, not always from 1 (some tenders
    // number the forms after the list of the bid's contents); a lower number is a line of the form's body.
    {
        size_t numbered = 0;
        for (size_t i = rb; i < re; ++i) numbered += parse_numbered_form_heading(lines[i]).has_value();
        if (numbered >= 2) {
            std::vector<ResponsePart> parts;
            int last = 0;
            for (size_t i = rb; i < re; ++i) {
                const auto& l = lines[i];
                if (auto h = parse_numbered_form_heading(l); h && h->first > last) {
                    parts.push_back({h->second, {}, ""});
                    last = h->first;
                    continue;
                }
                if (!parts.empty()) parts.back().lines.push_back(l);
            }
            if (parts.size() >= 2) return parts;
        }
    }

    // Way D: numeral headings.
    std::vector<ResponsePart> parts;
    int m_last = 0;
    for (size_t i = rb; i < re; ++i) {
        const auto& l = lines[i];
        if (auto h = parse_numeral_heading(l)) {
            int v = h->first;
            if (v == 1 && m_last > 1 &&
                std::none_of(parts.begin(), parts.end(), [](const ResponsePart& p) { return p.lines.size() > 1; })) {
                parts.clear();
                m_last = 0;
            }
            if (v == m_last || v == m_last + 1) {
                parts.push_back({strip_bare_format(h->second), {}, ""});
                m_last = v;
                continue;
            }
        }
        if (!parts.empty()) parts.back().lines.push_back(l);
    }
    return parts;
}

}  // namespace formtpl

// ---- outline suggestion ----------------------------------------------------------

namespace outline {

VORLA_JSON_DEFINE_WRITE(Suggestion, "Suggestion", json::req("technical", &Suggestion::technical),
                        json::req("business", &Suggestion::business),
                        json::req("qualification", &Suggestion::qualification),
                        json::req("technicalIds", &Suggestion::technical_ids))

namespace {
std::string strip_ru_you_suffixes(std::string t) {
    while (t.ends_with("（如有）")) t.resize(t.size() - std::string_view("（如有）").size());
    while (t.ends_with("(如有)")) t.resize(t.size() - std::string_view("(如有)").size());
    return t;
}
const std::vector<std::string>& standard_qualification() {
    static const std::vector<std::string> v = {"营业执照", "企业资质证书、安全生产许可证", "财务状况（审计报告）",
                                               "依法缴纳税收和社会保障资金证明", "类似项目业绩", "项目经理及主要人员",
                                               "信用记录", "其他资格证明文件"};
    return v;
}
}  // namespace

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
        if (!cut) break;
    }
    if (auto m = patterns::outline::trailing_note().find(t)) t.resize(m->start());
    return util::trim_ws_copy(t);
}

std::vector<std::string> number_chapters(const std::vector<std::string>& titles) {
    std::vector<std::string> out;
    for (size_t i = 0; i < titles.size(); ++i)
        out.push_back("第" + std::to_string(i + 1) + "章 " + gen::strip_chapter_prefix(titles[i]));
    return out;
}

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
                if (++examined >= 5) break;
                continue;
            }
            if (l.substr(0, 1) == "|") continue;
            break;
        }
        if (!matched_any && examined >= 5) break;
        matched_any = true;
        if (util::contains(m->str(l, 1), ".")) continue;
        std::string name = strip_format_suffix(strip_ru_you_suffixes(std::string(m->str(l, 2))));
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

namespace {

// The numeral headings of the format chapter found by its body heading, up to the next chapter: never the
// contents entry, and never the headings of the chapters after it.
std::vector<std::string> format_chapter_entries(const std::vector<std::string>& lines) {
    auto region = formtpl::format_chapter_region(lines);
    if (!region) return {};
    std::vector<std::string> entries;
    size_t attachments = 0, numbered = 0;
    for (size_t j = region->first; j < region->second; ++j) {
        attachments += formtpl::parse_attachment_heading(lines[j]).has_value();
        numbered += formtpl::parse_numbered_form_heading(lines[j]).has_value();
        if (auto m = patterns::outline::format_item().find(lines[j])) {
            std::string name = strip_format_suffix(m->str(lines[j], 1));
            while (name.ends_with("格式") && util::utf8_length(name) > 3) name.resize(name.size() - 6);
            if (!name.empty()) entries.push_back(name);
        }
    }
    // Forms headed 附件… or 1.…格式 are read whole by the response parts, with their bodies.
    if (attachments >= 2 || numbered >= 2) return {};
    return entries.size() >= 2 ? entries : std::vector<std::string>{};
}

std::vector<std::string> composition_entries(const std::vector<std::string>& lines) {
    const auto& re = patterns::outline::composition_item();
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        if (!((util::contains(l, "文件构成") || util::contains(l, "文件组成")) && (util::contains(l, "响应") || util::contains(l, "投标"))))
            continue;
        size_t j = i + 1;
        while (j < lines.size() && !re.test(lines[j])) ++j;
        if (j >= lines.size()) continue;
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
        bool ok = entries.size() >= 2;
        for (const auto& e : entries)
            if (util::utf8_length(e) > 24 || util::contains_any(e, {",", "，", "。"})) ok = false;
        if (ok) return entries;
    }
    return {};
}

}  // namespace

std::vector<std::string> business_outline(const std::vector<std::string>& lines,
                                          const std::vector<formtpl::ResponsePart>& parts) {
    std::vector<std::string> sealed;
    for (const auto& l : lines)
        if (util::contains_any(l, {"单独密封", "另行密封", "单独封装", "单独装订"}) && util::contains(l, "报价")) sealed.push_back(l);
    auto index = business_index_rows(lines);
    bool index_test = !index.empty();
    std::vector<std::string> cand;
    if (index.size() >= 2) cand = index;
    if (cand.size() < 2) cand = format_chapter_entries(lines);
    if (cand.size() < 2) {
        cand.clear();
        for (const auto& p : parts)
            if (!util::contains(p.section, "报价") && (!util::contains(p.section, "技术") || util::contains(p.section, "商务")))
                cand.push_back(p.title);
    }
    if (cand.size() < 2) cand = composition_entries(lines);
    if (cand.size() < 2) cand.clear();
    std::vector<std::string> kept;
    for (const auto& t : cand) {
        if (!index_test && util::contains_any(t, {"技术", "服务方案", "实施方案"})) continue;
        if (util::contains_any(t, {"报价", "开标一览表"})) continue;
        if (std::any_of(sealed.begin(), sealed.end(), [&](const std::string& s) { return util::contains(s, t); })) continue;
        if (util::contains_any(t, {"质疑", "投诉"})) continue;
        kept.push_back(t);
    }
    if (kept.size() < 2) return {};
    return number_chapters(kept);
}

bool is_technical_item(const gen::PlanItem& item) {
    auto range = parse::parse_score_text(item.score);
    if (!range.max || !(*range.max > 0)) return false;
    return !util::contains_any(item.title, {"价格", "报价", "商务", "业绩", "信誉", "财务", "资质", "保证金", "付款"});
}

Suggestion suggest(const std::vector<clauses::TenderLine>& tender, const std::vector<gen::PlanItem>& items) {
    Suggestion s;
    std::vector<std::string> lines;
    for (const auto& l : tender) lines.push_back(util::trim_ws_copy(l.text));
    auto parts = formtpl::response_parts(tender);
    std::vector<const gen::PlanItem*> tech;
    for (const auto& it : items)
        if (is_technical_item(it)) tech.push_back(&it);
    s.business = business_outline(lines, parts);
    std::set<std::string> business_names;
    for (const auto& b : s.business) business_names.insert(gen::strip_chapter_prefix(b));

    std::vector<std::string> tech_parts;
    for (const auto& p : parts) {
        if (!formtpl::is_fillable_form(p.lines)) continue;
        if (util::contains(p.section, "报价") || util::contains_any(p.title, {"质疑", "投诉"})) continue;
        if (!(util::contains_any(p.title, {"技术", "服务方案", "实施方案"}) ||
              (util::contains(p.section, "技术") && !util::contains(p.section, "商务"))))
            continue;
        std::string t = strip_format_suffix(p.title);
        if (t.empty() || business_names.count(t)) continue;
        tech_parts.push_back(t);
    }
    if (!tech.empty() || !tech_parts.empty()) {
        s.technical.push_back("第1章 项目理解与总体技术方案");
        for (const auto* it : tech) {
            std::string canon = coverage::canonical_title(it->title);
            auto grams = coverage::title_ngrams(canon);
            double best = 0;
            for (const auto& ch : s.technical) {
                std::string cc = coverage::canonical_title(gen::strip_chapter_prefix(ch));
                best = std::max(best, gen::match_score(canon, grams, cc, coverage::title_ngrams(cc)));
            }
            if (best < 0.6)
                s.technical.push_back("第" + std::to_string(s.technical.size() + 1) + "章 " +
                                      util::take_chars(util::trim_ws(it->title), 24));
        }
        for (const auto& t : tech_parts)
            s.technical.push_back("第" + std::to_string(s.technical.size() + 1) + "章 " + t);
    }
    for (const auto* it : tech) s.technical_ids.push_back(it->id);

    std::vector<std::string> qual;
    for (const auto& p : parts)
        if (util::contains(p.section, "资格") && !util::contains_any(p.title, {"质疑", "投诉"})) qual.push_back(p.title);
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

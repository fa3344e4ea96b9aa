// Response forms from the tender's structure. The structure finds the format
// chapter and its forms whatever their numbering (store/rules/structure.hpp);
// this file turns each into the record the outline and the chapter forms read:
// a clean name, the body's lines, the volume it belongs to. The project's forms
// are read file by file, so a file's text never runs on into the next file's.
#include "store/formtpl/parts.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "store/bid/gen.hpp"
#include "store/bid/outline.hpp"
#include "store/records/tender.hpp"
#include "store/rules/patterns.hpp"
#include "store/rules/structure.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl {

namespace {

std::string compact(std::string_view s) { return util::remove_white_space(s); }

bool ends_with_any(std::string_view s, std::initializer_list<std::string_view> ends) {
    for (auto e : ends)
        if (s.ends_with(e)) return true;
    return false;
}

// "投标函格式" is the form 投标函: a trailing 格式 without brackets goes too, when a title is left.
std::string strip_bare_format(std::string t) {
    while (t.ends_with("格式") && util::utf8_length(t) > 3) t.resize(t.size() - std::string_view("格式").size());
    return t;
}

std::string strip_ru_you(std::string t) {
    for (bool again = true; again;) {
        again = false;
        for (std::string_view suf : {"如有", "（如有）", "(如有)"})
            if (t.ends_with(suf) && t.size() > suf.size()) {
                t.resize(t.size() - suf.size());
                again = true;
            }
    }
    return t;
}

// The words a form's name ends with.
bool ends_like_form(std::string_view c) {
    return ends_with_any(c, {"函", "书", "表", "证明", "声明", "承诺", "清单", "协议", "单", "说明", "资料", "材料"});
}

// A form named as a schedule of another form: "投标函附录", "开标一览表附表".
bool appendix_of_form(std::string_view title) {
    std::string c = compact(title);
    for (std::string_view tail : {"附录", "附表"})
        if (c.ends_with(tail) && c.size() > tail.size()) return ends_like_form(c.substr(0, c.size() - tail.size()));
    return false;
}

// The lines of blocks [first, end), running headers and page numbers left out.
std::vector<std::string> block_lines(const structure::TenderStructure& st, std::size_t first, std::size_t end) {
    std::vector<std::string> out;
    if (first >= end || first >= st.blocks.size()) return out;
    const std::size_t from = st.blocks[first].first;
    const std::size_t to = end < st.blocks.size() ? st.blocks[end].first : st.lines.size();
    // A paragraph the page wrapped over lines (a PDF block of text lines) is one line of the form.
    std::size_t b = first;
    for (std::size_t i = from; i < to && i < st.lines.size(); ++i) {
        if (st.lines[i].furniture) continue;
        while (b < st.blocks.size() && st.blocks[b].end <= i) ++b;
        const bool runs_on = b < st.blocks.size() && st.blocks[b].first < i && !st.blocks[b].table_row &&
                             !st.lines[i].table_row && !out.empty();
        if (runs_on) out.back() += st.lines[i].text;
        else out.push_back(st.lines[i].text);
    }
    return out;
}

// ---- where a form's body ends --------------------------------------------------------

// Something for the bidder to write: a blank drawn as a line, a label left open, an empty table cell.
bool asks_for_input(std::string_view line) {
    if (underscore_blanks(line) > 0) return true;
    if (util::trim_ws(line).starts_with("|")) {
        auto cells = table_cells(util::trim_ws(line));
        if (is_separator_row(cells)) return false;
        return std::any_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty() || asks_for_input(c); });
    }
    return patterns::formtpl::fill_label_end().test(line) ||
           util::contains_any(line, {"盖章", "签字", "签名", "年  月", "年 月", "年    月"});
}

// A short line that reads as a title: no sentence, no label.
bool title_line(std::string_view line) {
    std::string_view t = util::trim_ws(line);
    return !t.empty() && !t.starts_with("|") && util::utf8_length(t) <= 24 && !util::contains_any(t, {"。", "，", "：", ":"});
}

// A table [at, end) that is one of a form's numbered parts: under a numbered title ("（一）总监理工程师简历表") with
// the number before or after it in that list heading another part ("（二）主要监理人员表"). A PDF gives no empty
// cells, so such a table asks for nothing, yet the form over its parts ("七、监理机构") is the bid's, every part of it.
bool numbered_part(const std::vector<std::string>& lines, std::size_t at, std::size_t end) {
    if (at == 0 || !title_line(lines[at - 1])) return false;
    const structure::Numbering own = structure::read_numbering(util::trim_ws(lines[at - 1]));
    if (own.scheme == structure::Scheme::None || own.values.size() != 1) return false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if ((k + 1 >= at && k < end) || !title_line(lines[k])) continue;
        const structure::Numbering n = structure::read_numbering(util::trim_ws(lines[k]));
        if (n.scheme == own.scheme && n.values.size() == 1 && (n.value() == own.value() + 1 || n.value() + 1 == own.value()))
            return true;
    }
    return false;
}

// Tender content after the end of a form: a table the tender filled in itself (a list of goods or
// requirements: two rows or more, no cell left to fill) with nothing to fill after it, and the short
// heading over it ("货物需求一览表"). A form's own tables hold cells to fill and stay with it.
// Answers where the form's own lines end.
std::size_t own_end(const std::vector<std::string>& lines) {
    std::size_t tail = lines.size();  // lines[tail..] ask for nothing
    while (tail > 0 && !asks_for_input(lines[tail - 1])) --tail;
    for (std::size_t i = tail; i < lines.size(); ++i) {
        if (!util::trim_ws(lines[i]).starts_with("|")) continue;
        std::size_t rows = 0, j = i;
        for (; j < lines.size() && util::trim_ws(lines[j]).starts_with("|"); ++j) rows += !is_separator_row(table_cells(util::trim_ws(lines[j])));
        if (rows < 2 || numbered_part(lines, i, j)) {
            i = j;
            continue;
        }
        // The table's own heading above it: a short line with no sentence, no label.
        std::size_t cut = i;
        if (cut > tail && !util::trim_ws(lines[cut - 1]).starts_with("|") && util::utf8_length(util::trim_ws(lines[cut - 1])) <= 24 &&
            !util::contains_any(lines[cut - 1], {"。", "，", "：", ":"}))
            --cut;
        return cut;
    }
    return lines.size();
}

// The body of a form: the lines after its heading (and after its name when the
// form repeats it on the next line: "1.投标函格式" / "投标函"), up to the block
// where the next form or part begins; running headers and page numbers left out.
std::vector<std::string> form_lines(const structure::TenderStructure& st, const structure::Form& f, std::string_view title,
                                    bool* tender_only) {
    std::size_t start = f.first + 1;
    if (f.node >= 0) start = std::max(start, st.nodes[static_cast<std::size_t>(f.node)].title_end);
    const std::string key = form_key(title);
    while (start < f.end && start < st.blocks.size() && !st.blocks[start].table_row &&
           form_key(clean_form_title(st.blocks[start].text)) == key)
        ++start;
    auto lines = block_lines(st, start, f.end);
    const bool had = !lines.empty();
    const std::size_t own = own_end(lines);
    // A schedule of a form that the tender filled in for the bidder to sign ("投标函附录": 缺陷责任期 | 24个月) is
    // the bid's, table and all.
    if (own > 0 || !appendix_of_form(title)) lines.resize(own);
    *tender_only = had && lines.empty();
    return lines;
}

// A form named twice is kept once, at its first place, with the first body
// that has something to fill (else the longest): "二、联合协议（如果有）" / "见附件5" and 附件5
// 联合协议 with the agreement; a pointer in the main text and the form's own file. A
// form of a later file role (an addendum over the main tender, a clarification over
// both: `rank`, one per part) replaces the body of the one it revises.
void merge_repeats(std::vector<ResponsePart>& parts, const std::vector<int>& rank = {}) {
    std::vector<ResponsePart> out;
    std::vector<int> out_rank;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto& p = parts[i];
        const int r = i < rank.size() ? rank[i] : 0;
        const std::string key = form_key(p.title);
        auto same = std::find_if(out.begin(), out.end(), [&](const ResponsePart& q) { return form_key(q.title) == key; });
        if (same == out.end() || key.empty()) {
            out.push_back(std::move(p));
            out_rank.push_back(r);
            continue;
        }
        int& held = out_rank[static_cast<std::size_t>(same - out.begin())];
        const bool fillable = is_fillable_form(p.lines);
        if (r > held && fillable) {
            same->lines = std::move(p.lines);
            held = r;
        } else if (!is_fillable_form(same->lines) && (fillable || p.lines.size() > same->lines.size())) {
            // A pointer's body ("见附件5") gives way to the form's.
            same->lines = std::move(p.lines);
        }
    }
    parts = std::move(out);
}

// A numbered entry that opens a volume of the response in a run of forms that
// is not grouped otherwise: "3.资格证明文件：" / "详见…", "5.商务技术文件目录",
// "12.报价文件目录". The forms after it stand in that volume.
// The heading ends with a colon or names a contents list: "附件八 资格证明文件" is a form of its own.
bool opens_volume(const structure::TenderStructure& st, const structure::Form& f, const std::string& title,
                  const std::vector<std::string>& body) {
    std::string c = compact(title);
    bool contents = false;
    for (std::string_view e : {"目录", "目次"})
        if (c.ends_with(e)) c.resize(c.size() - e.size()), contents = true;
    std::string heading = f.node >= 0 ? compact(st.nodes[static_cast<std::size_t>(f.node)].title) : "";
    bool colon = heading.ends_with("：") || heading.ends_with(":");
    return (contents || colon) && c.ends_with("文件") &&
           util::contains_any(c, {"资格", "商务", "技术", "报价", "资信", "价格"}) && !is_fillable_form(body);
}

// The parts a form stands in, outermost first, and its group ("资格文件封面" over "商业信誉："): a
// form of a sub-group of the qualification volume is a qualification form.
std::string standing(const structure::TenderStructure& st, const structure::Form& f) {
    int node = f.node >= 0 ? f.node : (f.first < st.blocks.size() ? st.blocks[f.first].owner : 0);
    std::vector<std::string> up;
    for (int n = node, guard = 0; n > 0 && n != st.format->node && guard < 16; ++guard) {
        const auto& nd = st.nodes[static_cast<std::size_t>(n)];
        if (n != f.node && nd.kind == structure::NodeKind::Part) up.push_back(nd.title);
        n = nd.parent;
    }
    std::string out;
    for (auto it = up.rbegin(); it != up.rend(); ++it) out += *it + "/";
    return out + f.group;
}

std::vector<ResponsePart> notice_forms(const structure::TenderStructure& st);

std::vector<ResponsePart> parts_of(const structure::TenderStructure& st) {
    std::vector<ResponsePart> out;
    if (!st.format) return notice_forms(st);
    std::string volume;  // the volume an ungrouped run of forms stands in
    for (const auto& f : st.format->forms) {
        std::string title = clean_form_title(f.title);
        if (title.empty()) {
            // A numbered sentence names no form: it goes on with the form before ("售后服务承诺书" / "三、我方承诺…").
            if (!out.empty())
                for (auto& l : block_lines(st, f.first, f.end)) out.back().lines.push_back(std::move(l));
            continue;
        }
        ResponsePart p;
        bool tender_only = false;
        p.lines = form_lines(st, f, title, &tender_only);
        if (tender_only) continue;  // a table of the tender's own, headed like a form ("货物需求一览表")
        p.section = util::trim_ws_copy(f.group);
        if (p.section.empty() && opens_volume(st, f, title, p.lines)) {
            std::string c = compact(title);
            volume = c.ends_with("目录") ? c.substr(0, c.size() - std::string_view("目录").size()) : c;
            continue;
        }
        if (!p.section.empty()) volume.clear();
        else p.section = volume;
        // The innermost group that names a volume decides ("商务报价表式" under "资格后审表式" is business).
        bool named = util::contains_any(compact(p.section), {"商务", "报价", "技术", "资格", "资信", "价格"});
        p.kind = form_kind(title, named ? p.section : standing(st, f));
        p.title = std::move(title);
        out.push_back(std::move(p));
    }
    if (out.empty()) return notice_forms(st);
    return out;
}

// ---- forms a notice lists at its end ------------------------------------------------
//
// A short notice (a price comparison, an inquiry) has no format chapter: it ends with
// "附：" (or "附件：") and a numbered list of what the reply must hold, and then gives the
// forms one after another, headed as attachments ("附1 比价响应函", "附件1：报价一览表",
// "附表2 …") or by the listed name alone. That list and the attachments after it that it
// names are the format part. An attachment the list does not name (a complaint template,
// 质疑函) is no form, but the form before it ends there.

// The head of an attachments list: "附：", "附件：", "附件清单：", or "附件：1.…；2.…" with the
// items on the same line; `inline_at` is where those items begin (npos when they follow).
bool attachments_head(std::string_view text, std::size_t& inline_at) {
    inline_at = std::string::npos;
    std::string_view t = util::trim_ws(text);
    for (std::string_view word : {"附件清单", "附件目录", "附件", "附表", "附"}) {
        if (!t.starts_with(word)) continue;
        std::string_view rest = util::trim_ws(t.substr(word.size()));
        bool colon = false;
        for (std::string_view c : {"：", ":"})
            if (rest.starts_with(c)) rest = util::trim_ws(rest.substr(c.size())), colon = true;
        if (rest.empty()) return colon || word != "附";
        if (!colon) return false;
        inline_at = static_cast<std::size_t>(rest.data() - text.data());
        return true;
    }
    return false;
}

// The items of a list written on one line: "1.比价响应函；2.报价明细表 3、授权委托书", numbered from 1.
std::vector<std::string> inline_items(std::string_view text) {
    std::vector<std::size_t> at;  // where item k's number begins
    std::vector<std::size_t> title;
    int want = 1;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t prev = i;  // the code point before i
        while (prev > 0 && (static_cast<unsigned char>(text[--prev]) & 0xC0) == 0x80) {}
        const std::string_view before = text.substr(prev, i - prev);
        const bool boundary = i == 0 || util::is_blank(before) ||
                              util::contains_any(before, {"；", "，", "。", "、", ";", ","});
        structure::Numbering n = boundary ? structure::read_numbering(text.substr(i)) : structure::Numbering{};
        if (n.scheme != structure::Scheme::None && n.scheme != structure::Scheme::Chapter && n.values.size() == 1 &&
            n.value() == want) {
            at.push_back(i);
            title.push_back(i + n.title_at);
            ++want;
            i += std::max<std::size_t>(n.title_at, 1);
            continue;
        }
        std::size_t next = i;
        util::utf8_next(text, next);
        i = next;
    }
    std::vector<std::string> out;
    for (std::size_t k = 0; k < at.size(); ++k) {
        std::size_t end = k + 1 < at.size() ? at[k + 1] : text.size();
        out.emplace_back(util::trim_ws(text.substr(title[k], end - title[k])));
    }
    return out;
}

// The comparison key of a listed name or an attachment's title: its clean name, its trailing note left out.
std::string listed_name_key(std::string_view text) {
    std::string t = clean_form_title(text);
    return form_key(outline::strip_format_suffix(t));
}

bool same_form_name(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    if (a == b) return true;
    const std::string& shorter = a.size() < b.size() ? a : b;
    const std::string& longer = a.size() < b.size() ? b : a;
    return util::utf8_length(shorter) >= 4 && longer.find(shorter) != std::string::npos;
}

// A form a notice attaches, from its body's first block to `end` (the name repeated over it left out); none
// when its body is a table of the tender's own, or, with `asks`, when nothing in it asks the bidder for anything.
std::optional<ResponsePart> annexed_form(const structure::TenderStructure& st, const std::string& title, std::size_t body,
                                         std::size_t end, bool asks) {
    ResponsePart p;
    p.title = title;
    p.kind = form_kind(p.title, "");
    const std::string key = form_key(p.title);
    while (body < end && !st.blocks[body].table_row && form_key(clean_form_title(st.blocks[body].text)) == key) ++body;
    p.lines = block_lines(st, body, end);
    const bool had = !p.lines.empty();
    p.lines.resize(own_end(p.lines));
    if ((had || asks) && p.lines.empty()) return std::nullopt;
    return p;
}

struct ListedAttachments {
    std::size_t after = 0;             // the first block after the list
    std::vector<std::string> keys;     // the listed names' keys, in order
};

// The list under an attachments head at block k: its numbered items, or those on the head's own line.
std::optional<ListedAttachments> attachments_list(const structure::TenderStructure& st, std::size_t k) {
    const auto& b = st.blocks[k];
    std::size_t inline_at = 0;
    if (b.table_row || b.contents || b.num.scheme != structure::Scheme::None || !attachments_head(b.text, inline_at))
        return std::nullopt;
    ListedAttachments l;
    std::vector<std::string> names;
    if (inline_at != std::string::npos) {
        names = inline_items(std::string_view(b.text).substr(inline_at));
        l.after = k + 1;
    } else {
        structure::Scheme scheme = structure::Scheme::None;
        std::size_t j = k + 1;
        for (; j < st.blocks.size(); ++j) {
            const auto& item = st.blocks[j];
            if (item.table_row || item.contents || item.num.scheme == structure::Scheme::None ||
                item.num.scheme == structure::Scheme::Chapter || item.num.values.size() != 1)
                break;
            if (scheme == structure::Scheme::None) scheme = item.num.scheme;
            if (item.num.scheme != scheme || item.num.value() != static_cast<int>(names.size()) + 1) break;
            names.push_back(item.text.substr(std::min(item.num.title_at, item.text.size())));
        }
        l.after = j;
    }
    for (const auto& n : names)
        if (std::string key = listed_name_key(n); !key.empty() && is_title_like(key)) l.keys.push_back(std::move(key));
    if (l.keys.size() < 2) return std::nullopt;
    return l;
}

// A heading after the list: an attachment's label with its title (or the title on the next
// block), or a listed name alone on its line; `title_end` is the block after it.
struct AttachmentHeading {
    bool labelled = false;
    std::string title, key;
    std::size_t title_end = 0;
};

std::optional<AttachmentHeading> attachment_heading(const structure::TenderStructure& st, std::size_t k) {
    const auto& b = st.blocks[k];
    if (b.table_row || b.contents || util::utf8_length(b.text) > 40) return std::nullopt;
    AttachmentHeading h;
    h.title_end = k + 1;
    if (b.num.scheme == structure::Scheme::Attachment) {
        h.labelled = true;
        std::string_view title = util::trim_ws(std::string_view(b.text).substr(std::min(b.num.title_at, b.text.size())));
        if (title.empty() && k + 1 < st.blocks.size() && !st.blocks[k + 1].table_row &&
            st.blocks[k + 1].num.scheme == structure::Scheme::None && util::utf8_length(st.blocks[k + 1].text) <= 40) {
            title = st.blocks[k + 1].text;
            h.title_end = k + 2;
        }
        h.title = std::string(title);
        h.key = listed_name_key(title);
        return h;
    }
    if (b.num.scheme != structure::Scheme::None) return std::nullopt;
    std::string c = compact(b.text);
    if (c.ends_with("：") || c.ends_with(":") || c.ends_with("。")) return std::nullopt;
    h.title = b.text;
    h.key = listed_name_key(b.text);
    if (h.key.empty() || !is_title_like(h.key)) return std::nullopt;
    return h;
}

std::vector<ResponsePart> listed_attachment_forms(const structure::TenderStructure& st) {
    for (std::size_t k = 0; k < st.blocks.size(); ++k) {
        auto list = attachments_list(st, k);
        if (!list) continue;
        struct Start {
            std::size_t block, body;
            std::string title;
        };
        std::vector<Start> starts;
        std::vector<std::size_t> ends;  // blocks where a form ends without another of the list beginning
        std::vector<bool> used(list->keys.size(), false);
        for (std::size_t j = list->after; j < st.blocks.size(); ++j) {
            const auto& b = st.blocks[j];
            if (b.num.scheme == structure::Scheme::Chapter) {
                ends.push_back(j);
                break;
            }
            auto h = attachment_heading(st, j);
            if (!h) continue;
            std::size_t hit = list->keys.size();
            for (std::size_t i = 0; i < list->keys.size() && hit == list->keys.size(); ++i)
                if (!used[i] && (h->labelled ? same_form_name(h->key, list->keys[i]) : h->key == list->keys[i])) hit = i;
            if (hit == list->keys.size()) {
                // An attachment the list does not name, a complaint template: the form before ends there.
                if (h->labelled || util::contains_any(h->key, {"质疑", "投诉"})) ends.push_back(j);
                continue;
            }
            used[hit] = true;
            starts.push_back({j, h->title_end, clean_form_title(h->title)});
            j = h->title_end - 1;
        }
        if (starts.size() < 2) continue;
        std::vector<ResponsePart> out;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            std::size_t end = i + 1 < starts.size() ? starts[i + 1].block : st.blocks.size();
            for (std::size_t e : ends)
                if (e > starts[i].block && e < end) end = e;
            if (auto p = annexed_form(st, starts[i].title, starts[i].body, end, false)) out.push_back(std::move(*p));
        }
        return out;
    }
    return {};
}

// ---- forms a notice appends at its end ------------------------------------------------
//
// A small procurement (an inquiry, a price comparison) may list nothing and give its forms
// at its end, each under an attachment's label: "附件：报价单", "附件1：比价响应函",
// "附表：竞价报价表", "附件二" over its name. An attachment whose name names a form and whose
// body asks the bidder for something is a form; one that names no form (采购需求,
// 技术参数要求) or a complaint template ends the form before it. A label in a sentence
// ("附件：供应商须提供营业执照、…复印件。") heads nothing.

struct Annex {
    std::size_t block = 0, body = 0;  // its heading block, the first block of its body
    std::string title;                // the clean name, empty when it names no form of the bid
};

std::optional<Annex> annex_heading(const structure::TenderStructure& st, std::size_t k) {
    const auto& b = st.blocks[k];
    if (b.table_row || b.contents || util::utf8_length(b.text) > 40) return std::nullopt;
    const std::string c = compact(b.text);
    Annex a{k, k + 1, {}};
    std::string name;
    if (b.num.scheme == structure::Scheme::Attachment) {
        name = util::trim_ws_copy(std::string_view(b.text).substr(std::min(b.num.title_at, b.text.size())));
        while (name.starts_with("：") || name.starts_with(":"))
            name = util::trim_ws_copy(name.substr(name.starts_with(":") ? 1 : std::string_view("：").size()));
        if (name.empty() && k + 1 < st.blocks.size() && !st.blocks[k + 1].table_row &&
            st.blocks[k + 1].num.scheme == structure::Scheme::None && util::utf8_length(st.blocks[k + 1].text) <= 40) {
            name = st.blocks[k + 1].text;
            a.body = k + 2;
        }
    } else {
        bool labelled = false;
        for (std::string_view label : {"附件：", "附件:", "附表：", "附表:", "附：", "附:"})
            labelled = labelled || c.starts_with(label);
        if (!labelled) return std::nullopt;
        name = b.text;
    }
    if (!is_title_like(compact(name)) || util::contains(name, "、")) return std::nullopt;  // a sentence or a list
    std::string title = clean_form_title(name);
    const std::string t = compact(title);
    if (!t.empty() && ends_like_form(t) && !util::contains_any(t, {"质疑", "投诉"})) a.title = std::move(title);
    return a;
}

std::vector<ResponsePart> appended_forms(const structure::TenderStructure& st) {
    std::vector<Annex> annexes;
    for (std::size_t k = 0; k < st.blocks.size(); ++k)
        if (auto a = annex_heading(st, k)) {
            if (!annexes.empty() || !a->title.empty()) annexes.push_back(*a);
            k = a->body - 1;
        }
    std::vector<ResponsePart> out;
    for (std::size_t i = 0; i < annexes.size(); ++i) {
        const Annex& a = annexes[i];
        if (a.title.empty()) continue;
        std::size_t end = i + 1 < annexes.size() ? annexes[i + 1].block : st.blocks.size();
        // The notice's own numbered parts after it are no part of the form.
        for (std::size_t j = a.body; j < end; ++j) {
            const auto& b = st.blocks[j];
            if (b.node >= 0 && st.nodes[static_cast<std::size_t>(b.node)].depth == 1 &&
                b.num.scheme != structure::Scheme::Attachment) {
                end = j;
                break;
            }
        }
        // Nothing for the bidder to write is a table or a text of the tender's own.
        if (auto p = annexed_form(st, a.title, a.body, end, true)) out.push_back(std::move(*p));
    }
    return out;
}

// The forms of a notice without a format chapter: those its attachments list names, else those it appends.
std::vector<ResponsePart> notice_forms(const structure::TenderStructure& st) {
    auto listed = listed_attachment_forms(st);
    return listed.empty() ? appended_forms(st) : listed;
}

// Lines that name the bid's format, put before a file's own lines: a file named
// "投标文件格式.docx" is the format chapter, headed by its name.
std::vector<clauses::TenderLine> headed_by(std::string_view heading, const std::vector<clauses::TenderLine>& lines) {
    std::vector<clauses::TenderLine> out;
    out.reserve(lines.size() + 1);
    clauses::TenderLine h;
    h.page = lines.empty() ? 1 : lines.front().page;
    h.text = std::string(heading);
    h.level = 1;
    h.paged = !lines.empty() && lines.front().paged;
    out.push_back(std::move(h));
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

// The stem of a file name and the attachment number in front of it taken off
// ("附件一：投标书格式" → "投标书格式"); `numbered` says whether there was one.
std::string file_stem(std::string_view file_name, bool& numbered) {
    std::string stem = std::filesystem::path(std::string(file_name)).stem().string();
    std::string_view s = util::trim_ws(stem);
    numbered = false;
    structure::Numbering n = structure::read_numbering(s);
    if (n.scheme == structure::Scheme::Attachment) {
        numbered = true;
        s.remove_prefix(std::min(n.title_at, s.size()));
    }
    for (std::string_view lead : {"附件", "附表"})
        if (s.starts_with(lead)) {
            std::string_view rest = util::trim_ws(s.substr(lead.size()));
            if (rest.starts_with("：") || rest.starts_with(":")) {
                numbered = true;
                s = rest;
            }
        }
    while (!s.empty()) {
        bool cut = false;
        for (std::string_view sep : {"：", ":", "、", "-", "－", "—", "_", ".", "．"})
            if (s.starts_with(sep)) {
                s.remove_prefix(sep.size());
                cut = true;
            }
        s = util::trim_ws(s);
        if (!cut) break;
    }
    return std::string(s);
}

}  // namespace

bool is_title_like(std::string_view text) {
    std::size_t n = util::utf8_length(text);
    if (n < 1 || n > 24) return false;
    return !util::contains_any(text, {",", ";", "。", "，", "；"});
}

bool is_toc_line(std::string_view text) {
    if (util::contains(text, "\t") || util::contains(text, "……")) return true;
    auto t = util::trim_ws(text);
    if (t.empty()) return false;
    char last = t.back();
    return last == '-' || (last >= '0' && last <= '9');
}

// The chapter number, the （格式） marks, the blanks and the bracket characters left out.
std::string form_key(std::string_view title) {
    std::string t = gen::strip_chapter_prefix(title);
    t = util::replace_all(t, "（格式）", "");
    t = util::replace_all(t, "(格式)", "");
    std::string out;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t at = i;
        char32_t cp = util::utf8_next(t, i);
        if (util::is_white_space(cp)) continue;
        if (cp == U'（' || cp == U'）' || cp == U'(' || cp == U')' || cp == U'【' || cp == U'】' || cp == U'[' || cp == U']')
            continue;
        out.append(t, at, i - at);
    }
    return out;
}

namespace {

// A number with no name after it: "附件三", "表 5-2", "文件一", "应聘文件之四".
bool bare_counter(std::string_view text) {
    std::string_view t = util::trim_ws(text);
    for (std::string_view colon : {"：", ":"})
        if (t.ends_with(colon)) t = util::trim_ws(t.substr(0, t.size() - colon.size()));
    if (t.empty()) return false;
    structure::Numbering n = structure::read_numbering(t);
    if (n.scheme == structure::Scheme::None) n = structure::read_prefixed(t);
    return n.scheme == structure::Scheme::Attachment && n.title_at >= t.size();
}

// A head that only numbers the form it stands over: "附件", "附表一", "格式 2", "投标文件格式之一",
// "响应文件格式（三）": the form's name is what follows its colon.
bool numbering_label(std::string_view compacted) {
    std::string h(compacted);
    if (h.empty() || h == "附件" || h == "附表" || h == "附" || h == "附录") return true;
    if (bare_counter(h)) return true;
    // The ordinal taken off the end: "之一", "之2", "（三）", "一", "1".
    auto strip_tail = [](std::string& x, std::string_view w) {
        if (x.size() > w.size() && x.ends_with(w)) x.resize(x.size() - w.size());
    };
    for (std::string_view close : {"）", ")"}) strip_tail(h, close);
    std::size_t end = h.size();
    while (end > 0) {
        std::size_t at = end - 1;
        while (at > 0 && (static_cast<unsigned char>(h[at]) & 0xC0) == 0x80) --at;
        std::size_t i = at;
        char32_t c = util::utf8_next(h, i);
        const bool ordinal = (c >= U'0' && c <= U'9') || std::u32string_view(U"一二三四五六七八九十").find(c) != std::u32string_view::npos;
        if (!ordinal) break;
        end = at;
    }
    if (end == h.size()) return false;
    h.resize(end);
    for (std::string_view open : {"（", "(", "之"}) strip_tail(h, open);
    return h == "格式" || h == "附件" || h == "附表" || structure::names_bid_format(h);
}

// A number of a lot: digits, Chinese numerals or one Latin letter ("1", "二", "A").
bool lot_number(std::string_view n) {
    if (n.empty() || util::utf8_length(n) > 3) return false;
    if (n.size() == 1 && n[0] >= 'A' && n[0] <= 'Z') return true;
    if (std::all_of(n.begin(), n.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return true;
    return structure::chinese_numeral(n).has_value();
}

// The bracketed lot at the end of a form's heading ("（第1包）", "(标段二)", "（包件A）", "（第二标包）"),
// brackets included; empty when the heading ends with no lot. A tender with one price form per lot
// names each by it, so it is part of the form's name, not a note.
std::string lot_note(std::string_view heading) {
    std::string t = util::trim_ws_copy(heading);
    std::size_t open = std::string::npos, close_len = 0;
    if (t.ends_with("）")) open = t.rfind("（"), close_len = std::string_view("）").size();
    else if (t.ends_with(")")) open = t.rfind("("), close_len = 1;
    if (open == std::string::npos || open == 0) return {};
    const std::size_t open_len = t.compare(open, std::string_view("（").size(), "（") == 0 ? std::string_view("（").size() : 1;
    std::string inner = compact(std::string_view(t).substr(open + open_len, t.size() - close_len - open - open_len));
    std::string_view in = inner;
    const bool ordinal = in.starts_with("第");
    if (ordinal) in.remove_prefix(std::string_view("第").size());
    for (std::string_view word : {"标段", "标包", "分包", "包件", "包号", "包", "标"}) {
        // "第1包", "第二标段", "一标段", "2包": number then word; "包1", "标段二", "包件A": word then number.
        if ((ordinal || (word != "标" && word != "包号")) && in.ends_with(word) && in.size() > word.size() &&
            lot_number(in.substr(0, in.size() - word.size())))
            return t.substr(open);
        if (!ordinal && word != "标" && in.starts_with(word) && lot_number(in.substr(word.size()))) return t.substr(open);
    }
    return {};
}

}  // namespace

std::string clean_form_title(std::string_view heading) {
    std::string t = util::trim_ws_copy(structure::strip_translation(util::trim_ws(heading)));
    // "（格式一）投标函", "(格式2)：开标一览表": the bracketed number goes, as 格式一's does.
    if (t.starts_with("（") || t.starts_with("(")) {
        structure::Numbering n = structure::read_numbering(t);
        if (n.scheme == structure::Scheme::Attachment && n.title_at < t.size()) t = util::trim_ws_copy(t.substr(n.title_at));
    }
    // "特定资格条件：具有…", "…的资格要求：无": the name is the head; "附件：联合协议", "投标文件格式之一：投标函"
    // the rest.
    for (std::string_view colon : {"：", ":"}) {
        std::size_t at = t.find(colon);
        if (at == std::string::npos) continue;
        std::string head = util::trim_ws_copy(t.substr(0, at));
        std::string rest = util::trim_ws_copy(t.substr(at + colon.size()));
        if (rest.empty()) continue;
        t = numbering_label(compact(head)) ? rest : head;
    }
    // The name ends at a sentence break: what follows is an instruction ("，加盖单位章；或…"). Where the
    // head names no form, the whole may ("参加本次采购活动前三年内，在经营活动中…的证明材料"); a sentence
    // ("附件一所列资料应当真实有效，否则投标无效。") names none.
    std::size_t cut = std::string::npos;
    for (std::string_view stop : {"，", "。", "；", ",", ";"}) cut = std::min(cut, t.find(stop));
    if (cut != std::string::npos && cut > 0) {
        std::string head = compact(outline::strip_format_suffix(t.substr(0, cut)));
        std::string whole = compact(outline::strip_format_suffix(t));
        bool last = compact(t.substr(cut)).size() <= std::string_view("。").size();  // only the closing stop
        if (ends_like_form(head) || head.ends_with("文件") || last) t.resize(cut);
        else if (!ends_like_form(whole)) return {};
    }
    const std::string lot = compact(lot_note(t));  // "（第 1 包）" as a PDF spaces it: "（第1包）"
    std::string out = strip_bare_format(strip_ru_you(outline::strip_format_suffix(t)));
    out = strip_ru_you(outline::strip_format_suffix(out));
    if (!lot.empty() && !out.empty() && !out.ends_with(lot)) out += lot;
    // A bare label ("附：" over a template, "附件", "注") or a number alone ("文件一", "表 5-2") names no form.
    for (std::string_view label : {"附", "附件", "附表", "附录", "注", "备注", "格式"})
        if (compact(out) == label) return {};
    if (bare_counter(out)) return {};
    // A line that introduces what follows ("8、材料（设备）投标报价明细表如下：") is a form's own line.
    if (compact(out).ends_with("如下")) return {};
    // The bidder speaking ("2.我方承诺按招标文件要求提供服务") is a line of a form, not a form's name.
    for (std::string_view voice : {"我方", "我公司", "我单位", "本公司", "本单位", "本人"})
        if (out.starts_with(voice)) return {};
    return out;
}

namespace {

// A technical plan or a technical form: "技术规格偏离表", "《服务方案》", "设备配置和技术工具方案"; not
// "具有履行合同所必需的设备和专业技术能力的承诺函" nor "项目管理、技术、服务人员情况表".
bool technical_title(std::string_view c) {
    if (util::contains_any(c, {"服务方案", "实施方案", "技术方案", "施工方案", "施工组织", "技术规格", "技术参数", "技术偏离",
                               "技术响应", "技术需求", "技术资料", "技术文件", "技术部分", "技术标"}))
        return true;
    // A plan outline: "监理大纲", "服务大纲", "技术大纲".
    if (ends_with_any(c, {"大纲", "大纲》"})) return true;
    return util::contains(c, "技术") && ends_with_any(c, {"方案", "方案》"});
}

// What the bidder charges, named as a fee: "费用", "成本", "服务费", "取费", "收费", or a fee's name right before the
// sheet that lists it ("勘察费清单", "设计费计算表", "监理费汇总表"). A fee the bidder pays is none ("社会保险缴费
// 明细表", "缴纳…费用").
bool fee_word(std::string_view c) {
    if (util::contains_any(c, {"缴", "交纳", "交费"})) return false;
    if (util::contains_any(c, {"费用", "成本", "服务费", "取费", "收费"})) return true;
    for (std::string_view sheet : {"费清单", "费表", "费明细", "费一览", "费计算", "费测算", "费汇总", "费构成", "费组成", "费分析"})
        if (util::contains(c, sheet)) return true;
    return false;
}

// A price form by what it is: the price itself or its breakdown ("开标一览表", "分项报价表",
// "物业服务费用测算明细表", "单价分析表", "投标价格构成"); a priced list ("已标价工程量清单"). A
// deviation table, a pledge or a declaration about the price is none ("报价偏离表", "价格承诺书").
bool price_title(std::string_view c) {
    // The bid's summary sheet: "开标一览表", and "投标一览表" as some buyers call it.
    if (util::contains_any(c, {"开标一览表", "投标一览表"})) return true;
    if (util::contains_any(c, {"偏离", "承诺", "声明", "说明", "须知"})) return false;
    // The opening sheet's breakdown, however the buyer spells it ("开标一览明细表", "开标一栏明细表", "开标分项表").
    if (util::contains(c, "开标") && util::contains_any(c, {"明细", "分项", "一览", "一栏"}) && ends_with_any(c, {"表", "单"}))
        return true;
    const bool money = util::contains_any(c, {"报价", "价格", "标价", "工程量清单", "总价", "单价", "造价", "价款", "计价", "价目"});
    const bool costs = fee_word(c);
    const bool breakdown = util::contains_any(c, {"明细", "测算", "构成", "组成", "分项", "一览", "分析", "汇总", "计算"});
    const bool listed = ends_with_any(c, {"表", "单", "清单", "明细", "一览"});
    // A price given as a rate ("下浮率报价函", "费率报价表", "折扣率一览表", "优惠率报价单"), and the letter that
    // states the price ("报价函", "投标报价函", "报价书", "价格函"): the price volume's own letter.
    const bool rate = util::contains_any(c, {"下浮率", "折扣率", "费率", "优惠率", "让利率"});
    const bool letter = ends_with_any(c, {"报价函", "报价书", "价格函"});
    // A form named as the price itself: "监理报价", "服务费报价", "投标报价", "投标价格".
    const bool named = ends_with_any(c, {"报价", "价格", "投标价", "总价"});
    return (money && (listed || breakdown)) || (costs && (breakdown || listed)) || letter || named ||
           (rate && (listed || breakdown || money || ends_with_any(c, {"函", "书"})));
}

}  // namespace

FormKind form_kind(std::string_view title, std::string_view section) {
    // A lot's form is of the kind its name is without the lot ("报价表（标段一）" is a 报价表).
    std::string bare(title);
    bare.resize(bare.size() - lot_note(bare).size());
    const std::string c = compact(bare), g = compact(section);
    if (util::contains_any(c, {"质疑", "投诉"})) return FormKind::Complaint;
    if (ends_with_any(c, {"目录", "目次", "须知"})) return FormKind::Pointer;
    if (price_title(c)) return FormKind::Price;
    // The price volume, by whatever name ("报价文件", "经济标", "价格文件").
    if (util::contains_any(g, {"报价", "经济标", "经济文件", "经济部分", "价格文件", "价格部分"}) &&
        !util::contains_any(g, {"商务", "技术", "资格", "资信"}))
        return FormKind::Price;
    if (util::contains(g, "资格")) return FormKind::Qualification;
    // The qualification volume given as one form: "资格审查资料", "资格证明文件", "资格审查部分" over the copies to
    // enclose.
    if (util::contains_any(c, {"资格", "资信", "资质"}) && ends_with_any(c, {"资料", "材料", "文件", "部分"}))
        return FormKind::Qualification;
    if (technical_title(c) || (util::contains(g, "技术") && !util::contains(g, "商务"))) return FormKind::Technical;
    return FormKind::Business;
}

std::string file_form_title(std::string_view file_name) {
    bool numbered = false;
    std::string stem = file_stem(file_name, numbered);
    std::string c = compact(stem);
    if (c.empty() || util::contains_any(c, {"补遗", "答疑", "澄清", "更正", "变更", "补充", "招标文件", "采购文件",
                                            "磋商文件", "谈判文件", "询价文件", "公告"}))
        return {};
    if (structure::names_bid_format(c)) return stem;
    std::string title = clean_form_title(stem);
    if (title.empty() || !ends_like_form(compact(title))) return {};
    return title;
}

std::vector<ResponsePart> response_parts(const std::vector<clauses::TenderLine>& lines) {
    if (lines.empty()) return {};
    auto parts = parts_of(structure::read_structure(lines));
    merge_repeats(parts);
    return parts;
}

namespace {

// A file of the contract beside the tender ("附件七：合同附件-债权转让协议.docx", "附件五：合同固定模板.pdf"): the
// contract's text and its annexes, signed when the contract is, never forms of the bid, whatever tables it holds.
bool contract_name(std::string_view c) {
    return util::contains_any(c, {"合同附件", "合同文本", "合同模板", "合同固定", "合同条款", "合同格式", "合同样本", "合同范本",
                                  "合同样式"}) ||
           c.ends_with("合同");
}

// ... or a file headed as one on its first lines ("附件五：智能远传水表供货合同（范本）").
bool contract_file(std::string_view file_name, const std::vector<clauses::TenderLine>& lines) {
    bool numbered = false;
    if (contract_name(compact(file_stem(file_name, numbered)))) return true;
    std::size_t seen = 0;
    for (const auto& l : lines) {
        if (util::trim_ws(l.text).empty()) continue;
        if (++seen > 2) break;
        const std::string t = compact(clean_form_title(l.text));
        if (!t.empty() && util::utf8_length(t) <= 30 && contract_name(t)) return true;
    }
    return false;
}

}  // namespace

std::vector<ResponsePart> files_forms(const std::vector<FileLines>& files) {
    std::vector<ResponsePart> all;
    std::vector<int> rank;
    for (const auto& f : files) {
        const auto& lines = f.lines;
        if (contract_file(f.file_name, lines)) continue;
        auto parts = parts_of(structure::read_structure(lines));
        const std::string named = f.file_role == "main" || f.file_role.empty() ? file_form_title(f.file_name) : "";
        // The one form the file's name names: "授权委托书", or "投标书" for "投标书格式" (a name of the bid's format
        // that is a form's: the file is that form when its text gives no other).
        std::string single = named;
        if (structure::names_bid_format(named)) {
            single = clean_form_title(named);
            if (single == named || !ends_like_form(compact(single))) single.clear();
        }
        // A file named as one form whose text names others only as enclosures ("附件六：授权委托书.docx" with
        // "附：法定代表人身份证明"): the file is that form, what it lists goes with it.
        const std::string own = form_key(single);
        const bool one_form = !single.empty() && !structure::names_bid_format(named);
        auto names_own = [&](const std::vector<ResponsePart>& got) {
            return std::any_of(got.begin(), got.end(), [&](const ResponsePart& p) {
                const std::string k = form_key(p.title);
                return !k.empty() && (own.find(k) != std::string::npos || k.find(own) != std::string::npos);
            });
        };
        if (one_form && !names_own(parts)) parts.clear();
        if (parts.empty() && !named.empty() && !lines.empty()) {
            // A file of forms headed by its name; a single form when its name names one.
            parts = parts_of(structure::read_structure(headed_by(named, lines)));
            if ((one_form && (parts.size() < 2 || !names_own(parts))) || (parts.empty() && !single.empty())) {
                ResponsePart whole;
                whole.title = single;
                whole.kind = form_kind(single, "");
                std::size_t skip = 0;  // the file's own heading lines: its number, its name
                const std::string key = form_key(single);
                while (skip < lines.size() && skip < 3 &&
                       (form_key(clean_form_title(lines[skip].text)) == key ||
                        structure::read_numbering(lines[skip].text).scheme == structure::Scheme::Attachment) &&
                       util::utf8_length(lines[skip].text) <= 30)
                    ++skip;
                for (std::size_t i = skip; i < lines.size(); ++i) whole.lines.push_back(lines[i].text);
                parts = {std::move(whole)};
            }
        }
        const int r = f.file_role == "qa" ? 2 : f.file_role == "addendum" ? 1 : 0;
        for (auto& p : parts) {
            all.push_back(std::move(p));
            rank.push_back(r);
        }
    }
    merge_repeats(all, rank);
    return all;
}

Result<std::vector<ResponsePart>> project_forms(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto files, tender::list_files(c, project_id));
    std::vector<tender::TenderFile> kept;
    for (auto& f : files)
        if (f.file_kind == "tender") kept.push_back(std::move(f));
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::vector<FileLines> texts;
    for (const auto& f : kept) {
        auto doc = tender::load_text_cache(c, f.id, f.sha256);
        if (!doc.ok() || !*doc) continue;
        texts.push_back({f.file_name, f.file_role, clauses::tender_lines_of(**doc)});
    }
    return files_forms(texts);
}

}  // namespace telka_desktop_lib::store::formtpl

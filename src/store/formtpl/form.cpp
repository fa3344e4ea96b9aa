#include "store/formtpl/form.hpp"

#include <algorithm>

#include "store/bid/gen.hpp"
#include "store/bid/outline.hpp"
#include "store/records/factsrc.hpp"
#include "store/rules/patterns.hpp"
#include "store/rules/structure.hpp"
#include "store/records/key_facts.hpp"
#include "store/records/team.hpp"
#include "store/records/tender.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl {

namespace {


constexpr std::string_view kNotesOpeners[] = {"注：", "注:", "填表须知", "填报要求", "填表说明", "填写说明", "说明：", "说明:"};
constexpr std::string_view kSignWords[] = {"签字", "签章", "盖章", "签名", "日期", "日 期"};

bool opens_notes(std::string_view line) {
    for (;;) {
        if (line.starts_with("(")) line.remove_prefix(1);
        else if (line.starts_with("（")) line.remove_prefix(std::string_view("（").size());
        else break;
    }
    for (auto o : kNotesOpeners)
        if (line.starts_with(o)) return true;
    return false;
}

// A template's numbering stub: nothing but blanks, digits and list marks.
bool filler_only(const std::vector<std::string>& cells) {
    static const std::u32string kFiller = U"一二三四五六七八九十…．.·、-—_";
    for (const auto& c : cells) {
        size_t i = 0;
        while (i < c.size()) {
            char32_t cp = util::utf8_next(c, i);
            if (util::is_white_space(cp) || (cp >= U'0' && cp <= U'9') || kFiller.find(cp) != std::u32string::npos)
                continue;
            return false;
        }
    }
    return true;
}

bool is_deviation_form(std::string_view title) { return util::contains(title, "偏离") && (util::contains(title, "商务") || util::contains(title, "技术")); }

std::string escape_cells_row(std::string_view cell_tag, const std::vector<std::string>& cells) {
    std::string html = "<tr>";
    for (const auto& c : cells)
        html += "<" + std::string(cell_tag) + ">" + util::escape_text(c) + "</" + std::string(cell_tag) + ">";
    return html + "</tr>";
}

}  // namespace

bool is_separator_row(const std::vector<std::string>& cells) {
    for (const auto& c : cells) {
        if (c.empty()) return false;
        size_t i = 0;
        while (i < c.size()) {
            char32_t cp = util::utf8_next(c, i);
            if (!(cp == U'-' || cp == U':' || util::is_white_space(cp))) return false;
        }
    }
    return true;
}

// Leading and trailing bars dropped, the rest split at every bar, each cell trimmed.
std::vector<std::string> table_cells(std::string_view line) {
    while (!line.empty() && line.front() == '|') line.remove_prefix(1);
    while (!line.empty() && line.back() == '|') line.remove_suffix(1);
    std::vector<std::string> cells;
    size_t at = 0;
    for (;;) {
        size_t bar = line.find('|', at);
        cells.emplace_back(util::trim_ws(line.substr(at, bar == std::string_view::npos ? line.npos : bar - at)));
        if (bar == std::string_view::npos) break;
        at = bar + 1;
    }
    return cells;
}

// Not free format, and a table or at least two blanks.
bool is_fillable_form(const std::vector<std::string>& lines) {
    for (const auto& l : lines)
        for (std::string_view w : {"格式自定", "格式不限", "自行编制", "自拟"})
            if (util::contains(l, w)) return false;
    size_t blanks = 0;
    for (const auto& l : lines) {
        if (l.starts_with("|")) return true;
        if (patterns::formtpl::fill_label_end().test(l)) ++blanks;
        blanks += drawn_blanks(l);
    }
    return blanks > 1;
}

// Buyers draw the blanks of a form as lines of underscores as often as with wide spaces:
// "投标人：____________（加盖单位章）". Each run of three or more is one blank to fill.
std::size_t underscore_blanks(std::string_view line) {
    std::size_t runs = 0, run = 0;
    for (std::size_t i = 0; i < line.size();) {
        const char32_t c = util::utf8_next(line, i);
        if (c == U'_' || c == U'＿') {
            if (++run == 3) ++runs;
        } else {
            run = 0;
        }
    }
    return runs;
}

namespace {

void render_table(std::string& out, FormFiller& filler, std::string_view title,
                  const std::vector<deviation::Deviation>& records, const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty()) return;
    out += "<table>";
    if (is_deviation_form(title) && !records.empty()) {
        TableHeader header = detect_header(rows);
        auto cols = map_columns(header.merged);
        for (const auto& r : header.rows) out += escape_cells_row("th", r);
        for (size_t i = header.rows.size(); i < rows.size(); ++i) {
            const auto& row = rows[i];
            if (filler_only(row)) continue;
            auto cell = [&](size_t c) { return c < row.size() ? std::string_view(row[c]) : std::string_view(); };
            if (!cols || !cell(cols->response_col).empty() || !cell(cols->deviation_col).empty())
                out += filler.table_row(row);
        }
        for (size_t k = 0; k < records.size(); ++k) {
            if (cols) out += escape_cells_row("td", place_deviation_cells(*cols, deviation::deviation_row_cells(k, records[k])));
            else out += deviation::deviation_row_html(k, records[k]);
        }
    } else {
        out += filler.table_rows(rows);
    }
    out += "</table>";
}

}  // namespace

void render_form_table(std::string& out, const FormContext& ctx, std::string_view title,
                       const std::vector<deviation::Deviation>& records,
                       const std::vector<std::vector<std::string>>& rows) {
    FormFiller filler(ctx, title);
    render_table(out, filler, title, records, rows);
}

std::string render_form(const FormContext& ctx, std::string_view title, const std::vector<std::string>& lines,
                        const std::vector<deviation::Deviation>& records, std::vector<FormBlank>* blanks) {
    std::string out;
    std::vector<std::vector<std::string>> pending;
    bool notes = false;
    FormFiller filler(ctx, title);
    auto flush = [&] {
        render_table(out, filler, title, records, pending);
        pending.clear();
    };
    for (const auto& raw : lines) {
        const std::string_view line = util::trim_ws(raw);
        if (line.starts_with("|")) {
            auto cells = table_cells(line);
            if (!is_separator_row(cells)) pending.push_back(std::move(cells));
            continue;
        }
        flush();
        if (auto m = patterns::formtpl::two_level_number().find(line)) {
            std::string rest = util::trim_ws_copy(m->str(line, 2));
            rest = util::trim_ws_copy(patterns::formtpl::paren_note().remove_first(rest));
            if (is_title_like(rest) && !util::contains(rest, ":") && !util::contains(rest, "：")) {
                out += "<h3 data-keep-no=\"1\">" + std::string(m->str(line, 1)) + " " + util::escape_text(rest) +
                       "</h3>";
                notes = false;
                continue;
            }
        }
        if (opens_notes(line)) {
            notes = true;
            continue;
        }
        if (notes) {
            bool sign = util::utf8_length(line) <= 20 &&
                        std::any_of(std::begin(kSignWords), std::end(kSignWords), [&](auto w) { return util::contains(line, w); });
            if (!patterns::formtpl::fill_label_end().test(line) && !sign) continue;
            notes = false;
        }
        if (line.starts_with("【") && line.ends_with("】")) {
            notes = false;
            continue;
        }
        out += "<p>" + util::escape_text(filler.line(line)) + "</p>";
        notes = false;
    }
    flush();
    if (blanks) *blanks = filler.blanks();
    return out;
}

namespace {

// The words that only number a form in a chapter title ("附件1 投标函", "格式2：授权委托书", "表3 报价表").
bool numbering_word(std::string_view word) {
    for (std::string_view w : {"附件", "附表", "附", "附录", "格式", "表", "表格", "文件"})
        if (word == w) return true;
    return false;
}

// A chapter's title without the number the bid writer kept from the tender's contents: "一、投标函",
// "3.开标一览表", "（一）法定代表人身份证明", "第二部分 报价表", "附件1 投标函", "格式2：授权委托书",
// "A-1 投标函" all name the form after the number. A title that is nothing but a number stays as it is.
std::string unnumbered_title(std::string_view title) {
    // The mark a number leaves before the name ("第3部分：投标函", "A-1、投标函").
    auto after_mark = [](std::string_view rest) {
        rest = util::trim_ws(rest);
        for (std::string_view mark : {"：", ":", "、", "．", ".", "-", "—"})
            if (rest.starts_with(mark)) rest = util::trim_ws(rest.substr(mark.size()));
        return std::string(rest);
    };
    std::string t = gen::strip_chapter_prefix(title);
    if (std::string rest = after_mark(t); t != util::trim_ws(title) && !rest.empty()) t = std::move(rest);
    for (int round = 0; round < 2; ++round) {
        // A number typed full width ("５．报价表", "Ａ－１ 投标函") is read as its ASCII; the name stays as written.
        std::string probe;
        std::vector<std::size_t> from;  // the byte of `t` each byte of `probe` stands for
        for (std::size_t i = 0; i < t.size();) {
            const std::size_t at = i;
            char32_t c = util::utf8_next(t, i);
            if ((c >= U'０' && c <= U'９') || (c >= U'Ａ' && c <= U'Ｚ') || c == U'．' || c == U'－') {
                probe += static_cast<char>(c - U'！' + U'!');
                from.push_back(at);
            } else {
                probe.append(t, at, i - at);
                for (std::size_t k = at; k < i; ++k) from.push_back(k);
            }
        }
        from.push_back(t.size());
        structure::Numbering n = structure::read_numbering(probe);
        if (n.scheme == structure::Scheme::None) {
            std::string word;
            n = structure::read_prefixed(probe, &word);
            if (!word.ends_with("-") && !numbering_word(word)) n = {};
        }
        if (n.scheme == structure::Scheme::None || n.title_at >= probe.size()) break;
        std::string rest = after_mark(std::string_view(t).substr(from[n.title_at]));
        if (rest.empty()) break;
        t = std::move(rest);
    }
    return t;
}

}  // namespace

const ResponsePart* find_form(const std::vector<ResponsePart>& parts, std::string_view chapter_title) {
    std::string key = form_key(chapter_title);
    if (key.empty()) return nullptr;
    for (const auto& p : parts)
        if (form_key(p.title) == key) return &p;
    // A title that keeps the tender's number finds its form by the name after it, the same form first.
    if (std::string bare = form_key(unnumbered_title(chapter_title)); !bare.empty() && bare != key) {
        key = std::move(bare);
        for (const auto& p : parts)
            if (form_key(p.title) == key) return &p;
    }
    const size_t key_len = util::utf8_length(key);
    for (const auto& p : parts) {
        std::string pk = form_key(p.title);
        const size_t pk_len = util::utf8_length(pk);
        const std::string& shorter = pk_len <= key_len ? pk : key;
        const std::string& longer = pk_len <= key_len ? key : pk;
        if (std::min(pk_len, key_len) >= 4 && util::contains(longer, shorter)) return &p;
    }
    return nullptr;
}

std::string fill_deviation_tables(std::string_view html, const std::vector<deviation::Deviation>& records) {
    std::vector<DeviationCells> cells;
    cells.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) cells.push_back(deviation::deviation_row_cells(i, records[i]));
    return fill_deviation_tables(html, cells);
}

DeviationJoin join_deviations(std::string_view body, const std::vector<deviation::Deviation>& records) {
    DeviationJoin j;
    j.body = fill_deviation_tables(body, records);
    j.table = deviation::deviation_table_html(j.body, records);
    j.pending = static_cast<std::uint64_t>(std::count_if(
        records.begin(), records.end(), [](const deviation::Deviation& r) { return !deviation::is_answered(r.result); }));
    return j;
}

namespace {

// A numeral next to a lot's word at `at` ("二标段", "标段2", "第3包", "1包"): the lot it numbers; 0 when none.
char32_t lot_numeral(std::string_view t, std::size_t at, std::size_t len) {
    auto numeral = [](char32_t c) {
        return (c >= U'0' && c <= U'9') || std::u32string_view(U"一二三四五六七八九十").find(c) != std::u32string_view::npos;
    };
    std::size_t from = at;
    while (from > 0 && (static_cast<unsigned char>(t[--from]) & 0xC0) == 0x80) {
    }
    if (from < at) {
        std::size_t i = from;
        if (const char32_t c = util::utf8_next(t, i); numeral(c)) return c;
    }
    std::size_t i = at + len;
    if (i < t.size())
        if (const char32_t c = util::utf8_next(t, i); numeral(c)) return c;
    return 0;
}

}  // namespace

std::string stated_lot(const std::vector<clauses::TenderLine>& lines) {
    static constexpr std::string_view kLabels[] = {"标段名称", "标段号", "标段编号", "标段", "合同段", "包号"};
    std::string lot;
    std::vector<char32_t> numbered;  // the numerals lots are named by anywhere in the text
    for (const auto& l : lines) {
        const std::string t = util::remove_white_space(l.text);
        // Lots counted: "共2个标段", "分为三个包".
        for (std::string_view count : {"共", "分为", "划分为"})
            for (std::size_t at = t.find(count); at != std::string::npos; at = t.find(count, at + 1)) {
                const std::string_view after = std::string_view(t).substr(at + count.size(), 24);
                if (!util::contains(after, "个") || !util::contains_any(after, {"标段", "包", "合同段"})) continue;
                if (!after.starts_with("1个") && !after.starts_with("一个")) return {};
            }
        for (std::string_view w : {"标段", "包", "合同段"})
            for (std::size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + w.size()))
                if (char32_t n = lot_numeral(t, at, w.size()); n && std::find(numbered.begin(), numbered.end(), n) == numbered.end())
                    numbered.push_back(n);
        if (numbered.size() > 1) return {};
        // "标段：KC1", "标段名称：施工二标段", "包号：A包": the label opening the line and its value.
        for (std::string_view label : kLabels) {
            if (!t.starts_with(label)) continue;
            std::string_view rest = std::string_view(t).substr(label.size());
            if (!rest.starts_with("：") && !rest.starts_with(":")) break;
            rest.remove_prefix(rest.starts_with(":") ? 1 : std::string_view("：").size());
            for (std::string_view stop : {"（", "(", "；", ";", "，", ",", "。"})
                if (std::size_t at = rest.find(stop); at != std::string_view::npos) rest = rest.substr(0, at);
            if (rest.empty() || util::contains_any(rest, {"_", "＿", "、", "/", "及", "和", "见", "详"}) ||
                util::utf8_length(rest) > 16)
                break;
            if (!lot.empty() && lot != rest) return {};
            lot = std::string(rest);
            break;
        }
    }
    return lot;
}

Result<FormContext> form_context(Conn& c, std::int64_t project_id, const tender::TenderProject& project,
                                 std::optional<company::CompanyProfile> company) {
    FormContext ctx;
    ctx.project_name = project.name;
    ctx.project_code = project.code;
    ctx.company = std::move(company);
    // The tender names the parties and, while the project record lacks them, the project.
    auto fact = [&](std::string_view key) -> Result<std::string> {
        VORLA_TRY(auto v, tender::parsed_fact(c, project_id, key));
        return v.value_or(std::string());
    };
    if (util::is_blank(ctx.project_name)) {
        VORLA_TRY(ctx.project_name, fact("projectName"));
    }
    if (util::is_blank(ctx.project_code)) {
        VORLA_TRY(ctx.project_code, fact("projectCode"));
    }
    VORLA_TRY(ctx.purchaser, fact("purchaser"));
    VORLA_TRY(ctx.agency, fact("agency"));
    // A post that only says he is the agent ("被授权人") is no post to write.
    if (auto agent = team::authorised_agent(c, project_id))
        ctx.agent = FormPerson{agent->name, team::names_authorised_agent(agent->title) ? "" : agent->title};
    if (auto leader = team::designated(c, project_id, "项目负责人")) ctx.project_leader = FormPerson{leader->name, leader->title};
    return ctx;
}

Result<std::optional<ChapterForm>> chapter_form(Conn& c, std::int64_t project_id, std::string_view chapter_title) {
    std::vector<ResponsePart> parts;
    if (auto all = project_forms(c, project_id); all.ok()) parts = std::move(*all);
    const ResponsePart* form = find_form(parts, chapter_title);
    if (!form || !is_fillable_form(form->lines)) return std::optional<ChapterForm>{};

    VORLA_TRY(auto project, tender::get_project(c, project_id));
    VORLA_TRY(auto company, company::project_company(c, project_id));
    VORLA_TRY(FormContext ctx, form_context(c, project_id, project, std::move(company)));
    // The tender's one lot, read from its lines only for a form that has a lot's word to fill beside.
    if (std::any_of(form->lines.begin(), form->lines.end(), [](const std::string& l) {
            return util::contains_any(l, {"标段", "包", "合同段", "批次"});
        }))
        if (auto lines = clauses::load_tender_lines(c, project_id); lines.ok()) ctx.lot = stated_lot(*lines);
    std::vector<deviation::Deviation> records;
    if (util::contains(form->title, "偏离")) {
        std::optional<std::string_view> type;
        if (util::contains(form->title, "商务")) type = "business";
        else if (util::contains(form->title, "技术")) type = "technical";
        if (type) {
            VORLA_TRY(records, deviation::list(c, project_id, type));
        }
    }
    ChapterForm out;
    out.title = form->title;
    out.html = render_form(ctx, form->title, form->lines, records, &out.blanks);
    out.note = chapter_note(form->title, out.blanks, ctx);
    out.has_deviation_rows = !records.empty();
    return std::optional<ChapterForm>{std::move(out)};
}

}  // namespace telka_desktop_lib::store::formtpl
